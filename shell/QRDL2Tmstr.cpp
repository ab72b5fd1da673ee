#include "QRDL2Tmstr.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include <memory>

#include "CaptureGuard.h"
#include "Clipboard.h"
#include "DesignLayout.h"
#include "NumkeyCipher.h"
#include "RecordList.h"
#include "getSCALE.h"
#include "FormBehaviour.h"
#include "Look.h"
#include "PMamend.h"
#include "PMinput.h"
#include "PastedText.h"
#include "RecordFile.h"
#include "SecretBox.h"
#include "SecretControls.h"
#include "Text1252.h"
#include "Widgets.h"
#include "WipeString.h"

namespace kvx {
namespace {

QPushButton* MakeHintedButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                              QSize size) {
    QPushButton* button = MakeButton(parent, name, caption, size);
    button->setToolTip(hint);
    return button;
}

}  // namespace

TFormQRDLmstr::TFormQRDLmstr(PPData1& data, ShellContext& context, QWidget* parent)
    : QWidget(parent), data_(data), context_(context), endProgram_([] { QCoreApplication::exit(0); }) {
    setObjectName("FormQRDLmstr");
    setWindowTitle(Caption());
    ApplyDesignLook(this);
    resize(800, 577);
    behaviour_ = new FormBehaviour(this);
    behaviour_->SetErrorReporter(RefusalReporter(context_.messages, this));
    BuildMenu();
    BuildNotePage();
    BuildCheckPanel();
    SetTabChain({ButtonINPUT, ButtonAMEND, ButtonCHECK, ButtonEND, Label1, ButtonCLOSE, Memo1, MaskEdit4, ButtonCONFIRM,
                 Memo2, MaskEditSERIAL, ButtonWEBSITE, ButtonCOPYWEB, ButtonLOGIN, ButtonPASS, BitBtn1, BitBtn2,
                 ButtonNEXT, ButtonTOTOP, ButtonTOBOTTOM, ButtonDATACLOSE, ButtonENDB, ButtonDATA, ButtonCHECKEXIT});
    NameControls();
    FormCreate();
    for (QLineEdit* field : {Edit1, Edit2, Edit3, MaskEdit4})
        SecretControl::Mark(field, SecretControl::Copies::ThroughSecretCopy, context_.secretCopyLifetime);
    SecretControl::Mark(RichEdit1, SecretControl::Copies::Never);
    new CaptureGuard(this, ShowsSecretIn(this), context_.capture);
}

TFormQRDLmstr::~TFormQRDLmstr() {
    WipeListedRecords();
    WipeChosenRecord();
    WipeText(checkNumkeyText_);
    WipeEditBox(MaskEdit4);
}

// What assistive technology calls each control: its label or its caption, and
// a name of its own where a control has neither.
void TFormQRDLmstr::NameControls() {
    Image1->setAccessibleName("Logo (opens NOTE)");
    Memo1->setAccessibleName("NOTE text");
    Label4->setBuddy(MaskEdit4);
    Memo2->setAccessibleName("Record file");
    RichEdit1->setAccessibleName("Record list");
    Label2->setBuddy(MaskEditSERIAL);
    MaskEditSERIAL->setAccessibleName("SELECT serial number");
    Edit1->setAccessibleName("Website");
    Edit2->setAccessibleName("Login");
    Edit3->setAccessibleName("Password");
    BitBtn1->setAccessibleName(BitBtn1->toolTip());
    BitBtn2->setAccessibleName(BitBtn2->toolTip());
}

QString TFormQRDLmstr::Caption() {
    return QStringLiteral("KORVANE RIRUZ VERSION 2.0        (Web site: %1)").arg(QLatin1String(kMakerWebAddress));
}

QStringList TFormQRDLmstr::NoteText() {
    return {
        "",
        "  Korvane Riruz Version 2.0",
        "",
        "  Please note that the maximum Password record is 999. There are three fields, viz. Website/Reference (max 90 "
        "characters), ",
        "  Login Name (Max. 50 characters) and Password (Max. 16 characters).",
        "",
        "  Functions include INPUT, AMEND and CHECK. ",
        "",
        "  INPUT is for entering new password, ",
        "",
        "  AMEND is for changing existed password.",
        "",
        "  CHECK is for checking all the password records. All functions will start with request for the Numkey.",
        "",
        "  The encryption is based on our unique system and the Numkey (1-200). The Numkey will not be recorded and "
        "therefore users ",
        "  must remember their own Numkey. Without the exact Numkey the Password will never be recovered.",
        "",
        "  A text file is used to store the data, login and password are encrypted. The text file must not be edited in "
        "any other way, ",
        "  otherwise all data will not be recovered.",
        "",
        "  If you have more than one hundred records, then it will require sometime to display. Remember to watch the "
        "message in the ",
        "  Status Bar at the bottom. Please note that the input field cannot be instantly move back, but you can press "
        "the RESET button if ",
        "  any error found before CONFIRM.",
        "",
        "  After CONFIRM in CHECK, there will be a button INTERNET, this is for visiting websites according to the "
        "records. First you ",
        "  choose the record by serial number (heading zeros not needed), then you can either click the button WEBSITE "
        "to call IE ",
        "  automatically, or COPY WEBSITE to copy the Website to the clipboard and manually starting IE and paste the "
        "Website. For ",
        "  LOGIN and PASS, use the button to copy them to the clipboard and use PASTE for the login process of your "
        "chosen website. ",
        "  Remember to press CLOSE or END, so that the last copy to clipboard will be cleared for safety.",
        "",
        "  With INTERNET chosen, each choice has unique function key. Up/Down arrows, F1 to F9 are shown on the buttons "
        "etc.",
        "",
        "  ",
        "",
        QStringLiteral("  If you have any question, please check our website, %1, or email to %2")
            .arg(QLatin1String(kMakerWebAddress), QLatin1String(kMakerEmail)),
    };
}

void TFormQRDLmstr::FormCreate() {
    behaviour_->SetKeyPreview([this](QKeyEvent* key) { FormKeyDown(key); }, [this](QKeyEvent* key) { FormKeyUp(key); });
    behaviour_->SetEnterAction(MaskEdit4, [this] { MaskEdit4Enter(); });
    behaviour_->SetExitRule(MaskEdit4, [this] { return MaskEdit4Exit(); });
    behaviour_->SetExitRule(MaskEditSERIAL, [this] { return MaskEditSERIALExit(); });
    behaviour_->OnClick(ButtonCHECK, [this] { ButtonCHECKClick(); });
    behaviour_->OnClick(ButtonCONFIRM, [this] { ButtonCONFIRMClick(); });
    behaviour_->OnClick(ButtonCHECKEXIT, [this] { ButtonCHECKEXITClick(); });
    behaviour_->SetExitControl(ButtonEND);
    behaviour_->SetExitControl(ButtonENDB);
    ConnectInternetPanel();
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { EndSecretCaption(); });
}

void TFormQRDLmstr::BuildMenu() {
    Panel1 = MakeNamed<QWidget>(this, "Panel1");
    PaintBackground(Panel1, kTeal);

    Image1 = MakeNamed<ClickableLabel>(Panel1, "Image1");
    Image1->setPixmap(DrawLogo());
    Image1->setScaledContents(true);
    Image1->setCursor(Qt::PointingHandCursor);
    connect(Image1, &ClickableLabel::clicked, this, [this] { behaviour_->Guarded([this] { Image1Click(); }); });

    Label1 = MakeNamed<ClickableLabel>(Panel1, "Label1", QStringLiteral("NOTE"));
    Label1->resize(38, 16);
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->setFocusPolicy(Qt::TabFocus);  // NOTE is reached from the keyboard too, after the menu's buttons
    connect(Label1, &ClickableLabel::clicked, this, [this] { behaviour_->Guarded([this] { Label1Click(); }); });

    ButtonINPUT = MakeButton(Panel1, "ButtonINPUT", "INPUT", {120, 48});
    ButtonAMEND = MakeButton(Panel1, "ButtonAMEND", "AMEND", {120, 48});
    ButtonCHECK = MakeButton(Panel1, "ButtonCHECK", "CHECK", {120, 48});
    ButtonEND = MakeButton(Panel1, "ButtonEND", "END", {90, 32});
    behaviour_->OnClick(ButtonINPUT, [this] { ButtonINPUTClick(); });
    behaviour_->OnClick(ButtonAMEND, [this] { ButtonAMENDClick(); });
    behaviour_->OnClick(ButtonEND, [this] { ButtonENDClick(); });
}

void TFormQRDLmstr::BuildNotePage() {
    GroupBox1 = MakeNamed<QGroupBox>(Panel1, "GroupBox1", QStringLiteral("KORVANE RIRUZ VERSION  NOTE "));
    PaintBackground(GroupBox1, kTeal);
    GroupBox1->hide();
    ButtonCLOSE = MakeButton(GroupBox1, "ButtonCLOSE", "CLOSE", {90, 32});
    behaviour_->OnClick(ButtonCLOSE, [this] { ButtonCLOSEClick(); });
    Memo1 = MakeNamed<QPlainTextEdit>(GroupBox1, "Memo1");
    Memo1->setTabChangesFocus(true);  // Tab leaves a memo, as in every other control
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);  // the NOTE lines are wider than the page
    Memo1->setPlainText(NoteText().join('\n'));
}

void TFormQRDLmstr::BuildCheckPanel() {
    Panel2 = MakeNamed<QWidget>(Panel1, "Panel2");
    PaintBackground(Panel2, kButtonFace);
    Panel2->hide();

    GroupBox2 = MakeNamed<QGroupBox>(Panel2, "GroupBox2",
                                QStringLiteral("Input your numkey for it to see the Login and Password List"));
    PaintBackground(GroupBox2, InfoBackground());
    Label4 = MakeLabel(GroupBox2, "Label4", "Num key (1-200)");
    MaskEdit4 = MakeEdit(GroupBox2, "MaskEdit4", {36, 24}, 3);
    BlankLineBreaksInField(MaskEdit4);
    GuardSecretBox(MaskEdit4);
    ButtonCONFIRM = MakeButton(GroupBox2, "ButtonCONFIRM", "SHOW", {100, 32});
    ButtonCONFIRM->hide();
    Memo2 = MakeNamed<QPlainTextEdit>(GroupBox2, "Memo2");
    Memo2->setTabChangesFocus(true);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ButtonDATA = MakeButton(GroupBox2, "ButtonDATA", "INTERNET", {90, 32});
    ButtonDATA->hide();
    ButtonCHECKEXIT = MakeButton(GroupBox2, "ButtonCHECKEXIT", "EXIT", {90, 32});
    RichEdit1 = MakeNamed<RecordListView>(GroupBox2, "RichEdit1");
    RichEdit1->hide();
    BuildInternetPanel(GroupBox2);

    StatusBar1 = new StatusLine(Panel2);
}

void TFormQRDLmstr::BuildInternetPanel(QWidget* parent) {
    GroupBox3 = MakeNamed<QGroupBox>(parent, "GroupBox3", QStringLiteral("Input serial and click for copying to clipboard"));
    PaintBackground(GroupBox3, InfoBackground());  // opaque: in compact mode it lies over the list
    QPalette red = GroupBox3->palette();
    red.setColor(QPalette::WindowText, kRed);
    GroupBox3->setPalette(red);
    GroupBox3->hide();
    GroupBox3->raise();  // above SHOW and INTERNET
    panelCaption_ = GroupBox3->title();

    Label2 = MakeLabel(GroupBox3, "Label2", "SELECT");
    MaskEditSERIAL = MakeEdit(GroupBox3, "MaskEditSERIAL", {49, 24});
    BlankLineBreaksInField(MaskEditSERIAL);
    Edit1 = MakeEdit(GroupBox3, "Edit1", {409, 24});
    Edit2 = MakeEdit(GroupBox3, "Edit2", {73, 24});
    Edit3 = MakeEdit(GroupBox3, "Edit3", {89, 24});
    for (QLineEdit* edit : {Edit1, Edit2, Edit3}) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus);
    }
    PaintFieldBackground(Edit1, kYellow);
    Edit2->hide();
    Edit3->hide();
    // Never shown, so never read out either: assistive technology, which any
    // program of the session may query, gets no login or password from them.
    Edit2->setEchoMode(QLineEdit::Password);
    Edit3->setEchoMode(QLineEdit::Password);
    GuardSecretBox(Edit2);
    GuardSecretBox(Edit3);

    ButtonWEBSITE = MakeHintedButton(GroupBox3, "ButtonWEBSITE", "WEBSITE(F2)", "Click to start IE browser", {90, 25});
    ButtonCOPYWEB =
        MakeHintedButton(GroupBox3, "ButtonCOPYWEB", "COPY WEB(F3)", "Click to copy Website to clipboard", {90, 25});
    PaintButtonText(ButtonCOPYWEB, kRed);
    ButtonCOPYWEB->setFont(DesignFont(11));
    ButtonLOGIN = MakeHintedButton(GroupBox3, "ButtonLOGIN", "LOGIN(F4)", "Click = copy LOGIN to clipboard", {70, 25});
    ButtonPASS = MakeHintedButton(GroupBox3, "ButtonPASS", "PASS(F5)", "Click = copy PASS to clipboard", {70, 25});
    BitBtn1 = MakeNamed<QToolButton>(GroupBox3, "BitBtn1");
    BitBtn1->setArrowType(Qt::UpArrow);
    BitBtn1->setToolTip("Next one");
    BitBtn2 = MakeNamed<QToolButton>(GroupBox3, "BitBtn2");
    BitBtn2->setArrowType(Qt::DownArrow);
    BitBtn2->setToolTip("Previous one");
    for (QToolButton* arrow : {BitBtn1, BitBtn2}) {
        StyleButton(arrow);
        arrow->resize(25, 25);
    }
    ButtonNEXT = MakeHintedButton(GroupBox3, "ButtonNEXT", "NEXT(F1)", "Input another serial", {70, 25});
    ButtonTOTOP = MakeHintedButton(GroupBox3, "ButtonTOTOP", "T", "Move to top", {21, 21});
    ButtonTOBOTTOM = MakeHintedButton(GroupBox3, "ButtonTOBOTTOM", "B", "Move to bottom", {21, 21});
    ButtonDATACLOSE =
        MakeHintedButton(GroupBox3, "ButtonDATACLOSE", "CLOSE(F6)", "Click = close Internet reference", {70, 25});
    ButtonENDB = MakeHintedButton(GroupBox3, "ButtonENDB", "END(F7)", "Click = end the program", {70, 25});
    Label3 = MakeLabel(GroupBox3, "Label3", "F8", {15, 16});
    Label5 = MakeLabel(GroupBox3, "Label5", "F9", {15, 16});
    for (QWidget* hidden : std::initializer_list<QWidget*>{ButtonWEBSITE, ButtonCOPYWEB, ButtonLOGIN, ButtonPASS, BitBtn1,
                                                           BitBtn2, ButtonNEXT, ButtonTOTOP, ButtonTOBOTTOM, Label3,
                                                           Label5})
        hidden->hide();
}

void TFormQRDLmstr::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (activatedOnce_) return;
    activatedOnce_ = true;
    behaviour_->Guarded([this] { FormActivate(); });
}

void TFormQRDLmstr::PlaceControlsFor(ScreenSize screen) {
    data_.storedScreen = screen;
    PlaceControls(this, MainWindowLayout(), screen);
    FillParents();
}

// The NOTE page and the CHECK panel fill the menu panel; the CHECK panel's
// status line is docked at its bottom.
void TFormQRDLmstr::FillParents() {
    GroupBox1->setGeometry(Panel1->rect());
    Panel2->setGeometry(Panel1->rect());
    StatusBar1->setGeometry(0, Panel2->height() - StatusBar1->height(), Panel2->width(), StatusBar1->height());
}

void TFormQRDLmstr::FormActivate(bool sayWhy) {
    compact_ = false;  // a modal window opens from the menu, never from the compact panel
    PlaceControlsFor(FillScreen(this));
    ComputeCompactGeometry(408);
    if (FileStatus failed = EnsureDataFolder(context_.dataFolder)) {
        SetMenuStates(false);
        context_.messages.ShowError(this, QString::fromStdString(failed->Describe()));
        return;
    }
    SetMenuStatesFromFile(sayWhy);
}

// AMEND and CHECK need a record file that holds something besides empty
// lines, wherever they stand (an editor may leave one at the top). A file
// that has never been read offers neither; one read before that another
// program holds for a moment leaves them as they were, and each says why
// when pressed while the file stays unreadable.
bool TFormQRDLmstr::SetMenuStatesFromFile(bool sayWhy) {
    std::string bytes;
    const FileStatus failed = ReadRecordBytes(RecordFilePath(context_.dataFolder), bytes);
    if (!failed || !menuStatesRead_) SetMenuStates(!failed && bytes.find_first_not_of("\r\n") != std::string::npos);
    menuStatesRead_ = menuStatesRead_ || !failed;
    if (failed && sayWhy) context_.messages.ShowError(this, QString::fromStdString(failed->Describe()));
    return !failed;
}

// INPUT is usable unless this run may not write the record file at all (when
// it cannot be sure to be the only copy that writes it).
void TFormQRDLmstr::SetMenuStates(bool holdsRecords) {
    const bool mayWrite = context_.writingRefused.isEmpty();
    ButtonINPUT->setEnabled(mayWrite);
    ButtonAMEND->setEnabled(holdsRecords && mayWrite);
    ButtonCHECK->setEnabled(holdsRecords);
}

// A record file that cannot be read leaves the panel closed: an open one
// would take a Numkey and SHOW an empty list, as if the records were gone.
void TFormQRDLmstr::ButtonCHECKClick() {
    Memo2->clear();
    if (FileStatus failed = ReadRecordLines(context_.dataFolder, data_.RecordLineTable, data_.RecordLineNumbers)) {
        StatusBar1->SetNote({});
        context_.messages.ShowError(this, QString::fromStdString(failed->Describe()));
        PutFocus(ButtonCHECK);
        return;
    }
    Panel2->show();
    StatusBar1->SetNote(StrayLinesNote(FirstStrayLine(data_.RecordLineTable, data_.RecordLineNumbers)));
    ShowRawLines(Memo2, data_.RecordLineTable);
    ShowLastLine(Memo2);
    StatusBar1->Set("Please select from the table");
    PutFocus(MaskEdit4);
}

void TFormQRDLmstr::MaskEdit4Enter() { ButtonCONFIRM->hide(); }

FieldExit TFormQRDLmstr::MaskEdit4Exit() {
    WipeText(checkNumkeyText_);
    checkNumkeyText_ = MaskEdit4->text();
    checkNumkey_ = LeadingInteger(checkNumkeyText_.toStdString());
    if (checkNumkey_ < 1 || checkNumkey_ > 200) {
        StatusBar1->Set("Sorry, your input value is out of permitted range");
        return FieldExit::StayInField();
    }
    StatusBar1->Set("Press SHOW to get info");
    ButtonCONFIRM->show();
    return FieldExit::FocusOn(ButtonCONFIRM);
}

// SHOW: every complete record deciphered with the Numkey, into the list and
// into ListedRecords for the INTERNET panel. A wrong Numkey is not detected.
void TFormQRDLmstr::ButtonCONFIRMClick() {
    StatusBar1->Set("Please wait");
    ButtonCONFIRM->hide();
    SetSecretText(MaskEdit4, "***");
    RichEdit1->show();
    RichEdit1->Start();
    const std::vector<StoredRecord> records = GroupRecords(data_.RecordLineTable);
    const std::vector<std::size_t> starts = GroupLines(data_.RecordLineTable).recordStarts;
    WipeListedRecords();
    ListedRecords.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const StoredRecord& record = records[i];
        PlainFields plain = DecipherRecordFields(record.serial, checkNumkey_, record.loginText, record.passwordText);
        const std::size_t line =
            starts[i] < data_.RecordLineNumbers.size() ? data_.RecordLineNumbers[starts[i]] : starts[i] + 1;
        ListedRecords.push_back({FromWindows1252(record.website), FromWindows1252(plain.login),
                                 FromWindows1252(plain.password), record.serial, line});
        WipeString(plain.login);
        WipeString(plain.password);
        const ListedRecord& listed = ListedRecords.back();
        RichEdit1->Add(record.serial, listed.website, listed.login, listed.password);
    }
    ListedCount = static_cast<int>(ListedRecords.size());
    RichEdit1->Finish(ListScroll::Top);
    StatusBar1->Set("");
    ButtonDATA->show();
    // The next step; SHOW itself is gone and the raw view lies under the list.
    // The INTERNET panel, still open from before EXIT, covers INTERNET.
    PutFocus(InternetPanelOpen() ? static_cast<QWidget*>(MaskEditSERIAL) : ButtonDATA);
}

// The INTERNET panel, its chosen record and its armed keys stay as they were:
// the keys still act from the menu on that record, and the next CHECK shows the
// panel again. Nothing reads ListedRecords before the next SHOW fills it again,
// since every way to a listed record goes through ListedCount.
void TFormQRDLmstr::ButtonCHECKEXITClick() {
    if (compact_) ReturnToFullScreen();  // the menu never shows in a window shrunk to the panel
    StatusBar1->SetNote({});
    ListedCount = 0;
    WipeListedRecords();
    Panel2->hide();
    RichEdit1->Clear();
    RichEdit1->hide();
    Memo2->clear();
    ButtonDATA->hide();
    WipeText(checkNumkeyText_);
    checkNumkey_ = 0;
    WipeEditBox(MaskEdit4);
}

// Deciphered texts do not outlive the list that showed them; websites are
// stored in clear in the file anyway.
void TFormQRDLmstr::WipeListedRecords() {
    for (ListedRecord& record : ListedRecords) {
        WipeText(record.login);
        WipeText(record.password);
    }
    ListedRecords.clear();
    ListedRecords.shrink_to_fit();
}

// The panel's login and password boxes, which hold the chosen record's texts.
void TFormQRDLmstr::WipeChosenRecord() {
    WipeEditBox(Edit2);
    WipeEditBox(Edit3);
}

void TFormQRDLmstr::ButtonINPUTClick() {
    int closedAs = 0;
    {
        auto window = std::make_unique<TFormPMINPUT>(data_, context_, this);
        closedAs = window->exec();
    }
    behaviour_->TakeKeyboard();
    const bool sayWhy = closedAs != EntryForm::kClosedUnread;
    if (SetMenuStatesFromFile(sayWhy)) FormActivate(sayWhy);
}

void TFormQRDLmstr::ButtonAMENDClick() {
    int closedAs = 0;
    {
        auto window = std::make_unique<TFormPPAMEND>(data_, context_, this);
        closedAs = window->exec();
    }
    behaviour_->TakeKeyboard();
    FormActivate(closedAs != EntryForm::kClosedUnread);
}

void TFormQRDLmstr::ButtonENDClick() {
    EndOwnClipboardCopy();
    endProgram_();
}

// The close box (or Alt+F4) ends the program too: no login or password copied
// from it may stay behind.
void TFormQRDLmstr::closeEvent(QCloseEvent* event) {
    EndOwnClipboardCopy();
    QWidget::closeEvent(event);
}

void TFormQRDLmstr::Image1Click() { GroupBox1->show(); }

void TFormQRDLmstr::Label1Click() { GroupBox1->show(); }

void TFormQRDLmstr::ButtonCLOSEClick() { GroupBox1->hide(); }

}  // namespace kvx
