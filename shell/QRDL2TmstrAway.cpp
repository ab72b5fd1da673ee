// The main window when the user steps away from the desk.
#include <QGroupBox>
#include <QLineEdit>

#include "Clipboard.h"
#include "EntryForm.h"
#include "FormBehaviour.h"
#include "QRDL2Tmstr.h"

namespace kvx {

// A record stays chosen after EXIT, its keys still acting from the menu,
// until CLOSE.
bool TFormQRDLmstr::HoldsChosenRecord() const { return !GroupBox3->isHidden() || !Edit3->text().isEmpty(); }

// CLOSE and EXIT as the user would press them, in that order, except that the
// clipboard keeps a newer copy made in another program: only a copy of this
// program's gives way to "end". The DECRYPT box and the lists of an open
// input or amend window go too, which are children of this window.
void TFormQRDLmstr::StepAway() {
    behaviour_->Guarded([this] {
        if (HoldsChosenRecord()) {
            CloseInternetPanel();
            WipeChosenRecord();
        }
        if (!Panel2->isHidden()) ButtonCHECKEXITClick();
        EndOwnClipboardCopy();
        context_.messages.CloseSecrets();
        for (EntryForm* form : findChildren<EntryForm*>()) form->StepAway();
    });
}

}  // namespace kvx
