#include "PastedText.h"

#include <QLineEdit>

#include <algorithm>

namespace kvx {
namespace {

bool BreaksLine(QChar ch) {
    switch (ch.unicode()) {
        case u'\t':
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case 0x0085:  // next line
        case 0x2028:  // line separator
        case 0x2029:  // paragraph separator
            return true;
        default:
            return false;
    }
}

}  // namespace

QString BlankLineBreaks(const QString& text, int* cursor) {
    if (std::none_of(text.begin(), text.end(), BreaksLine)) return text;
    const qsizetype size = text.size();
    const qsizetype at = cursor ? *cursor : -1;
    QString blanked;
    blanked.reserve(size);
    for (qsizetype i = 0; i < size;) {
        if (i == at) *cursor = static_cast<int>(blanked.size());
        if (!BreaksLine(text[i])) {
            blanked += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < size && BreaksLine(text[end])) ++end;
        if (i > 0 && end < size) blanked += u' ';
        if (at > i && at < end) *cursor = static_cast<int>(blanked.size());
        i = end;
    }
    if (at >= size) *cursor = static_cast<int>(blanked.size());
    return blanked;
}

namespace {

// QLineEdit's own ceiling: the field takes what arrives whole.
constexpr int kWholeArrival = 32767;

}  // namespace

LineBreakValidator::LineBreakValidator(QLineEdit* edit, Then then)
    : QValidator(edit), then_(std::move(then)), limit_(edit->maxLength()) {
    edit->setMaxLength(kWholeArrival);
}

QValidator::State LineBreakValidator::validate(QString& input, int& position) const {
    int cursor = position;  // stays behind what was pasted: what is left before it
    const QString blanked = BlankLineBreaks(input, &cursor);
    if (blanked != input) {
        input = blanked;
        position = cursor;
    }
    if (then_) then_(input, position);
    CutToLimit(input, position);
    return Acceptable;
}

// The text held before fitted; what was typed or pasted ends at the cursor,
// and its end is what no longer fits.
void LineBreakValidator::CutToLimit(QString& input, int& position) const {
    const qsizetype excess = input.size() - limit_;
    if (excess <= 0) return;
    const qsizetype end = std::clamp<qsizetype>(position, 0, input.size());
    const qsizetype from = std::max<qsizetype>(0, end - excess);
    input.remove(from, end - from);
    position = static_cast<int>(from);
    if (input.size() > limit_) input.truncate(limit_);  // a text set whole, cursor anywhere
    position = std::min(position, static_cast<int>(input.size()));
}

void BlankLineBreaksInField(QLineEdit* edit) { edit->setValidator(new LineBreakValidator(edit)); }

}  // namespace kvx
