#include "PMinput.h"

#include "Look.h"

namespace kvx {

TFormPMINPUT::TFormPMINPUT(PPData1& data, ShellContext& context, QWidget* parent)
    : QDialog(parent), data_(data), context_(context) {
    setObjectName("FormPMINPUT");
    setWindowTitle(Caption());
    ApplyDesignFont(this);
    resize(800, 567);
}

QString TFormPMINPUT::Caption() {
    return QStringLiteral("KORVANE RIRUZ VERSION 2.0         INPUT DATA WITH INDIVIDUAL NUMKEY");
}

}  // namespace kvx
