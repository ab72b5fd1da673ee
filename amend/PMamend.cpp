#include "PMamend.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <utility>

#include "DesignLayout.h"
#include "FormBehaviour.h"
#include "PastedText.h"
#include "RecordFile.h"
#include "SecretBox.h"
#include "SecretControls.h"
#include "Text1252.h"
#include "Widgets.h"
#include "getSCALE.h"

namespace kvx {

TFormPPAMEND::TFormPPAMEND(PPData1& data, ShellContext& context, QWidget* parent)
    : EntryForm(data, context, AmendWindowLayout(), parent) {
    setObjectName("FormPPAMEND");
    setWindowTitle(Caption());
    Label6 = MakeLabel(GroupBox1, "Label6", "RECORD NUM");
    MaskEditRECNUM = MakeEdit(GroupBox1, "MaskEditRECNUM", {73, 24});
    Label6->setBuddy(MaskEditRECNUM);
    BlankLineBreaksInField(MaskEditRECNUM);
    for (QLineEdit* box : {MaskEdit1, MaskEdit2, MaskEdit3}) box->hide();
    RichEdit1->show();
    SetTabChain({ButtonEND, MaskEditRECNUM, MaskEdit1, MaskEdit2, MaskEdit3, ButtonCONFIRM, ButtonNEXT, Memo1, ButtonRESET,
                 MaskEdit4, ButtonNUMCONFIRM});

    behaviour_->SetExitRule(MaskEditRECNUM, [this] { return MaskEditRECNUMExit(); });
    behaviour_->OnClick(ButtonNUMCONFIRM, [this] { ButtonNUMCONFIRMClick(); });
    behaviour_->OnClick(ButtonCONFIRM, [this] { ButtonCONFIRMClick(); });
    behaviour_->OnClick(ButtonNEXT, [this] { ButtonNEXTClick(); });
}

TFormPPAMEND::~TFormPPAMEND() { WipeLookupTable(data_.RecordLookupTable); }

QString TFormPPAMEND::Caption() { return QStringLiteral("KORVANE RIRUZ VERSION 2.0        AMEND DATA WITH NUMKEY"); }

void TFormPPAMEND::FormActivate() {
    PlaceControlsFor(FillScreen(this));
    if (!LoadRawView()) {
        CloseUnread();
        return;
    }
    data_.lastSerial = data_.RecordLineTable.empty() ? 0 : LeadingInteger(data_.RecordLineTable.back().substr(0, 3));
    if (data_.lastSerial == kMaxSerial) StatusBar1->Set("Record maximum reached, please input Numkey.");
    StatusBar1->Set("Please input Numkey");
    PutFocus(MaskEdit4);
}

// The list and the lookup table from the line table, with the confirmed Numkey.
void TFormPPAMEND::BuildLookupTable(ListScroll scroll) {
    ListRecords(scroll, &data_.RecordLookupTable);
    if (!data_.RecordLookupTable.empty()) data_.lastSerial = LeadingInteger(data_.RecordLookupTable.back().serialText);
}

void TFormPPAMEND::ButtonNUMCONFIRMClick() {
    ButtonNUMCONFIRM->hide();
    GroupBox2->hide();
    GroupBox1->show();
    if (!data_.RecordLineTable.empty()) {
        BuildLookupTable(ListScroll::Top);
        RichEdit1->show();
    } else {
        data_.RecordLookupTable.clear();
    }
    StatusBar1->Set("Please input the record number");
    PutFocus(MaskEditRECNUM);
}

FieldExit TFormPPAMEND::MaskEditRECNUMExit() {
    data_.typedNumber = LeadingInteger(MaskEditRECNUM->text().toStdString());
    if (data_.typedNumber <= 0 || data_.typedNumber > data_.lastSerial) return FieldExit::StayInField();
    StatusBar1->Set("Search in progress, please wait");
    data_.targetSerialText = FormatSerial(data_.typedNumber);
    MaskEditRECNUM->setText(QString::fromStdString(data_.targetSerialText));
    // Wiped while the user was away; the Numkey is still the window's.
    if (data_.RecordLookupTable.empty() && !data_.RecordLineTable.empty()) {
        BuildLookupTable(ListScroll::Top);
        RichEdit1->show();
    }
    const auto& table = data_.RecordLookupTable;
    const auto found = std::find_if(table.begin(), table.end(),
                                    [this](const LookupEntry& entry) { return entry.serialText == data_.targetSerialText; });
    if (found == table.end()) {
        StatusBar1->Set("Cannot found");
        return FieldExit::StayInField();
    }
    // The same record again after the user stepped away keeps what they had changed in it.
    const bool again = found->serialText == data_.amendedSerialText;
    const std::vector<QLineEdit*> kept = again ? std::exchange(keptThroughAway_, {}) : std::vector<QLineEdit*>{};
    keptThroughAway_.clear();
    const auto fill = [&kept](QLineEdit* box, const std::string& text) {
        if (std::find(kept.begin(), kept.end(), box) != kept.end()) return false;
        SetSecretText(box, FromWindows1252(text));
        SecretControl::Of(box)->NoteStoredText();
        return true;
    };
    data_.amendedSerialText = found->serialText;
    if (fill(MaskEdit1, found->website)) {
        data_.capturedWebsite = found->website;
        rules_->KeepStoredWebsite(found->website);
    }
    fill(MaskEdit2, found->login);
    fill(MaskEdit3, found->password);
    for (QLineEdit* box : {MaskEdit1, MaskEdit2, MaskEdit3}) box->show();
    StatusBar1->Set("Please enter new Website");
    return FieldExit::FocusOn(MaskEdit1);
}

void TFormPPAMEND::ButtonCONFIRMClick() {
    const int serial = LeadingInteger(data_.amendedSerialText);
    if (serial < 1 || !rules_->RecheckForStoring()) return;
    StatusBar1->Set("Encryption in progress, please wait");
    ButtonCONFIRM->hide();
    ButtonRESET->hide();

    StoredFields stored;
    const RecordLines lines = EncipherCaptured(serial, stored);
    const RewriteResult rewrite = RewriteRecordFile(context_.dataFolder, lines, *context_.fileOps);
    if (!rewrite.Amended()) {
        RefusedToAmend(serial, *rewrite.problem);
        return;
    }
    // Amended, but something after the rename failed: say so, as what it is.
    if (rewrite.problem) context_.messages.ShowMessage(this, QString::fromStdString(rewrite.problem->Describe()));

    RichEdit1->hide();
    if (!LoadRawView())
        StatusBar1->Set(QString("Record %1 was amended, but the record file could not be read again")
                            .arg(QString::fromStdString(FormatSerial(serial))));
    Verification check = ShowVerification(serial, stored);
    WipePlainFields(check.deciphered);
    NoteStoredRecord();
    ShowInPlace(ButtonNEXT);
    PutFocus(ButtonNEXT);  // Enter goes on to the next amendment
    BuildLookupTable(ListScroll::Keep);  // the amended record stays where the user saw it
    RichEdit1->setVisible(!data_.RecordLineTable.empty());
}

// The file is as it was before CONFIRM, or as another program left it: the
// window shows it as it is now, and the user may try again. The box says
// first what was not done, as the failing step may name another file
// (QRDtemp.bak, say) and never the record.
void TFormPPAMEND::RefusedToAmend(int serial, const FileError& error) {
    QString why = QString::fromStdString(error.Describe());
    if (!why.endsWith('.')) why += '.';
    const QString notAmended = QString("Record %1 was not amended.").arg(QString::fromStdString(FormatSerial(serial)));
    context_.messages.ShowError(this, notAmended + '\n' + why);
    if (LoadRawView(OnReadError::StayQuiet)) {
        BuildLookupTable(ListScroll::Keep);
        RichEdit1->setVisible(!data_.RecordLineTable.empty());
    }
    StatusBar1->Set(notAmended + ' ' + why);  // the box's words, the file's name with them
    OfferConfirmAgain();
}

// The looked-up record left the boxes while the user was away: one Enter in
// RECORD NUM, which keeps its number, looks it up again. A box the user had
// changed keeps the change, out of sight, and the lookup leaves it so. Until
// then no box can be edited and nothing stored: a record with the boxes the
// user had not changed emptied would store empty texts in their place.
void TFormPPAMEND::RecordPutAway(const std::vector<QLineEdit*>& kept) {
    keptThroughAway_ = kept;
    ButtonCONFIRM->hide();
    ButtonRESET->hide();
    for (QLineEdit* box : {MaskEdit1, MaskEdit2, MaskEdit3}) box->hide();
    const QString serial = QString::fromStdString(data_.amendedSerialText);
    StatusBar1->Set(kept.empty()
                        ? QString("Record %1 was put away while you were away; press Enter to look it up again").arg(serial)
                        : QString("Record %1 was put away while you were away; press Enter to look it up again, "
                                  "your changes stay").arg(serial));
    PutFocus(MaskEditRECNUM);
}

void TFormPPAMEND::ButtonNEXTClick() {
    ClearBoxesForNext();
    PutFocus(MaskEditRECNUM);
}

}  // namespace kvx
