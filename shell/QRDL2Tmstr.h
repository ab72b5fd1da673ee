#pragma once

#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <initializer_list>
#include <vector>

#include "FormBehaviour.h"

#include "PPData1.h"
#include "ShellContext.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace kvx {

class ClickableLabel;
class RecordListView;
class StatusLine;

// The main window: the menu, the NOTE page and the CHECK panel with its
// INTERNET panel.
class TFormQRDLmstr : public QWidget {
    Q_OBJECT

public:
    TFormQRDLmstr(PPData1& data, ShellContext& context, QWidget* parent = nullptr);
    ~TFormQRDLmstr() override;

    // Sizes the window to the screen, places its controls from their design
    // values, makes sure the data folder and the record file exist and sets the
    // menu's enabled states. Runs when the focus comes from another window of
    // the program: at start and when a modal window closes.
    // sayWhy: whether a record file that cannot be read gets its error box
    // (not when a window closing because of it has just shown one).
    void FormActivate(bool sayWhy = true);
    // The placement alone, for a screen of the given size.
    void PlaceControlsFor(ScreenSize screen);

    // The user has stepped away (the desktop locked, the machine about to
    // sleep, a screen saver started): what they would have done first, so that
    // no secret stays on screen, on the clipboard or in memory. The main window
    // is then as after EXIT; what the user is typing in an open input or amend
    // window stays.
    void StepAway();

    // What END does; the program ends at once by default.
    void SetEndAction(std::function<void()> end) { endProgram_ = std::move(end); }

    static QStringList NoteText();
    static QString Caption();

    // The keys of the INTERNET panel, each armed by its mark.
    enum class ShortcutKey { Up, Down, F2, F3, F4, F5, F8, F9 };
    // 'Y' arms the key, 'N' does not; 0 until an operation first sets it.
    char ShortcutMark(ShortcutKey key) const { return ShortcutFlags[static_cast<std::size_t>(key)]; }

    // One listed record, deciphered by SHOW.
    struct ListedRecord {
        QString website;
        QString login;
        QString password;
        int serial = 0;
        std::size_t fileLine = 0;  // of its website line, as an editor numbers it
    };
    const std::vector<ListedRecord>& Listed() const { return ListedRecords; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void BuildMenu();
    void BuildNotePage();
    void BuildCheckPanel();
    void BuildInternetPanel(QWidget* parent);
    void FillParents();
    void NameControls();
    bool SetMenuStatesFromFile(bool sayWhy = true);
    void SetMenuStates(bool holdsRecords);

    // CHECK panel.
    void ButtonCHECKClick();
    void MaskEdit4Enter();
    FieldExit MaskEdit4Exit();
    void ButtonCONFIRMClick();
    void ButtonCHECKEXITClick();
    void WipeListedRecords();
    void WipeChosenRecord();

    // INTERNET panel.
    void ButtonDATAClick();
    FieldExit MaskEditSERIALExit();
    void ButtonWEBSITEClick();
    void ButtonCOPYWEBClick();
    void ButtonLOGINClick();
    void ButtonPASSClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void ButtonNEXTClick();
    void ButtonTOTOPClick();
    void ButtonTOBOTTOMClick();
    void ButtonDATACLOSEClick();
    void CloseInternetPanel();
    bool HoldsChosenRecord() const;
    void ButtonENDBClick();
    void ConnectInternetPanel();
    void ShowRecord(int place);
    void ApplyArrowRule(int place);
    void StepToRecord(int place);
    // The places in the list of the records that carry the serial, in list order.
    std::vector<int> PlacesOfSerial(int serial) const;
    void SaySerialLookup(const QString& text);
    void EnterCompactMode();
    void FitPanelToWindow();
    void ReturnToFullScreen();
    bool InternetPanelOpen() const;
    void ComputeCompactGeometry(int panelTop);
    void SetPanelCaption(const QString& caption);
    void CopyChosenSecret(QLineEdit* box, const QString& caption);
    void EndSecretCaption();
    void SetMarks(std::initializer_list<ShortcutKey> keys, char mark);
    bool Armed(ShortcutKey key) const { return ShortcutMark(key) == 'Y'; }
    bool OpenChosenWebsite();
    void PutEndOnClipboard();

    // Keys, seen before the focused control sees them.
    void FormKeyDown(QKeyEvent* event);
    void FormKeyUp(QKeyEvent* event);
    void CopyWebsiteByKey(bool openBrowser);

    void ButtonINPUTClick();
    void ButtonAMENDClick();
    void ButtonENDClick();
    void Image1Click();
    void Label1Click();
    void ButtonCLOSEClick();

    PPData1& data_;
    ShellContext& context_;
    FormBehaviour* behaviour_ = nullptr;
    std::function<void()> endProgram_;
    bool activatedOnce_ = false;
    bool menuStatesRead_ = false;  // the record file was read once: its states hold through a failed read
    bool compact_ = false;  // the window shows the INTERNET panel alone

    // CHECK and INTERNET state; it lives for the whole run.
    std::vector<ListedRecord> ListedRecords;
    int ListedCount = 0;
    std::int32_t checkNumkey_ = 0;
    QString checkNumkeyText_;
    // The chosen record's place in ListedRecords, from 1; the arrows step by
    // it. The serial field shows the serial that record carries, which is the
    // same number unless the file was edited by hand.
    std::int32_t SelectedSerial = 0;
    bool serialNoteShown_ = false;  // the status line speaks of the last serial typed
    QString chosenWebsite_;
    // The panel's caption as set, and the one a login or password copy's
    // caption replaced; that caption lasts only as long as the copy.
    QString panelCaption_;
    QString captionBeforeSecret_;
    QPointer<QMimeData> secretCopy_;
    bool secretCaption_ = false;
    struct {
        int width = 0;
        int height = 0;
        int top = 0;
    } CompactGeometry;
    std::array<char, 8> ShortcutFlags{};

    // Menu.
    QWidget* Panel1 = nullptr;
    ClickableLabel* Image1 = nullptr;
    ClickableLabel* Label1 = nullptr;
    QPushButton* ButtonINPUT = nullptr;
    QPushButton* ButtonAMEND = nullptr;
    QPushButton* ButtonCHECK = nullptr;
    QPushButton* ButtonEND = nullptr;
    // NOTE page.
    QGroupBox* GroupBox1 = nullptr;
    QPushButton* ButtonCLOSE = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    // CHECK panel.
    QWidget* Panel2 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* MaskEdit4 = nullptr;
    QPushButton* ButtonCONFIRM = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QPushButton* ButtonDATA = nullptr;
    QPushButton* ButtonCHECKEXIT = nullptr;
    RecordListView* RichEdit1 = nullptr;
    StatusLine* StatusBar1 = nullptr;
    // INTERNET panel.
    QGroupBox* GroupBox3 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* MaskEditSERIAL = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPushButton* ButtonWEBSITE = nullptr;
    QPushButton* ButtonCOPYWEB = nullptr;
    QPushButton* ButtonLOGIN = nullptr;
    QPushButton* ButtonPASS = nullptr;
    QToolButton* BitBtn1 = nullptr;
    QToolButton* BitBtn2 = nullptr;
    QPushButton* ButtonNEXT = nullptr;
    QPushButton* ButtonTOTOP = nullptr;
    QPushButton* ButtonTOBOTTOM = nullptr;
    QPushButton* ButtonDATACLOSE = nullptr;
    QPushButton* ButtonENDB = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label5 = nullptr;
};

}  // namespace kvx
