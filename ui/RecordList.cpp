#include "RecordList.h"

#include <QAbstractListModel>
#include <QBrush>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Look.h"
#include "RecordFile.h"
#include "Text1252.h"

namespace kvx {
namespace {

enum class Tone : unsigned char { Header, Odd, Even };

struct ListLine {
    QString text;
    Tone tone = Tone::Header;
};

QString SerialLead(int serial) {
    return QString::fromStdString(FormatSerial(serial)) + ' ';
}

Tone ToneOf(int serial) {
    return serial % 2 != 0 ? Tone::Odd : Tone::Even;
}

// In one buffer of its exact size, so that no larger copy of a secret is left
// behind by growing it.
QString Joined(const QString& lead, const QString& text) {
    QString line;
    line.reserve(lead.size() + text.size());
    line += lead;
    line += text;
    return line;
}

// A line's buffer is overwritten even while others share it: they are the
// caches of what was drawn (the style keeps the last line it painted), and
// they show this very line, which is going.
void WipeLines(std::vector<ListLine>& lines) {
    for (ListLine& line : lines) {
        WipeSharedText(line.text);
        line.text = QString();
    }
    lines.clear();
    lines.shrink_to_fit();
}

// Every line has the height of one text line and the width of the widest, so
// the view places thousands of lines without measuring each one.
class UniformLineDelegate : public QStyledItemDelegate {
public:
    explicit UniformLineDelegate(RecordListView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const QStyle* style = view_->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, view_) + 1;
        return {view_->WidestLineWidth() + 2 * margin, option.fontMetrics.height() + 2};
    }

private:
    RecordListView* view_;
};

}  // namespace

// The lines on show, and the lines of the list being filled, which replace
// them in one step.
class RecordListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    ~RecordListModel() override {
        WipeLines(shown_);
        WipeLines(filling_);
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(shown_.size());
    }
    Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount({})) return {};
        const ListLine& line = shown_[static_cast<std::size_t>(index.row())];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return line.text;
            case Qt::ForegroundRole:
                // The header keeps the view's own text colour.
                if (line.tone == Tone::Header) return {};
                return QBrush(line.tone == Tone::Odd ? kBlue : kMaroon);
            default:
                return {};
        }
    }

    const std::vector<ListLine>& Shown() const { return shown_; }

    void StartFilling() { WipeLines(filling_); }
    void AddLine(QString text, Tone tone) { filling_.push_back({std::move(text), tone}); }

    // The filled list goes on show. A list of the same length changes in
    // place, so the view keeps its place in it.
    void ShowFilled() {
        if (filling_.size() == shown_.size() && !shown_.empty()) {
            std::swap(shown_, filling_);
            WipeLines(filling_);
            emit dataChanged(index(0), index(rowCount({}) - 1));
            return;
        }
        beginResetModel();
        std::swap(shown_, filling_);
        WipeLines(filling_);
        endResetModel();
    }

    void Clear() {
        WipeLines(filling_);
        if (shown_.empty()) return;
        beginResetModel();
        WipeLines(shown_);
        endResetModel();
    }

private:
    std::vector<ListLine> shown_;
    std::vector<ListLine> filling_;
};

namespace {

// One record's three lines, each cut to what a view shows. The cut copy is
// wiped once the line holds its own; the caller's texts stay as they are.
template <typename Text>
void AddRecordLines(RecordListModel& model, int serial, std::initializer_list<Text> fields) {
    const QString lead = SerialLead(serial);
    const Tone tone = ToneOf(serial);
    for (const Text& field : fields) {
        QString shown = ShownText(field);
        model.AddLine(Joined(lead, shown), tone);
        WipeText(shown);
    }
}

}  // namespace

RecordListView::RecordListView(QWidget* parent) : QListView(parent), model_(new RecordListModel(this)) {
    setModel(model_);
    setItemDelegate(new UniformLineDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Opaque, so that the raw view it covers is not painted beneath it.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // The user may click into the list to scroll it by keys; Tab passes it by.
    setFocusPolicy(Qt::ClickFocus);
}

// The model, a child, wipes its texts when it goes.
RecordListView::~RecordListView() = default;

void RecordListView::Start() {
    model_->StartFilling();
    model_->AddLine(Header(), Tone::Header);
}

void RecordListView::Add(int serial, std::string_view website, std::string_view login, std::string_view password) {
    AddRecordLines<std::string_view>(*model_, serial, {website, login, password});
}

void RecordListView::Add(int serial, const QString& website, const QString& login, const QString& password) {
    AddRecordLines<QString>(*model_, serial, {website, login, password});
}

void RecordListView::Finish(ListScroll scroll) {
    const int left = horizontalScrollBar()->value();
    const int top = verticalScrollBar()->value();
    model_->ShowFilled();
    widestLine_ = -1;
    scheduleDelayedItemsLayout();
    switch (scroll) {
        case ListScroll::Top:
            horizontalScrollBar()->setValue(0);
            verticalScrollBar()->setValue(0);
            break;
        case ListScroll::End:
            horizontalScrollBar()->setValue(0);
            scrollToBottom();  // lays the list out first, so the end is known
            break;
        case ListScroll::Keep:
            executeDelayedItemsLayout();
            horizontalScrollBar()->setValue(left);
            verticalScrollBar()->setValue(top);
            break;
    }
}

void RecordListView::Clear() {
    model_->Clear();
    widestLine_ = -1;
}

int RecordListView::LineCount() const {
    return static_cast<int>(model_->Shown().size());
}

// Copies of their own, which the list's wiping never touches.
QString RecordListView::LineText(int line) const {
    const QString text = model_->data(model_->index(line), Qt::DisplayRole).toString();
    return QString(text.constData(), text.size());
}

QColor RecordListView::LineColour(int line) const {
    const QVariant colour = model_->data(model_->index(line), Qt::ForegroundRole);
    return colour.isValid() ? colour.value<QBrush>().color() : palette().color(QPalette::Text);
}

QStringList RecordListView::Lines() const {
    QStringList lines;
    lines.reserve(LineCount());
    for (const ListLine& line : model_->Shown()) lines << QString(line.text.constData(), line.text.size());
    return lines;
}

// The sum of the characters' advances: close to the laid-out width (kerning
// aside) at a small fraction of its cost, for lines that are cut anyway.
int RecordListView::WidestLineWidth() const {
    if (widestLine_ >= 0) return widestLine_;
    const QFontMetricsF metrics(font());
    if (!latin1Measured_) {
        for (std::size_t code = 0; code < latin1Widths_.size(); ++code)
            latin1Widths_[code] = metrics.horizontalAdvance(QChar(static_cast<char16_t>(code)));
        latin1Measured_ = true;
    }
    qreal widest = 0;
    for (const ListLine& line : model_->Shown()) {
        qreal width = 0;
        for (QChar character : line.text)
            width += character.unicode() < latin1Widths_.size() ? latin1Widths_[character.unicode()]
                                                                : metrics.horizontalAdvance(character);
        widest = std::max(widest, width);
    }
    // A little room for kerning and the last glyph's overhang.
    widestLine_ = static_cast<int>(std::ceil(widest)) + fontMetrics().averageCharWidth();
    return widestLine_;
}

// The list gives nothing away: the item view's own copy of the current line
// would put a password on the clipboard, past the program's guarded copies.
void RecordListView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        event->ignore();
        return;
    }
    QListView::keyPressEvent(event);
}

void RecordListView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        latin1Measured_ = false;
        widestLine_ = -1;
        scheduleDelayedItemsLayout();
    }
    QListView::changeEvent(event);
}

}  // namespace kvx
