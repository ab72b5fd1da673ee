#include "SecretBox.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>

#include <vector>

#include "Text1252.h"

namespace kvx {
namespace {

bool OnHeap(const QString& text) { return text.data_ptr().constAllocatedCapacity() > 0; }

// Where a text's buffer begins, whatever part of it the text uses.
const char16_t* BufferStart(const QString& text) {
    return text.data_ptr().data() - text.data_ptr().freeSpaceAtBegin();
}

bool SameBuffer(const QString& one, const QString& other) { return BufferStart(one) == BufferStart(other); }

// Holds a reference to the box's current text and drawn copy at all times, so
// that neither buffer is ever freed by Qt: when the box moves on to new ones,
// the old ones are left to the guard, which zeroes them once it is their only
// holder. A buffer someone else still shares is kept until that holder lets it
// go, and zeroed at the box's next change or wipe.
class SecretBoxGuard : public QObject {
public:
    explicit SecretBoxGuard(QLineEdit* box) : QObject(box), box_(box) {
        setObjectName("SecretBoxGuard");
        TakeCurrent();
        // A change's own locals may still share the old text while the signal
        // runs; once it is over they are gone.
        connect(box, &QLineEdit::textChanged, this, [this] {
            TakeCurrent();
            if (!retired_.empty()) QMetaObject::invokeMethod(this, [this] { TakeCurrent(); }, Qt::QueuedConnection);
        });
        box->installEventFilter(this);
    }

    // The box's own buffers are gone by now (its line control is deleted
    // first); what is left here is zeroed where nobody else shares it.
    ~SecretBoxGuard() override {
        Retire(text_);
        Retire(shown_);
        WipeRetired();
    }

    void Set(const QString& text) {
        box_->setText(QString(text.constData(), text.size()));
        TakeCurrent();
    }

    void WipeAndEmpty() {
        // Set, not cleared: a clear is undone by Ctrl+Z, and its undo history
        // would hold the text; setting a text forgets the history. The change
        // hands the guard the old buffers to zero.
        box_->setText(QString());
        TakeCurrent();
        WipeRetired();
    }

protected:
    // A change Qt makes without telling (an input it took and undid, a new
    // font) leaves the box on buffers the guard has not seen; they are taken
    // up before the next event can replace them.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == box_ && event->type() != QEvent::ChildRemoved) TakeCurrent();
        return false;
    }

private:
    void TakeCurrent() {
        QString text = box_->text();
        QString shown = box_->displayText();
        if (!SameBuffer(text, text_)) Retire(text_);
        if (!SameBuffer(shown, shown_)) Retire(shown_);
        text_ = std::move(text);
        shown_ = std::move(shown);
        WipeRetired();
    }

    void Retire(QString& held) {
        if (OnHeap(held)) retired_.push_back(std::move(held));
        held = QString();
    }

    // Only a buffer the guard alone holds is overwritten: zeroing one another
    // QString still holds would change that text under its holder.
    void WipeRetired() {
        std::erase_if(retired_, [](QString& old) {
            if (!old.isDetached()) return false;
            WipeSharedText(old);
            return true;
        });
    }

    QLineEdit* box_;
    QString text_;
    QString shown_;
    std::vector<QString> retired_;
};

SecretBoxGuard* GuardOf(QLineEdit* box) {
    return box->findChild<SecretBoxGuard*>("SecretBoxGuard", Qt::FindDirectChildrenOnly);
}

}  // namespace

void GuardSecretBox(QLineEdit* box) {
    if (!GuardOf(box)) new SecretBoxGuard(box);
}

void SetSecretText(QLineEdit* box, const QString& text) {
    GuardSecretBox(box);
    GuardOf(box)->Set(text);
}

void WipeEditBox(QLineEdit* box) {
    GuardSecretBox(box);
    GuardOf(box)->WipeAndEmpty();
}

}  // namespace kvx
