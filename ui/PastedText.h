#pragma once

#include <QString>
#include <QValidator>

#include <functional>

class QLineEdit;

namespace kvx {

// A one-line field cannot hold a line break or a tab, and leaving them out
// would glue the words on either side together ("line2<TAB>x" would become
// "line2x"). Each run of line breaks and tabs between words becomes one
// blank instead; at either end of the text a run goes (a password copied
// with the line break after it must not end in a blank the field refuses).
// Typing never brings them (Enter and Tab move the focus); pasting and
// dropping do. The cursor, when given, moves with the text before it.
QString BlankLineBreaks(const QString& text, int* cursor = nullptr);

// The rule above for whatever reaches a field; `then` may change the text
// further and returns whether it did. A plain validator that never refuses.
//
// The field's length limit (its maximum length when the validator is made)
// is kept here, after the cleaning: a field cuts what arrives to its free
// room before any validator sees it, so a pasted text with line breaks or
// unfit characters would lose characters that fit once those are gone. The
// field itself takes any length; what does not fit is cut from the end of
// what was just typed or pasted.
class LineBreakValidator : public QValidator {
public:
    using Then = std::function<bool(QString& text, int& cursor)>;
    explicit LineBreakValidator(QLineEdit* edit, Then then = {});
    State validate(QString& input, int& position) const override;
    int Limit() const { return limit_; }

private:
    void CutToLimit(QString& input, int& position) const;

    Then then_;
    int limit_;
};

// Installs the rule on a field that takes no other validator.
void BlankLineBreaksInField(QLineEdit* edit);

}  // namespace kvx
