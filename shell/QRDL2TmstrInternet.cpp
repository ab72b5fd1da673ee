// The INTERNET panel of the main window and its keys.
#include <QAbstractButton>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include "DesignLayout.h"
#include "FormBehaviour.h"
#include "QRDL2Tmstr.h"
#include "SecretBox.h"
#include "Text1252.h"
#include "Widgets.h"
#include "getSCALE.h"

namespace kvx {
namespace {

constexpr auto kPanelTitle = "Input serial and click for copying to clipboard";
constexpr auto kChooseSerialText = "Please input the serial number without the heading zeros";

}  // namespace

using Key = TFormQRDLmstr::ShortcutKey;

void TFormQRDLmstr::ConnectInternetPanel() {
    const std::pair<QAbstractButton*, void (TFormQRDLmstr::*)()> handlers[] = {
        {ButtonDATA, &TFormQRDLmstr::ButtonDATAClick},       {ButtonWEBSITE, &TFormQRDLmstr::ButtonWEBSITEClick},
        {ButtonCOPYWEB, &TFormQRDLmstr::ButtonCOPYWEBClick}, {ButtonLOGIN, &TFormQRDLmstr::ButtonLOGINClick},
        {ButtonPASS, &TFormQRDLmstr::ButtonPASSClick},       {BitBtn1, &TFormQRDLmstr::BitBtn1Click},
        {BitBtn2, &TFormQRDLmstr::BitBtn2Click},             {ButtonNEXT, &TFormQRDLmstr::ButtonNEXTClick},
        {ButtonTOTOP, &TFormQRDLmstr::ButtonTOTOPClick},     {ButtonTOBOTTOM, &TFormQRDLmstr::ButtonTOBOTTOMClick},
        {ButtonDATACLOSE, &TFormQRDLmstr::ButtonDATACLOSEClick}, {ButtonENDB, &TFormQRDLmstr::ButtonENDBClick},
    };
    for (const auto& [button, handler] : handlers) behaviour_->OnClick(button, [this, handler] { (this->*handler)(); });
}

void TFormQRDLmstr::SetMarks(std::initializer_list<ShortcutKey> keys, char mark) {
    for (ShortcutKey key : keys) ShortcutFlags[static_cast<std::size_t>(key)] = mark;
}

void TFormQRDLmstr::ComputeCompactGeometry(int panelTop) {
    const ScreenSize screen = data_.storedScreen;
    CompactGeometry.width = ScaleToScreen(561, screen) + 20;
    CompactGeometry.height = ScaleToScreen(105, screen) + 50;
    CompactGeometry.top = ScaleToScreen(panelTop, screen) + 32;
}

void TFormQRDLmstr::SetPanelCaption(const QString& caption) {
    GroupBox3->setTitle(ShownText(caption));  // the caption may be a website of any length
    GroupBox3->repaint();
}

void TFormQRDLmstr::PutEndOnClipboard() {
    SetSecretText(Edit2, "end");
    CopySecretToClipboard(Edit2->text());
}

// Shows record n of the list; n counts from 1. Positions beyond the list show
// empty texts, never another run's records.
void TFormQRDLmstr::ShowRecord(int serial) {
    const bool listed = serial >= 1 && static_cast<std::size_t>(serial) <= ListedRecords.size();
    const ListedRecord record = listed ? ListedRecords[static_cast<std::size_t>(serial - 1)] : ListedRecord{};
    // The box shows a damaged file's overlong website cut; copies and the
    // browser take the whole text from chosenWebsite_.
    Edit1->setText(ShownText(record.website));
    chosenWebsite_ = record.website;
    SetSecretText(Edit2, record.login);
    SetSecretText(Edit3, record.password);
    ButtonWEBSITE->show();
    ButtonLOGIN->show();
    ButtonPASS->show();
}

void TFormQRDLmstr::ApplyArrowRule(int serial) {
    if (serial > 1 && serial < ListedCount) {
        BitBtn1->show();
        BitBtn2->show();
        SetMarks({Key::Up, Key::Down}, 'Y');
    } else if (serial == ListedCount) {
        BitBtn2->show();
        BitBtn1->hide();
        SetMarks({Key::Down}, 'Y');
        SetMarks({Key::Up}, 'N');
    }
    if (serial == 1) {
        BitBtn2->hide();
        BitBtn1->show();
        SetMarks({Key::Down}, 'N');
        SetMarks({Key::Up}, 'Y');
    }
}

void TFormQRDLmstr::StepToRecord(int serial) {
    SelectedSerial = serial;
    MaskEditSERIAL->setText(QString::number(serial));
    if (serial >= 1 && serial <= ListedCount) {
        ShowRecord(serial);
        ApplyArrowRule(serial);
    }
}

void TFormQRDLmstr::ButtonDATAClick() {
    PlaceControls(GroupBox2, {{"GroupBox3", S(200), S(400), S(561), S(105)}}, data_.storedScreen);
    ComputeCompactGeometry(400);
    GroupBox3->show();
    StatusBar1->Set(kChooseSerialText);
    SetMarks({Key::F2, Key::F3, Key::F4, Key::F5, Key::F8, Key::F9}, 'N');
    MaskEditSERIAL->setText("1");
    SelectedSerial = 1;
    ShowRecord(1);
    ButtonCOPYWEB->show();
    ApplyArrowRule(1);
    SetMarks({Key::F2, Key::F3, Key::F4, Key::F5}, 'Y');
    SetMarks({Key::F8, Key::F9}, 'N');
    ButtonNEXT->show();
    PutFocus(MaskEditSERIAL);  // the next step: choose a record; INTERNET is covered now
}

FieldExit TFormQRDLmstr::MaskEditSERIALExit() {
    const std::int32_t serial = LeadingInteger(MaskEditSERIAL->text().toStdString());
    SelectedSerial = serial;
    if (serial < 1 || serial > ListedCount) return FieldExit::StayInField();
    ShowRecord(serial);
    ButtonCOPYWEB->show();
    ApplyArrowRule(serial);
    SetMarks({Key::F2, Key::F3, Key::F4, Key::F5}, 'Y');
    SetMarks({Key::F8, Key::F9}, 'N');
    ButtonNEXT->show();
    return FieldExit::Go();
}

// The window shrinks to the panel alone, near where the panel was, so that it
// can stay beside the browser. The compact size is the whole window's, frame
// included; the panel then fills the client area, whatever frame the window
// manager adds (or none), so that no line of the list shows beside or below it.
void TFormQRDLmstr::EnterCompactMode() {
    compact_ = true;
    SetOuterGeometry(this, QRect(0, CompactGeometry.top, CompactGeometry.width, CompactGeometry.height));
    FitPanelToWindow();
}

void TFormQRDLmstr::FitPanelToWindow() {
    GroupBox2->move(0, 0);  // its caption strip would show above the panel
    GroupBox3->setGeometry(rect().intersected(GroupBox2->rect()));
}

void TFormQRDLmstr::LeaveCompactMode() {
    if (!compact_) return;
    compact_ = false;
    PlaceControlsFor(data_.storedScreen);
}

void TFormQRDLmstr::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (compact_) FitPanelToWindow();
}

bool TFormQRDLmstr::OpenChosenWebsite() {
    const QString failure = LaunchBrowser(context_.browser, chosenWebsite_);
    if (failure.isEmpty()) return true;
    context_.messages.ShowError(this, failure);
    return false;
}

void TFormQRDLmstr::ButtonWEBSITEClick() {
    CopySecretToClipboard(chosenWebsite_);
    EnterCompactMode();
    SetPanelCaption("Now calling IE");
    for (QWidget* shown : std::initializer_list<QWidget*>{Label3, ButtonTOTOP, Label5, ButtonNEXT}) shown->show();
    if (!OpenChosenWebsite()) return;
    SetPanelCaption(chosenWebsite_);
    SetMarks({Key::F2, Key::F3, Key::F4, Key::F5, Key::F8}, 'Y');
    SetMarks({Key::F9}, 'N');
}

void TFormQRDLmstr::ButtonCOPYWEBClick() {
    CopySecretToClipboard(chosenWebsite_);
    EnterCompactMode();
    ButtonTOTOP->show();
    ButtonNEXT->show();
    SetPanelCaption("Website copied to clipboard");
    CopySecretToClipboard(chosenWebsite_);
    SetMarks({Key::F2, Key::F3, Key::F4, Key::F5, Key::F8}, 'Y');
    SetMarks({Key::F9}, 'N');
}

// A login or password stays on the clipboard for a while only; the website
// stays until the next copy.
void TFormQRDLmstr::ButtonLOGINClick() {
    SetPanelCaption("Login copied to clipboard");
    CopySecretToClipboard(Edit2->text(), context_.secretCopyLifetime);
}

void TFormQRDLmstr::ButtonPASSClick() {
    SetPanelCaption("Pass copied to clipboard");
    CopySecretToClipboard(Edit3->text(), context_.secretCopyLifetime);
}

void TFormQRDLmstr::BitBtn1Click() {
    if (SelectedSerial > 0 && SelectedSerial < ListedCount) StepToRecord(SelectedSerial + 1);
}

void TFormQRDLmstr::BitBtn2Click() {
    if (SelectedSerial > 1) StepToRecord(SelectedSerial - 1);
}

void TFormQRDLmstr::ButtonNEXTClick() {
    SetPanelCaption(kPanelTitle);
    for (QWidget* hidden : std::initializer_list<QWidget*>{ButtonNEXT, BitBtn1, BitBtn2, ButtonWEBSITE, ButtonCOPYWEB,
                                                           ButtonLOGIN, ButtonPASS})
        hidden->hide();
    SetMarks({Key::F2, Key::F3, Key::F4, Key::F5, Key::F8, Key::F9}, 'N');
    StatusBar1->Set(kChooseSerialText);
    PutFocus(MaskEditSERIAL);
}

// Above every window that is not itself kept on top, without moving or
// activating it.
void TFormQRDLmstr::ButtonTOTOPClick() {
    show();
    raise();
    if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowStaysOnTopHint, true);
    ButtonTOTOP->hide();
    ButtonTOBOTTOM->show();
    SetMarks({Key::F8}, 'N');
    SetMarks({Key::F9}, 'Y');
}

void TFormQRDLmstr::ButtonTOBOTTOMClick() {
    show();
    raise();
    if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowStaysOnTopHint, false);
    lower();
    ButtonTOTOP->show();
    ButtonTOBOTTOM->hide();
    SetMarks({Key::F8}, 'Y');
    SetMarks({Key::F9}, 'N');
}

void TFormQRDLmstr::ButtonDATACLOSEClick() {
    PutEndOnClipboard();
    for (QWidget* hidden : std::initializer_list<QWidget*>{ButtonWEBSITE, ButtonLOGIN, ButtonPASS, ButtonCOPYWEB, BitBtn1,
                                                           BitBtn2, ButtonNEXT, ButtonTOTOP, ButtonTOBOTTOM})
        hidden->hide();
    SetMarks({Key::F2, Key::F3, Key::F4, Key::F5, Key::F8, Key::F9}, 'N');
    GroupBox3->hide();
    if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowStaysOnTopHint, false);
    data_.storedScreen = FillScreen(this);
    LeaveCompactMode();
    SetPanelCaption(kPanelTitle);
}

void TFormQRDLmstr::ButtonENDBClick() {
    PutEndOnClipboard();
    endProgram_();
}

// F2 and F3 differ a little from their buttons: they leave the marks F2 to F5
// alone, show no F8/F9 labels and arm both F8 and F9.
void TFormQRDLmstr::CopyWebsiteByKey(bool openBrowser) {
    CopySecretToClipboard(chosenWebsite_);
    EnterCompactMode();
    if (openBrowser) {
        SetPanelCaption("Now calling IE");
        ButtonTOTOP->show();
        ButtonNEXT->show();
        if (!OpenChosenWebsite()) return;
        SetPanelCaption(chosenWebsite_);
    } else {
        ButtonTOTOP->show();
        ButtonNEXT->show();
        SetPanelCaption("Website copied to clipboard");
        CopySecretToClipboard(chosenWebsite_);
    }
    SetMarks({Key::F8, Key::F9}, 'Y');
}

void TFormQRDLmstr::FormKeyDown(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F1:
            // Only while the serial field is on screen: the focus cannot go where the user cannot see.
            if (UserCanReach(MaskEditSERIAL)) ButtonNEXTClick();
            break;
        case Qt::Key_F2:
            if (Armed(Key::F2)) CopyWebsiteByKey(true);
            break;
        case Qt::Key_F3:
            if (Armed(Key::F3)) CopyWebsiteByKey(false);
            break;
        case Qt::Key_F4:
            if (Armed(Key::F4)) ButtonLOGINClick();
            break;
        case Qt::Key_F5:
            if (Armed(Key::F5)) ButtonPASSClick();
            break;
        case Qt::Key_F6:
            ButtonDATACLOSEClick();
            break;
        case Qt::Key_F7:
            ButtonENDBClick();
            break;
        case Qt::Key_F8:
            if (!Armed(Key::F8)) break;
            ButtonTOTOPClick();
            Panel2->show();
            break;
        case Qt::Key_F9:
            if (!Armed(Key::F9)) break;
            ButtonTOBOTTOMClick();
            Panel2->show();
            break;
        default:
            break;
    }
}

void TFormQRDLmstr::FormKeyUp(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up && Armed(Key::Up) && SelectedSerial < ListedCount) StepToRecord(SelectedSerial + 1);
    if (event->key() == Qt::Key_Down && Armed(Key::Down) && SelectedSerial > 1) StepToRecord(SelectedSerial - 1);
}

}  // namespace kvx
