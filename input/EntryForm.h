#pragma once

#include <QDialog>

#include "DesignLayout.h"
#include "FieldRules.h"
#include "NumkeyCipher.h"
#include "RecordFile.h"
#include "PPData1.h"
#include "ShellContext.h"
#include "RecordList.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kvx {

class FormBehaviour;
class StatusLine;

// What the input and the amend window have in common: the same controls under
// the same names, the same field rules, the raw view and the record list. Each
// window adds its own controls and handlers.
class EntryForm : public QDialog {
    Q_OBJECT

public:
    // What exec() returns when the window closed at its opening because it
    // could not read the record file; its box has said why.
    static constexpr int kClosedUnread = 2;

    // The placement alone, for a screen of the given size.
    void PlaceControlsFor(ScreenSize screen);

    // The user has stepped away: the list of deciphered records is hidden and
    // wiped, and so is what the boxes hold of the record file (a record looked
    // up, a record just stored) unless the user has changed it since; what the
    // user typed stays.
    void StepAway();

protected:
    EntryForm(PPData1& data, ShellContext& context, const DesignLayout& layout, QWidget* parent);
    // What the window's boxes held and what it captured from them is
    // overwritten before the window goes.
    ~EntryForm() override;

    // The window's opening; runs once, when it is first shown.
    virtual void FormActivate() = 0;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Fills the record line table and the raw view from the record file; on a
    // failure shows the error box (unless told to stay quiet, as after a box
    // that has just told the user what went wrong) and returns false.
    enum class OnReadError { ShowBox, StayQuiet };
    bool LoadRawView(OnReadError onError = OnReadError::ShowBox);
    // Lists every complete record of the line table, deciphered with the
    // confirmed Numkey; fills the lookup table too when one is given.
    void ListRecords(ListScroll scroll, std::vector<LookupEntry>* lookup = nullptr);
    bool ShowFileError(const struct FileError& error);
    // At the opening, after the box that says why the record file could not
    // be read: the window closes rather than offer a list it does not have
    // and a serial the file may hold already.
    void CloseUnread();

    // The captured login and password enciphered under the serial, and the
    // record's four lines; both stored texts are kept for the verification.
    RecordLines EncipherCaptured(int serial, StoredFields& stored);
    // Deciphers what was just stored, compares it with what was typed and
    // shows the result.
    Verification ShowVerification(int serial, const StoredFields& stored);
    // Empties the four boxes for the next record, keeping the Numkey value.
    void ClearBoxesForNext();
    // After a refused store or amendment: CONFIRM and RESET are back, with the
    // focus on CONFIRM, so the user can try again or correct the fields.
    void OfferConfirmAgain();

    void ButtonRESETClick();
    void ButtonENDClick();

    // The website, login and password boxes now hold what the record file holds.
    void NoteStoredRecord();
    // After the user stepped away, the boxes that held the record file's texts
    // are empty; kept are those the user had changed.
    virtual void RecordPutAway(const std::vector<QLineEdit*>& kept) = 0;

    PPData1& data_;
    ShellContext& context_;
    FormBehaviour* behaviour_ = nullptr;
    std::unique_ptr<FieldRules> rules_;

    QWidget* Panel1 = nullptr;
    QPushButton* ButtonEND = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    RecordListView* RichEdit1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* MaskEdit1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* MaskEdit2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* MaskEdit3 = nullptr;
    QPushButton* ButtonCONFIRM = nullptr;
    QPushButton* ButtonNEXT = nullptr;
    QPushButton* ButtonRESET = nullptr;
    QLabel* Label5 = nullptr;
    StatusLine* StatusBar1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* MaskEdit4 = nullptr;
    QPushButton* ButtonNUMCONFIRM = nullptr;
    QPlainTextEdit* Memo2 = nullptr;

private:
    void BuildControls();
    void NameControls();
    void FillRawView();
    // Changes only the lines that differ from those shown; false when the view
    // must be filled anew.
    bool UpdateRawView(const std::vector<std::string>& shown);

    const DesignLayout& layout_;
    bool opened_ = false;
};

}  // namespace kvx
