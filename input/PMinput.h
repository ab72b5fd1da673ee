#pragma once

#include <QDialog>

#include "PPData1.h"
#include "Platform.h"

namespace kvx {

// The input window: appends new records, each verified at once.
class TFormPMINPUT : public QDialog {
    Q_OBJECT

public:
    TFormPMINPUT(PPData1& data, ShellContext& context, QWidget* parent = nullptr);

    static QString Caption();

private:
    PPData1& data_;
    ShellContext& context_;
};

}  // namespace kvx
