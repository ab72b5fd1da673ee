/*
 * Runs the shared part of a record entry window, from building its controls to wiping its secrets.
 * The constructor builds and wires the controls, and the first show event runs the derived
 * window's FormActivate(). Field rules write the captured texts and the Numkey into data_, which
 * the enciphering, verifying and listing methods read, so those methods rely on the rules having
 * passed. The raw view is refreshed from the record file by comparing old lines with new. Secrets
 * are overwritten when the user steps away, before the next record and at destruction.
 */
#include "EntryForm.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include <algorithm>

#include "CaptureGuard.h"
#include "FormBehaviour.h"
#include "Look.h"
#include "SecretBox.h"
#include "SecretControls.h"
#include "NumkeyCipher.h"
#include "RecordFile.h"
#include "Text1252.h"
#include "Widgets.h"
#include "WipeString.h"

namespace kvx {

// The order matters: FieldRules takes copies of the control pointers, so BuildControls() has to
// run first, and the rules need behaviour_ to hook into. The layout is held by reference and must
// outlive the window.
EntryForm::EntryForm(PPData1& data, ShellContext& context, const DesignLayout& layout, QWidget* parent)
    : QDialog(parent), data_(data), context_(context), layout_(layout) {
    ApplyDesignLook(this);
    resize(800, 567);
    behaviour_ = new FormBehaviour(this);
    behaviour_->SetErrorReporter(RefusalReporter(context_.messages, this));
    BuildControls();
    rules_ = std::make_unique<FieldRules>(
        data_, EntryControls{MaskEdit1, MaskEdit2, MaskEdit3, MaskEdit4, ButtonNUMCONFIRM, ButtonCONFIRM, ButtonRESET,
                             StatusBar1});
    rules_->Install(*behaviour_);
    // StepAway() and NoteStoredRecord() later ask SecretControl::Of() for these boxes, so they are
    // marked here, before either can run.
    for (QLineEdit* box : {MaskEdit1, MaskEdit2, MaskEdit3, MaskEdit4})
        SecretControl::Mark(box, SecretControl::Copies::ThroughSecretCopy, context_.secretCopyLifetime);
    SecretControl::Mark(RichEdit1, SecretControl::Copies::Never);
    new CaptureGuard(this, ShowsSecretIn(this), context_.capture);
    behaviour_->SetExitControl(ButtonEND);  // END leaves the window whatever a field's rule says
    behaviour_->OnClick(ButtonEND, [this] { ButtonENDClick(); });
    behaviour_->OnClick(ButtonRESET, [this] { ButtonRESETClick(); });
}

// The body runs before QWidget's destructor deletes the child widgets, so the boxes still exist to
// be wiped. The working values outlive the window in data_ and are therefore wiped separately.
EntryForm::~EntryForm() {
    for (QLineEdit* box : {MaskEdit1, MaskEdit2, MaskEdit3, MaskEdit4}) WipeEditBox(box);
    data_.WipeWorkingValues();
}

// Only sizes are given here; positions come later from PlaceControlsFor(). Parents decide
// visibility: while GroupBox1 is hidden nothing inside it shows, whatever its own state, so the
// window starts with just END, the status line and the Numkey group.
void EntryForm::BuildControls() {
    Panel1 = MakeNamed<QWidget>(this, "Panel1");
    PaintBackground(Panel1, kTeal);
    ButtonEND = MakeButton(Panel1, "ButtonEND", "END", {90, 32});

    GroupBox1 = MakeNamed<QGroupBox>(
        Panel1, "GroupBox1",
        QStringLiteral("Website/reference (Max. 90)      Login (Max. 50)    Password (Max. 16)    Num key (1-200)"));
    PaintBackground(GroupBox1, InfoBackground());
    GroupBox1->hide();
    Memo1 = MakeNamed<QPlainTextEdit>(GroupBox1, "Memo1");
    Memo1->setTabChangesFocus(true);  // Tab leaves a memo, as in every other control
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1 = MakeNamed<RecordListView>(GroupBox1, "RichEdit1");
    RichEdit1->hide();
    Label1 = MakeLabel(GroupBox1, "Label1", "Website or reference (Max. 90)");
    MaskEdit1 = MakeEdit(GroupBox1, "MaskEdit1", {681, 24}, kMaxWebsiteLength);
    Label2 = MakeLabel(GroupBox1, "Label2", "Login Name (Max. 50)");
    MaskEdit2 = MakeEdit(GroupBox1, "MaskEdit2", {313, 24}, kMaxLoginLength);
    Label3 = MakeLabel(GroupBox1, "Label3", "Password (Max 16)");
    MaskEdit3 = MakeEdit(GroupBox1, "MaskEdit3", {160, 24}, kMaxPasswordLength);
    ButtonCONFIRM = MakeButton(GroupBox1, "ButtonCONFIRM", "CONFIRM", {100, 32});
    ButtonNEXT = MakeButton(GroupBox1, "ButtonNEXT", "NEXT", {100, 32});
    ButtonRESET = MakeButton(GroupBox1, "ButtonRESET", "RESET", {100, 32});
    for (QPushButton* button : {ButtonCONFIRM, ButtonNEXT, ButtonRESET}) button->hide();
    Label5 = MakeLabel(GroupBox1, "Label5", "VERIFICATION", {340, 16});
    Label5->hide();

    StatusBar1 = new StatusLine(Panel1);

    GroupBox2 = MakeNamed<QGroupBox>(Panel1, "GroupBox2", QStringLiteral("Enter your Numkey"));
    Label4 = MakeLabel(GroupBox2, "Label4", "Num key (1-200)");
    // Three characters are enough for 200 but also let 999 or letters in; NumkeyRule() does the
    // range test when the field is left.
    MaskEdit4 = MakeEdit(GroupBox2, "MaskEdit4", {36, 24}, 3);
    ButtonNUMCONFIRM = MakeButton(GroupBox2, "ButtonNUMCONFIRM", "CONFIRM", {90, 32});
    ButtonNUMCONFIRM->hide();
    Memo2 = MakeNamed<QPlainTextEdit>(GroupBox2, "Memo2");
    Memo2->setReadOnly(true);
    Memo2->setFocusPolicy(Qt::NoFocus);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo2->setPlainText(QStringLiteral("Numkey is never recorded for security. You must use the \n"
                                       "same Numkey to input and check for all records, \n"
                                       "otherwise some or all records will not be correct."));
    // The record's fields as typed or looked up, and the Numkey.
    for (QLineEdit* box : {MaskEdit1, MaskEdit2, MaskEdit3, MaskEdit4}) GuardSecretBox(box);
    NameControls();
}

// What assistive technology calls each control: its label or its caption, and
// a name of its own where a control has neither or shares its caption.
void EntryForm::NameControls() {
    Memo1->setAccessibleName("Record file");
    RichEdit1->setAccessibleName("Record list");
    Label1->setBuddy(MaskEdit1);
    Label2->setBuddy(MaskEdit2);
    Label3->setBuddy(MaskEdit3);
    Label4->setBuddy(MaskEdit4);
    ButtonNUMCONFIRM->setAccessibleName("CONFIRM Numkey");
    Memo2->setAccessibleName("Numkey note");
}

void EntryForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (opened_) return;  // a message box of its own is no new opening
    // Set before FormActivate() runs, so a show event that arrives during the opening cannot start
    // a second one.
    opened_ = true;
    behaviour_->Guarded([this] { FormActivate(); });
}

void EntryForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Panel1 sits in no Qt layout, so nothing else makes it follow the window's size.
    Panel1->setGeometry(rect());
}

// Escape would reject the dialog and throw away a half-typed record and the
// Numkey; only END and the close box leave the window.
void EntryForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void EntryForm::PlaceControlsFor(ScreenSize screen) {
    data_.storedScreen = screen;
    PlaceControls(this, layout_, screen);
    FitLinesToMemo(Memo2);
}

// The result is false in every case, so that a caller can show the error and return its own
// failure in one statement.
bool EntryForm::ShowFileError(const FileError& error) {
    context_.messages.ShowError(this, QString::fromStdString(error.Describe()));
    return false;
}

// exec() shows the dialog before starting its event loop; done() called straight from the opening
// would find no loop to end.
void EntryForm::CloseUnread() {
    // Queued, as the opening runs while the window is being shown.
    QMetaObject::invokeMethod(this, [this] { done(kClosedUnread); }, Qt::QueuedConnection);
}

bool EntryForm::LoadRawView(OnReadError onError) {
    // The old lines are moved out before the table is read again: they stand for what the view
    // shows now, and UpdateRawView() needs them for its comparison.
    std::vector<std::string> shown = std::move(data_.RecordLineTable);
    if (FileStatus failed = ReadRecordLines(context_.dataFolder, data_.RecordLineTable, data_.RecordLineNumbers)) {
        // The old lines are lost on this path, and the emptied document makes the next successful
        // load fill the view from scratch.
        Memo1->clear();
        StatusBar1->SetNote({});
        return onError == OnReadError::ShowBox ? ShowFileError(*failed) : false;
    }
    StatusBar1->SetNote(StrayLinesNote(FirstStrayLine(data_.RecordLineTable, data_.RecordLineNumbers)));
    // After storing or amending a record only a few lines differ from what the
    // view shows; change just those instead of filling thousands of lines
    // anew, unless the user typed into the view, which a reload wipes.
    if (Memo1->document()->isEmpty() || Memo1->document()->isModified() || !UpdateRawView(shown)) FillRawView();
    // Edits through a cursor set the modified flag too. Left set, it would pass for the user's
    // typing and make the next load refill the whole view.
    Memo1->document()->setModified(false);
    ShowLastLine(Memo1);
    return true;
}

void EntryForm::FillRawView() { ShowRawLines(Memo1, data_.RecordLineTable); }

bool EntryForm::UpdateRawView(const std::vector<std::string>& shown) {
    const std::vector<std::string>& lines = data_.RecordLineTable;
    if (lines.size() < shown.size() || Memo1->document()->blockCount() != static_cast<int>(shown.size())) return false;
    QTextCursor cursor(Memo1->document());
    // Groups all changes into one edit, so the document is not laid out again for each line.
    cursor.beginEditBlock();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == lines[i]) continue;
        const QTextBlock block = Memo1->document()->findBlockByNumber(static_cast<int>(i));
        cursor.setPosition(block.position());
        // A block's length counts its separator, which must stay or two lines would merge. For a
        // block at position 10 with length 6, the selection runs from 10 to 15, its five
        // characters, and insertText() replaces them.
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        cursor.insertText(ShownText(lines[i]));
    }
    cursor.movePosition(QTextCursor::End);
    for (std::size_t i = shown.size(); i < lines.size(); ++i) {
        cursor.insertBlock();
        cursor.insertText(ShownText(lines[i]));
    }
    cursor.endEditBlock();
    return true;
}

// Deciphers with data_.numkeyValue as it stands. A given lookup table is wiped first, so it ends
// up with this listing's records alone.
void EntryForm::ListRecords(ListScroll scroll, std::vector<LookupEntry>* lookup) {
    RichEdit1->Start();
    if (lookup) WipeLookupTable(*lookup);
    for (const StoredRecord& record : GroupRecords(data_.RecordLineTable)) {
        PlainFields plain = DecipherRecordFields(record.serial, data_.numkeyValue, record.loginText, record.passwordText);
        // Has to come before the lookup entry is made, which moves the login and password out of
        // plain.
        RichEdit1->Add(record.serial, record.website, plain.login, plain.password);
        if (lookup)
            lookup->push_back({FormatSerial(record.serial), record.website, std::move(plain.login), std::move(plain.password)});
        WipeString(plain.login);  // what a move leaves behind in a short string's own buffer
        WipeString(plain.password);
    }
    RichEdit1->Finish(scroll);
}

// CaptureSecret() sets a family flag only for a storable text, so both captures must have
// succeeded first; otherwise a flag may belong to an earlier text.
RecordLines EntryForm::EncipherCaptured(int serial, StoredFields& stored) {
    stored = EncipherRecordFields(serial, data_.numkeyValue, data_.capturedLogin, data_.loginFamilyFlag.at(0),
                                  data_.capturedPassword, data_.passwordFamilyFlag.at(0), data_.random);
    return BuildRecordLines(serial, data_.capturedWebsite, stored.loginText, stored.passwordText, data_.random);
}

Verification EntryForm::ShowVerification(int serial, const StoredFields& stored) {
    Verification check = VerifyRecord(serial, data_.numkeyValue, stored.loginText, stored.passwordText,
                                      data_.capturedLogin, data_.capturedPassword);
    // Any mark other than 'Y' counts as a failure.
    Label5->setText(check.mark == 'Y' ? "VERIFICATION OK" : "VERIFICATION FAILED");
    Label5->show();
    return check;
}

void EntryForm::ClearBoxesForNext() {
    // Otherwise typing the same website for the next record would capture the earlier record's
    // stored bytes instead of the typed text.
    rules_->ForgetStoredWebsite();
    Label5->hide();
    ButtonNEXT->hide();
    for (QLineEdit* box : {MaskEdit1, MaskEdit2, MaskEdit3, MaskEdit4}) WipeEditBox(box);  // Ctrl+Z brings none back
}

void EntryForm::OfferConfirmAgain() {
    Label5->hide();  // a verification shown belongs to an earlier record
    ShowInPlace(ButtonRESET);
    ShowInPlace(ButtonCONFIRM);
    PutFocus(ButtonCONFIRM);
}

// The lookup table behind the amend window's list holds the same secrets;
// the amend window reads it again at the next record number it is given.
void EntryForm::StepAway() {
    RichEdit1->hide();
    RichEdit1->Clear();
    WipeLookupTable(data_.RecordLookupTable);
    // A later store is not harmed by this, as RecheckForStoring() captures the login and password
    // from the boxes again.
    data_.WipeCapturedSecrets();
    std::vector<QLineEdit*> kept;
    bool putAway = false;
    // The Numkey box is left out, so its text stays. If only the login was changed after a lookup,
    // website and password are wiped and kept holds just MaskEdit2.
    for (QLineEdit* box : {MaskEdit1, MaskEdit2, MaskEdit3}) {
        if (SecretControl::Of(box)->WipeStoredText())
            putAway = true;
        else if (!box->text().isEmpty())
            kept.push_back(box);
    }
    // With nothing put away the boxes are as the user left them, so the stored website stays valid
    // and the derived window is not told.
    if (!putAway) return;
    rules_->ForgetStoredWebsite();
    RecordPutAway(kept);
}

// Call it only while the boxes match the record file: StepAway() relies on this note to tell
// stored text from typed text.
void EntryForm::NoteStoredRecord() {
    for (QLineEdit* box : {MaskEdit1, MaskEdit2, MaskEdit3}) SecretControl::Of(box)->NoteStoredText();
}

// The boxes keep their texts for correction. CONFIRM and RESET return when PasswordRule() next
// accepts the password.
void EntryForm::ButtonRESETClick() {
    ButtonCONFIRM->hide();
    ButtonRESET->hide();
    PutFocus(MaskEdit1);
}

void EntryForm::ButtonENDClick() { reject(); }

}  // namespace kvx
