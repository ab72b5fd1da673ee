#include "RecordList.h"

#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextEdit>

#include "Look.h"
#include "RecordFile.h"

namespace kvx {

RecordList::RecordList(QTextEdit* list) : list_(list) {}

RecordList::~RecordList() {
    if (editing_) cursor_.endEditBlock();
}

void RecordList::Start() {
    list_->clear();
    cursor_ = QTextCursor(list_->document());
    cursor_.beginEditBlock();
    editing_ = true;
    firstLine_ = true;
    AddLine(Header(), list_->palette().color(QPalette::Text));
}

void RecordList::Add(int serial, const QString& website, const QString& login, const QString& password) {
    const QColor colour = serial % 2 != 0 ? kBlue : kMaroon;
    const QString serialText = QString::fromStdString(FormatSerial(serial)) + ' ';
    AddLine(serialText + website, colour);
    AddLine(serialText + login, colour);
    AddLine(serialText + password, colour);
}

void RecordList::AddLine(const QString& text, const QColor& colour) {
    QTextCharFormat format;
    format.setForeground(colour);
    // A cleared document already holds the empty block the first line goes into.
    if (!firstLine_) cursor_.insertBlock(QTextBlockFormat(), format);
    firstLine_ = false;
    cursor_.setCharFormat(format);
    cursor_.insertText(text, format);
}

void RecordList::Finish() {
    if (editing_) cursor_.endEditBlock();
    editing_ = false;
    QScrollBar* bar = list_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

}  // namespace kvx
