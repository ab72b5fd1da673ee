/*
 * Fills a text edit by writing coloured lines through a cursor on its document. Start empties the
 * document and writes the header, and Add appends below whatever is there. Neither of them
 * scrolls, so bringing the newest record into view takes a separate call to ScrollToEnd.
 */
#include "RecordList.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

#include "Look.h"
#include "RecordFile.h"

namespace kvx {

RecordList::RecordList(QTextEdit* list) : list_(list) {}

void RecordList::Start() {
    list_->clear();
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
    // This cursor is separate from the one the user moves, so the line goes to the end wherever
    // the user has clicked or selected.
    QTextCursor cursor(list_->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(colour);
    // The first line goes into the empty block a cleared document starts with.
    const bool empty = list_->document()->isEmpty();
    if (!empty) cursor.insertBlock(QTextBlockFormat(), format);
    cursor.setCharFormat(format);
    cursor.insertText(text, format);
}

void RecordList::ScrollToEnd() {
    QScrollBar* bar = list_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

}  // namespace kvx
