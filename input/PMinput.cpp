#include "PMinput.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

#include "DesignLayout.h"
#include "FormBehaviour.h"
#include "RecordFile.h"
#include "Text1252.h"
#include "SecretControls.h"
#include "Widgets.h"
#include "WipeString.h"

namespace kvx {

TFormPMINPUT::TFormPMINPUT(PPData1& data, ShellContext& context, QWidget* parent)
    : EntryForm(data, context, InputWindowLayout(), parent) {
    setObjectName("FormPMINPUT");
    setWindowTitle(Caption());
    ButtonDECRYPT = MakeButton(GroupBox1, "ButtonDECRYPT", "DECRYPT", {90, 32});
    ButtonDECRYPT->hide();
    SetTabChain({ButtonEND, MaskEdit1, MaskEdit2, MaskEdit3, ButtonCONFIRM, ButtonNEXT, Memo1, ButtonRESET, ButtonDECRYPT,
                 MaskEdit4, ButtonNUMCONFIRM});

    behaviour_->OnClick(ButtonNUMCONFIRM, [this] { ButtonNUMCONFIRMClick(); });
    behaviour_->OnClick(ButtonCONFIRM, [this] { ButtonCONFIRMClick(); });
    behaviour_->OnClick(ButtonNEXT, [this] { ButtonNEXTClick(); });
    behaviour_->OnClick(ButtonDECRYPT, [this] { ButtonDECRYPTClick(); });
}

// What DECRYPT would show leaves with the window.
TFormPMINPUT::~TFormPMINPUT() {
    WipeString(decipheredLogin_);
    WipeString(decipheredPassword_);
}

QString TFormPMINPUT::Caption() {
    return QStringLiteral("KORVANE RIRUZ VERSION 2.0         INPUT DATA WITH INDIVIDUAL NUMKEY");
}

void TFormPMINPUT::FormActivate() {
    PlaceControlsFor(FillScreen(this));
    if (!LoadRawView()) {
        CloseUnread();
        return;
    }
    lastSerial_ = NextSerial(data_.RecordLineTable) - 1;
    if (lastSerial_ >= kMaxSerial) {
        StatusBar1->Set("Record maximum reached, no more password can be entered.");
        BarStoring();
        return;
    }
    StatusBar1->Set("Please input Numkey");
    PutFocus(MaskEdit4);
}

// With 999 records no path may lead to storing another: serials have three digits.
void TFormPMINPUT::BarStoring() {
    for (QWidget* control : std::initializer_list<QWidget*>{MaskEdit1, MaskEdit2, MaskEdit3, MaskEdit4})
        control->setEnabled(false);
    for (QWidget* control : std::initializer_list<QWidget*>{ButtonNUMCONFIRM, ButtonCONFIRM, ButtonRESET, ButtonNEXT})
        control->hide();
}

void TFormPMINPUT::ButtonNUMCONFIRMClick() {
    ButtonNUMCONFIRM->hide();
    GroupBox2->hide();
    GroupBox1->show();
    if (!data_.RecordLineTable.empty() && context_.messages.AskYesNo(this, "Want to show all previous password now?")) {
        RichEdit1->show();
        ListRecords(ListScroll::End);
    }
    StatusBar1->Set("Please input Website/reference");
    PutFocus(MaskEdit1);
}

void TFormPMINPUT::ButtonCONFIRMClick() {
    if (lastSerial_ >= kMaxSerial || !rules_->RecheckForStoring()) return;
    StatusBar1->Set("Encryption in progress, please wait");
    ButtonCONFIRM->hide();
    ButtonRESET->hide();

    // The record is keyed by the serial it is written under, also when it is
    // stored again without NEXT in between.
    const int serial = lastSerial_ + 1;
    StoredFields stored;
    const RecordLines lines = EncipherCaptured(serial, stored);
    const FileStatus failed = AppendRecord(context_.dataFolder, lines, *context_.fileOps);
    if (failed) ShowFileError(*failed);
    // The file as it is now decides what the window shows next, whatever the
    // append reported: another program may have added records meanwhile, and
    // a failure after the write may have left the record in the file.
    const bool reread = LoadRawView(failed ? OnReadError::StayQuiet : OnReadError::ShowBox);
    const bool inFile = !failed || (reread && FileEndsWith(lines));
    if (!inFile) {
        RefusedToStore(serial, *failed, reread);
        return;
    }
    lastSerial_ = serial;
    RichEdit1->hide();
    if (failed)
        StatusBar1->Set(QString("Record %1 is in the file, but it may not be safe on disk")
                            .arg(QString::fromStdString(FormatSerial(serial))));
    else if (!reread)
        StatusBar1->Set(QString("Record %1 was stored, but the record file could not be read again")
                            .arg(QString::fromStdString(FormatSerial(serial))));
    ShowStored(serial, stored);
}

bool TFormPMINPUT::FileEndsWith(const RecordLines& record) const {
    const std::vector<std::string>& table = data_.RecordLineTable;
    return table.size() >= record.lines.size() &&
           std::equal(record.lines.begin(), record.lines.end(), table.end() - record.lines.size());
}

// Nothing (or no whole record) was written. The next serial is the file's
// again, so a record another program added meanwhile costs one refusal only,
// and the user may try again at once.
void TFormPMINPUT::RefusedToStore(int serial, const FileError& error, bool reread) {
    if (reread) {
        lastSerial_ = NextSerial(data_.RecordLineTable) - 1;
        if (RichEdit1->isVisible()) ListRecords(ListScroll::End);
    }
    QString status = QString("Record %1 was not stored: %2")
                         .arg(QString::fromStdString(FormatSerial(serial)), QString::fromStdString(error.reason));
    if (lastSerial_ >= kMaxSerial) {
        StatusBar1->Set(status);
        Label5->hide();
        BarStoring();
        return;
    }
    if (lastSerial_ + 1 != serial)
        status += QString("; CONFIRM stores it as %1").arg(QString::fromStdString(FormatSerial(lastSerial_ + 1)));
    StatusBar1->Set(status);
    OfferConfirmAgain();
}

void TFormPMINPUT::ShowStored(int serial, const StoredFields& stored) {
    NoteStoredRecord();
    Verification check = ShowVerification(serial, stored);
    WipeString(decipheredLogin_);
    WipeString(decipheredPassword_);
    decipheredLogin_ = check.deciphered.login;
    decipheredPassword_ = check.deciphered.password;
    WipePlainFields(check.deciphered);
    if (check.mark == 'Y') ShowInPlace(ButtonDECRYPT);
    if (serial < kMaxSerial) {
        ShowInPlace(ButtonNEXT);
        PutFocus(ButtonNEXT);  // Enter goes on to the next record
    } else {
        context_.messages.ShowMessage(this, "Total record of password reached maximum 999");
        BarStoring();
    }
}

// The record just stored left the boxes while the user was away, and what
// DECRYPT would show with them; NEXT goes on as ever.
void TFormPMINPUT::RecordPutAway(const std::vector<QLineEdit*>&) {
    WipeString(decipheredLogin_);
    WipeString(decipheredPassword_);
    ButtonDECRYPT->hide();
    StatusBar1->Set("The record stored was put away while you were away; it is in the file");
}

void TFormPMINPUT::ButtonNEXTClick() {
    ClearBoxesForNext();
    ButtonDECRYPT->hide();
    PutFocus(MaskEdit1);
}

QString DecryptText(const QString& login, const QString& password) {
    QString text;
    text.reserve(login.size() + password.size() + 32);
    text += QStringLiteral("Login is : ");
    text += login;
    text += QStringLiteral("\nPass is : ");
    text += password;
    return text;
}

// The box's text and its parts are overwritten once the box is closed.
void TFormPMINPUT::ButtonDECRYPTClick() {
    QString login = FromWindows1252(decipheredLogin_);
    QString password = FromWindows1252(decipheredPassword_);
    QString text = DecryptText(login, password);
    context_.messages.ShowSecret(this, text);
    for (QString* part : {&login, &password, &text}) WipeText(*part);
}

}  // namespace kvx
