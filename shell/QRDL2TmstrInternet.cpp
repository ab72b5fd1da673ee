// The INTERNET panel of the main window and its keys.
#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

#include "Clipboard.h"
#include "DesignLayout.h"
#include "FormBehaviour.h"
#include "QRDL2Tmstr.h"
#include "RecordFile.h"
#include "SecretBox.h"
#include "Text1252.h"
#include "Widgets.h"
#include "getSCALE.h"

namespace kvx {
namespace {

constexpr auto kPanelTitle = "Input serial and click for copying to clipboard";
constexpr auto kChooseSerialText = "Please input the serial number without the heading zeros";

// A button that hides itself under the user's hands hands the focus to the
// one shown in its place; left to itself, the focus would jump down the tab
// order to a button the next Enter or Space presses unawares.
void HideHandingFocusTo(QWidget* hidden, QWidget* successor) {
    successor->show();
    if (hidden->hasFocus()) PutFocus(successor);
    hidden->hide();
}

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
    secretCaption_ = false;  // a newer caption no longer speaks of a copy
    panelCaption_ = caption;
    GroupBox3->setTitle(ShownText(caption));  // the caption may be a website of any length
    GroupBox3->repaint();
}

// The caption names the copy while the clipboard holds it; when "end" or
// anything else replaces it, the caption from before comes back.
void TFormQRDLmstr::CopyChosenSecret(QLineEdit* box, const QString& caption) {
    const QString before = secretCaption_ ? captionBeforeSecret_ : panelCaption_;
    SetPanelCaption(caption);
    secretCopy_ = CopySecretToClipboard(box->text(), context_.secretCopyLifetime);
    captionBeforeSecret_ = before;
    secretCaption_ = true;
}

void TFormQRDLmstr::EndSecretCaption() {
    if (!secretCaption_) return;
    if (secretCopy_ && QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard) == secretCopy_) return;
    const QString before = captionBeforeSecret_;
    SetPanelCaption(before);
}

void TFormQRDLmstr::PutEndOnClipboard() {
    SetSecretText(Edit2, "end");
    CopySecretToClipboard(Edit2->text());
}

// Shows the record at place n of the list; n counts from 1. Places beyond the
// list show empty texts, never another run's records.
void TFormQRDLmstr::ShowRecord(int place) {
    const bool listed = place >= 1 && static_cast<std::size_t>(place) <= ListedRecords.size();
    const ListedRecord record = listed ? ListedRecords[static_cast<std::size_t>(place - 1)] : ListedRecord{};
    // The box shows a damaged file's overlong website cut; copies and the
    // browser take the whole text from chosenWebsite_.
    Edit1->setText(ShownText(record.website));
    Edit1->setCursorPosition(0);  // a long website shows its scheme and host, not its end
    chosenWebsite_ = record.website;
    SetSecretText(Edit2, record.login);
    SetSecretText(Edit3, record.password);
    ButtonWEBSITE->show();
    ButtonLOGIN->show();
    ButtonPASS->show();
}

// By place in the list: the arrows step in list order.
void TFormQRDLmstr::ApplyArrowRule(int place) {
    if (place > 1 && place < ListedCount) {
        BitBtn1->show();
        BitBtn2->show();
        SetMarks({Key::Up, Key::Down}, 'Y');
    } else if (place == ListedCount) {
        HideHandingFocusTo(BitBtn1, BitBtn2);
        SetMarks({Key::Down}, 'Y');
        SetMarks({Key::Up}, 'N');
    }
    if (place == 1) {
        HideHandingFocusTo(BitBtn2, BitBtn1);
        SetMarks({Key::Down}, 'N');
        SetMarks({Key::Up}, 'Y');
    }
}

// The field shows the serial the record carries.
void TFormQRDLmstr::StepToRecord(int place) {
    SelectedSerial = place;
    if (place >= 1 && place <= ListedCount) {
        MaskEditSERIAL->setText(QString::number(ListedRecords[static_cast<std::size_t>(place - 1)].serial));
        ShowRecord(place);
        ApplyArrowRule(place);
    } else {
        MaskEditSERIAL->setText(QString::number(place));
    }
}

std::vector<int> TFormQRDLmstr::PlacesOfSerial(int serial) const {
    std::vector<int> places;
    for (int place = 1; place <= ListedCount; ++place)
        if (ListedRecords[static_cast<std::size_t>(place - 1)].serial == serial) places.push_back(place);
    return places;
}

// What only a hand-edited file gives cause to say: a serial that no listed
// record carries though the list runs past it, or one that several carry.
void TFormQRDLmstr::SaySerialLookup(const QString& text) {
    serialNoteShown_ = !text.isEmpty();
    StatusBar1->Set(serialNoteShown_ ? text : QString(kChooseSerialText));
}

void TFormQRDLmstr::ButtonDATAClick() {
    PlaceControls(GroupBox2, {{"GroupBox3", S(200), S(400), S(561), S(105)}}, data_.storedScreen);
    ComputeCompactGeometry(400);
    GroupBox3->show();
    StatusBar1->Set(kChooseSerialText);
    SetMarks({Key::F2, Key::F3, Key::F4, Key::F5, Key::F8, Key::F9}, 'N');
    SelectedSerial = 1;
    MaskEditSERIAL->setText(QString::number(ListedRecords.empty() ? 1 : ListedRecords.front().serial));
    ShowRecord(1);
    ButtonCOPYWEB->show();
    ApplyArrowRule(1);
    SetMarks({Key::F2, Key::F3, Key::F4, Key::F5}, 'Y');
    SetMarks({Key::F8, Key::F9}, 'N');
    ButtonNEXT->show();
    PutFocus(MaskEditSERIAL);  // the next step: choose a record; INTERNET is covered now
}

// Finds the listed record that carries the typed serial, as AMEND does; in a
// file the program wrote that is the record at the same place in the list.
FieldExit TFormQRDLmstr::MaskEditSERIALExit() {
    const std::int32_t serial = LeadingInteger(MaskEditSERIAL->text().toStdString());
    const std::vector<int> places = PlacesOfSerial(serial);
    if (places.empty()) {
        const bool inRange = std::any_of(ListedRecords.begin(), ListedRecords.end(),
                                         [serial](const ListedRecord& record) { return record.serial > serial; });
        if (serial >= 1 && inRange)
            SaySerialLookup(QString("No listed record has serial %1").arg(QString::fromStdString(FormatSerial(serial))));
        return FieldExit::StayInField();
    }
    const int place = places.front();
    SelectedSerial = place;
    if (places.size() > 1) {
        QStringList lines;
        for (int other : places) lines << QString::number(ListedRecords[static_cast<std::size_t>(other - 1)].fileLine);
        const QString last = lines.takeLast();
        SaySerialLookup(QString("%1 records carry serial %2, at lines %3 and %4; shown is the one at line %5")
                            .arg(places.size())
                            .arg(QString::fromStdString(FormatSerial(serial)), lines.join(", "), last, lines.front()));
    } else if (serialNoteShown_) {
        SaySerialLookup({});
    }
    ShowRecord(place);
    ButtonCOPYWEB->show();
    ApplyArrowRule(place);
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
    if (!InternetPanelOpen()) return;  // a window shrunk to a hidden panel would show a corner of the menu
    compact_ = true;
    SetOuterGeometry(this, QRect(0, CompactGeometry.top, CompactGeometry.width, CompactGeometry.height));
    FitPanelToWindow();
}

void TFormQRDLmstr::FitPanelToWindow() {
    GroupBox2->move(0, 0);  // its caption strip would show above the panel
    GroupBox3->setGeometry(rect().intersected(GroupBox2->rect()));
}

// The whole screen again, and every control in its design place.
void TFormQRDLmstr::ReturnToFullScreen() {
    data_.storedScreen = FillScreen(this);
    if (!compact_) return;
    compact_ = false;
    PlaceControlsFor(data_.storedScreen);
}

bool TFormQRDLmstr::InternetPanelOpen() const { return Panel2->isVisible() && GroupBox3->isVisible(); }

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
void TFormQRDLmstr::ButtonLOGINClick() { CopyChosenSecret(Edit2, "Login copied to clipboard"); }

void TFormQRDLmstr::ButtonPASSClick() { CopyChosenSecret(Edit3, "Pass copied to clipboard"); }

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
    WipeChosenRecord();  // LOGIN and PASS are gone, and F4 and F5 disarmed
    // F1 acts also where the field is not on screen (the panel closed, the
    // CHECK panel left): the keys are disarmed all the same, and the focus stays.
    if (UserCanReach(MaskEditSERIAL)) PutFocus(MaskEditSERIAL);
}

// Above every window that is not itself kept on top, without moving or
// activating it.
void TFormQRDLmstr::ButtonTOTOPClick() {
    show();
    raise();
    if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowStaysOnTopHint, true);
    HideHandingFocusTo(ButtonTOTOP, ButtonTOBOTTOM);
    SetMarks({Key::F8}, 'N');
    SetMarks({Key::F9}, 'Y');
}

void TFormQRDLmstr::ButtonTOBOTTOMClick() {
    show();
    raise();
    if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowStaysOnTopHint, false);
    lower();
    HideHandingFocusTo(ButtonTOBOTTOM, ButtonTOTOP);
    SetMarks({Key::F8}, 'Y');
    SetMarks({Key::F9}, 'N');
}

void TFormQRDLmstr::ButtonDATACLOSEClick() {
    WipeChosenRecord();  // its keys are disarmed, and the next INTERNET shows record 1
    PutEndOnClipboard();
    CloseInternetPanel();
}

void TFormQRDLmstr::CloseInternetPanel() {
    for (QWidget* hidden : std::initializer_list<QWidget*>{ButtonWEBSITE, ButtonLOGIN, ButtonPASS, ButtonCOPYWEB, BitBtn1,
                                                           BitBtn2, ButtonNEXT, ButtonTOTOP, ButtonTOBOTTOM})
        hidden->hide();
    SetMarks({Key::F2, Key::F3, Key::F4, Key::F5, Key::F8, Key::F9}, 'N');
    GroupBox3->hide();
    if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowStaysOnTopHint, false);
    ReturnToFullScreen();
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
            ButtonNEXTClick();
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
