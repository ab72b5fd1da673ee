#include "FieldRules.h"

#include <algorithm>

#include <QLineEdit>
#include <QPushButton>

#include "NumkeyCipher.h"
#include "PastedText.h"
#include "Text1252.h"
#include "Widgets.h"
#include "WipeString.h"
#include "getSCALE.h"

namespace kvx {
namespace {

// A character the record file's website line can hold: a Windows-1252
// character that is not a control character (a line break would end the line).
bool FitsWebsiteLine(QChar ch) {
    const char16_t unit = ch.unicode();
    if (unit < 0x20 || unit == 0x7F) return false;
    return ToWindows1252(QString(ch)).has_value();
}

// Leaves out what the website line cannot hold, from a typed or pasted text
// alike, and says so, instead of refusing the whole paste in silence. Line
// breaks and tabs are blanks by then.
bool LeaveOutUnfit(QString& input, int& position) {
    QString kept;
    kept.reserve(input.size());
    int keptBeforeCursor = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (!FitsWebsiteLine(input[i])) continue;
        kept += input[i];
        if (i < position) ++keptBeforeCursor;
    }
    if (kept.size() == input.size()) return false;
    input = kept;
    position = keptBeforeCursor;
    return true;
}

}  // namespace

std::string CapturedBytes(const QString& text) {
    if (std::optional<std::string> bytes = ToWindows1252(text)) return std::move(*bytes);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));  // grown in place, no copy left behind
    for (QChar ch : text) bytes.push_back(ch.unicode() < 0x100 ? static_cast<char>(ch.unicode()) : '?');
    return bytes;
}

FieldRules::FieldRules(PPData1& data, const EntryControls& controls) : data_(data), controls_(controls) {}

void FieldRules::Install(FormBehaviour& behaviour) {
    controls_.MaskEdit1->setValidator(new LineBreakValidator(controls_.MaskEdit1, [this](QString& text, int& cursor) {
        if (!LeaveOutUnfit(text, cursor)) return false;
        controls_.StatusBar1->Set("Characters the record file cannot hold were left out");
        return true;
    }));
    for (QLineEdit* field : {controls_.MaskEdit2, controls_.MaskEdit3, controls_.MaskEdit4}) BlankLineBreaksInField(field);
    behaviour.SetExitRule(controls_.MaskEdit1, [this] { return WebsiteRule(); });
    behaviour.SetExitRule(controls_.MaskEdit2, [this] { return LoginRule(); });
    behaviour.SetExitRule(controls_.MaskEdit3, [this] { return PasswordRule(); });
    behaviour.SetExitRule(controls_.MaskEdit4, [this] { return NumkeyRule(); });
    behaviour.SetEnterAction(controls_.MaskEdit4, [this] { NumkeyEnter(); });
}

bool FieldRules::IsStorable(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() >= 0x21 && ch.unicode() <= 0x7A; });
}

void FieldRules::KeepStoredWebsite(std::string storedBytes) {
    storedWebsite_ = StoredWebsite{std::move(storedBytes), controls_.MaskEdit1->text()};
}

std::string FieldRules::WebsiteBytes() const {
    const QString text = controls_.MaskEdit1->text();
    if (storedWebsite_ && text == storedWebsite_->shown) return storedWebsite_->bytes;
    return CapturedBytes(text);
}

FieldExit FieldRules::WebsiteRule() {
    data_.capturedWebsite = WebsiteBytes();
    controls_.StatusBar1->Set("Please input Login");
    return FieldExit::Go();
}

bool FieldRules::CaptureSecret(Field field, bool& showedComplaint) {
    const bool login = field == Field::Login;
    const QString text = (login ? controls_.MaskEdit2 : controls_.MaskEdit3)->text();
    // Captured first, so an empty or refused text is captured as well; the
    // text captured before is overwritten, not just let go.
    std::string& captured = login ? data_.capturedLogin : data_.capturedPassword;
    WipeString(captured);
    captured = CapturedBytes(text);
    showedComplaint = false;
    if (text.isEmpty()) return false;
    if (!IsStorable(text)) {
        controls_.StatusBar1->Set(InvalidCharacterText());
        showedComplaint = true;
        return false;
    }
    const std::string flag(1, FamilyFlagOf(captured));  // the same bytes: a storable text is ASCII
    (login ? data_.loginFamilyFlag : data_.passwordFamilyFlag) = flag;
    return true;
}

FieldExit FieldRules::LoginRule() {
    bool complained = false;
    if (!CaptureSecret(Field::Login, complained)) return FieldExit::StayInField();
    controls_.StatusBar1->Set("Please input Password");
    return FieldExit::Go();
}

FieldExit FieldRules::PasswordRule() {
    bool complained = false;
    if (!CaptureSecret(Field::Password, complained)) return FieldExit::StayInField();
    controls_.StatusBar1->Set("Press CONFIRM if all input are correct");
    // In the places of NEXT and DECRYPT when a stored record is being entered again.
    ShowInPlace(controls_.ButtonRESET);
    ShowInPlace(controls_.ButtonCONFIRM);
    return FieldExit::FocusOn(controls_.ButtonCONFIRM);
}

FieldExit FieldRules::NumkeyRule() {
    data_.numkeyValue = LeadingInteger(controls_.MaskEdit4->text().toStdString());
    if (data_.numkeyValue < 1 || data_.numkeyValue > 200) {
        controls_.StatusBar1->Set(OutOfRangeText());
        return FieldExit::StayInField();
    }
    controls_.StatusBar1->Set("Press CONFIRM to proceed");
    controls_.ButtonNUMCONFIRM->show();
    return FieldExit::FocusOn(controls_.ButtonNUMCONFIRM);
}

void FieldRules::NumkeyEnter() { controls_.ButtonNUMCONFIRM->hide(); }

bool FieldRules::RecheckForStoring() {
    data_.capturedWebsite = WebsiteBytes();
    for (Field field : {Field::Login, Field::Password}) {
        bool complained = false;
        if (!CaptureSecret(field, complained)) {
            if (!complained) controls_.StatusBar1->Set(field == Field::Login ? "Please input Login" : "Please input Password");
            PutFocus(field == Field::Login ? controls_.MaskEdit2 : controls_.MaskEdit3);
            return false;
        }
    }
    return true;
}

}  // namespace kvx
