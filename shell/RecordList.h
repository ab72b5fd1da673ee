#pragma once

#include <QString>

class QColor;
class QTextEdit;

namespace kvx {

// The record list as every window shows it: a header line, then three lines
// per record (website, login, password), each behind the record's three-digit
// serial, blue for odd serials and maroon for even ones.
class RecordList {
public:
    explicit RecordList(QTextEdit* list);

    // Empties the list and adds the header.
    void Start();
    void Add(int serial, const QString& website, const QString& login, const QString& password);
    // Brings the last line into view.
    void ScrollToEnd();

    static QString Header() { return QStringLiteral("SERIAL/WEBSITE/LOGIN NAME/PASSWORD"); }

private:
    void AddLine(const QString& text, const QColor& colour);

    QTextEdit* list_;
};

}  // namespace kvx
