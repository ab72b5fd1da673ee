#pragma once

#include <QListView>
#include <QString>
#include <QStringList>

#include <array>
#include <string_view>

namespace kvx {

class RecordListModel;

// Where a list that has been filled anew shows its lines.
enum class ListScroll {
    Top,   // its first line, for a list read from the top
    End,   // its last line
    Keep,  // where the user left it, while the list keeps its length
};

// The record list as every window shows it: a header line, then three lines
// per record (website, login, password), each behind the record's three-digit
// serial, blue for odd serials and maroon for even ones.
//
// A view of lines, not a text document: no text can be selected and nothing
// can be copied out of it, so no listed secret reaches the primary selection
// or the clipboard by way of the list. It draws only the lines in view, and
// each line is cut to what a screen can show, so what it costs never depends
// on how long a stored line is. It takes the focus on a click, never by Tab.
// The texts it held are overwritten when it is cleared, filled anew or
// destroyed.
class RecordListView : public QListView {
    Q_OBJECT

public:
    explicit RecordListView(QWidget* parent = nullptr);
    ~RecordListView() override;

    // Filling: Start begins a new list with the header, Add appends one
    // record's three lines, and Finish puts the new list on screen in one step,
    // in place of the old one.
    void Start();
    // The texts as the record file holds them (Windows-1252).
    void Add(int serial, std::string_view website, std::string_view login, std::string_view password);
    void Add(int serial, const QString& website, const QString& login, const QString& password);
    void Finish(ListScroll scroll);
    // Empties the list.
    void Clear();

    // What the list shows, line by line, and the colour each line is drawn in.
    int LineCount() const;
    QString LineText(int line) const;
    QColor LineColour(int line) const;
    QStringList Lines() const;

    static QString Header() { return QStringLiteral("SERIAL/WEBSITE/LOGIN NAME/PASSWORD"); }

    // The width the widest line needs in the view's font; the view sizes its
    // lines from it without laying out each of them.
    int WidestLineWidth() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:

    RecordListModel* model_;
    mutable int widestLine_ = -1;  // -1 until measured for the lines and font shown
    mutable std::array<qreal, 256> latin1Widths_{};
    mutable bool latin1Measured_ = false;
};

}  // namespace kvx
