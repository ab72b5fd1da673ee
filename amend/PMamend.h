#pragma once

#include "EntryForm.h"

namespace kvx {

// The amend window: finds a stored record by its number and rewrites it in
// its place, under its own serial, verified at once.
class TFormPPAMEND : public EntryForm {
    Q_OBJECT

public:
    TFormPPAMEND(PPData1& data, ShellContext& context, QWidget* parent = nullptr);
    // The deciphered lookup table goes with the window.
    ~TFormPPAMEND() override;

    static QString Caption();

protected:
    void FormActivate() override;
    void RecordPutAway(const std::vector<QLineEdit*>& kept) override;

private:
    void ButtonNUMCONFIRMClick();
    FieldExit MaskEditRECNUMExit();
    void ButtonCONFIRMClick();
    void ButtonNEXTClick();
    void RefusedToAmend(int serial, const struct FileError& error);
    void BuildLookupTable(ListScroll scroll);

    QLabel* Label6 = nullptr;
    QLineEdit* MaskEditRECNUM = nullptr;
    // The boxes the user had changed when the record was put away: a lookup
    // of the same record again leaves them as they are.
    std::vector<QLineEdit*> keptThroughAway_;
};

}  // namespace kvx
