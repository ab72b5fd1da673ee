#pragma once

#include <QString>
#include <QValidator>

#include <functional>

class QLineEdit;

namespace kvx {

// A one-line field cannot hold a line break or a tab, and leaving them out
// would glue the words on either side together ("line2<TAB>x" would become
// "line2x"). Each run of line breaks and tabs becomes one blank instead.
// Typing never brings them (Enter and Tab move the focus); pasting and
// dropping do.
QString BlankLineBreaks(const QString& text);

// The rule above for whatever reaches a field; `then` may change the text
// further and returns whether it did. A plain validator that never refuses.
class LineBreakValidator : public QValidator {
public:
    using Then = std::function<bool(QString& text, int& cursor)>;
    explicit LineBreakValidator(QLineEdit* edit, Then then = {});
    State validate(QString& input, int& position) const override;

private:
    Then then_;
};

// Installs the rule on a field that takes no other validator.
void BlankLineBreaksInField(QLineEdit* edit);

}  // namespace kvx
