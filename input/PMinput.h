#pragma once

#include "EntryForm.h"

namespace kvx {

// What DECRYPT shows: one buffer, the login and password put in by hand, for
// the caller to wipe once the box is closed.
QString DecryptText(const QString& login, const QString& password);

// The input window: appends new records under the next free serial, each
// deciphered again at once and compared with what was typed.
class TFormPMINPUT : public EntryForm {
    Q_OBJECT

public:
    TFormPMINPUT(PPData1& data, ShellContext& context, QWidget* parent = nullptr);
    ~TFormPMINPUT() override;

    static QString Caption();

protected:
    void FormActivate() override;
    void RecordPutAway(const std::vector<QLineEdit*>& kept) override;

private:
    void ButtonNUMCONFIRMClick();
    void ButtonCONFIRMClick();
    void ButtonNEXTClick();
    void ButtonDECRYPTClick();
    void BarStoring();
    bool FileEndsWith(const RecordLines& record) const;
    void RefusedToStore(int serial, const struct FileError& error, bool reread);
    // Verification, DECRYPT and NEXT for the record just stored.
    void ShowStored(int serial, const StoredFields& stored);

    QPushButton* ButtonDECRYPT = nullptr;

    int lastSerial_ = 0;
    std::string decipheredLogin_;
    std::string decipheredPassword_;
};

}  // namespace kvx
