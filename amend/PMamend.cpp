#include "PMamend.h"

#include "Look.h"

namespace kvx {

TFormPPAMEND::TFormPPAMEND(PPData1& data, ShellContext& context, QWidget* parent)
    : QDialog(parent), data_(data), context_(context) {
    setObjectName("FormPPAMEND");
    setWindowTitle(Caption());
    ApplyDesignFont(this);
    resize(800, 567);
}

QString TFormPPAMEND::Caption() { return QStringLiteral("KORVANE RIRUZ VERSION 2.0        AMEND DATA WITH NUMKEY"); }

}  // namespace kvx
