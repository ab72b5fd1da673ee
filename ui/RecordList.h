#pragma once

#include <QString>
#include <QTextCursor>

class QColor;
class QTextEdit;

namespace kvx {

// The record list as every window shows it: a header line, then three lines
// per record (website, login, password), each behind the record's three-digit
// serial, blue for odd serials and maroon for even ones. The whole list is one
// edit of the document, laid out once when Finish is called.
class RecordList {
public:
    explicit RecordList(QTextEdit* list);
    ~RecordList();

    // Empties the list and adds the header.
    void Start();
    void Add(int serial, const QString& website, const QString& login, const QString& password);
    // Ends the edit and brings the last line into view.
    void Finish();

    static QString Header() { return QStringLiteral("SERIAL/WEBSITE/LOGIN NAME/PASSWORD"); }

private:
    void AddLine(const QString& text, const QColor& colour);

    QTextEdit* list_;
    QTextCursor cursor_;
    bool editing_ = false;
    bool firstLine_ = true;
};

}  // namespace kvx
