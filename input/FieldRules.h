#pragma once

#include <QString>

#include <optional>
#include <string>

#include "FormBehaviour.h"
#include "PPData1.h"

class QLineEdit;
class QPushButton;

namespace kvx {

class StatusLine;

// The four entry fields and what their rules touch; the input and the amend
// window have them under the same names.
struct EntryControls {
    QLineEdit* MaskEdit1 = nullptr;  // website or reference
    QLineEdit* MaskEdit2 = nullptr;  // login
    QLineEdit* MaskEdit3 = nullptr;  // password
    QLineEdit* MaskEdit4 = nullptr;  // Numkey
    QPushButton* ButtonNUMCONFIRM = nullptr;
    QPushButton* ButtonCONFIRM = nullptr;
    QPushButton* ButtonRESET = nullptr;
    StatusLine* StatusBar1 = nullptr;
};

// The rules that run when an entry field is left. They write the working
// values of PPData1 and decide where the focus goes.
class FieldRules {
public:
    FieldRules(PPData1& data, const EntryControls& controls);

    // Hooks the rules to the window's fields.
    void Install(FormBehaviour& behaviour);

    FieldExit WebsiteRule();
    FieldExit LoginRule();
    FieldExit PasswordRule();
    FieldExit NumkeyRule();
    void NumkeyEnter();

    // Takes the website, login and password from their boxes as they are now
    // and tests them again, so that a box the user skipped never stores a
    // value captured for an earlier record. On a failure the focus goes into
    // that box, with its rule's status text, and false is returned.
    bool RecheckForStoring();

    // The amend window's found record: while the website box shows its website
    // unchanged, the stored bytes are what is captured, whatever their length
    // (the box holds at most 90 characters; a hand-edited file may hold more).
    void KeepStoredWebsite(std::string storedBytes);
    void ForgetStoredWebsite() { storedWebsite_.reset(); }

    // True when a text may be stored as a login or password: 0x21 to 0x7A only.
    static bool IsStorable(const QString& text);

    static QString InvalidCharacterText() { return QStringLiteral("Sorry, you have input invalid character"); }
    static QString OutOfRangeText() { return QStringLiteral("Sorry, your input value is out of permitted range"); }

private:
    enum class Field { Login, Password };
    // Capture, test and set the family flag; false when the text cannot be stored.
    bool CaptureSecret(Field field, bool& showedComplaint);

    std::string WebsiteBytes() const;

    PPData1& data_;
    EntryControls controls_;
    struct StoredWebsite {
        std::string bytes;
        QString shown;
    };
    std::optional<StoredWebsite> storedWebsite_;
};

// The bytes a field's text is captured as. Characters without a Windows-1252
// byte become '?'; such a text never passes a rule that stores it.
std::string CapturedBytes(const QString& text);

}  // namespace kvx
