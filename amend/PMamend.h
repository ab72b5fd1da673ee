#pragma once

#include <QDialog>

#include "PPData1.h"
#include "Platform.h"

namespace kvx {

// The amend window: rewrites one stored record in its place.
class TFormPPAMEND : public QDialog {
    Q_OBJECT

public:
    TFormPPAMEND(PPData1& data, ShellContext& context, QWidget* parent = nullptr);

    static QString Caption();

private:
    PPData1& data_;
    ShellContext& context_;
};

}  // namespace kvx
