/*
 * Supplies Qt with accessible interfaces for two custom label classes and raises the event that
 * gets status text spoken. Once the factory is installed, Qt calls it when it needs an interface
 * for an object, and the wrapper it returns answers from the live widget. AnnounceStatus relies on
 * the status line's wrapper for its role and text.
 */
#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

#include "Widgets.h"

namespace kvx {
namespace {

// A label that acts on a click: a button, pressed by assistive technology too.
class AccessibleClickableLabel : public QAccessibleWidget {
public:
    explicit AccessibleClickableLabel(ClickableLabel* label) : QAccessibleWidget(label, QAccessible::Button) {}

    // The visible text is only a fallback: a name the base class finds, such as one set with
    // setAccessibleName, wins.
    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty()) text = Label()->text();
        return text;
    }
    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }
    // A press emits clicked() directly, so slots run as for a click but no mouse events are sent.
    void doAction(const QString& action) override {
        if (action == pressAction())
            emit Label()->clicked();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    ClickableLabel* Label() const { return static_cast<ClickableLabel*>(widget()); }
};

// The status line: its text is its name, and it is a notification, which
// screen readers present when it shows (see AnnounceStatus).
class AccessibleStatusLine : public QAccessibleWidget {
public:
    explicit AccessibleStatusLine(StatusLine* line) : QAccessibleWidget(line, QAccessible::Notification) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

// Qt tries an object's class name first, then its base classes' names, so subclasses match too;
// nullptr lets that search go on. The static_casts rely on these names matching exactly, namespace
// included.
QAccessibleInterface* ProgramControlInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("kvx::ClickableLabel"))
        return new AccessibleClickableLabel(static_cast<ClickableLabel*>(object));
    if (className == QLatin1String("kvx::StatusLine"))
        return new AccessibleStatusLine(static_cast<StatusLine*>(object));
    return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
    QAccessible::installFactory(&ProgramControlInterface);
}

void AnnounceStatus(QLabel* statusLine) {
    // isVisible() is also false while a parent is hidden, so show the line and set its text before
    // calling.
    if (statusLine->text().isEmpty() || !statusLine->isVisible()) return;
    QAccessibleEvent shown(statusLine, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

}  // namespace kvx
