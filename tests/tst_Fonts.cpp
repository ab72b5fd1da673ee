// The design font as the platform resolves it, in every window, box and hint,
// and room for every label above its box at the design's screen size. Run on
// Linux offscreen (fontconfig, as on the desktop) and under Wine on Windows'
// own platform (the fonts Windows lists), in prefixes with and without Wine's
// fonts. KVX_TEST_EXPECT_FAMILY names the family the windows must get there.
#include <QtTest>

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolTip>

#include "Look.h"
#include "PMamend.h"
#include "PMinput.h"
#include "MessageBoxes.h"
#include "QRDL2Tmstr.h"
#include "WindowDriver.h"

using namespace kvx;
using namespace kvx::testing;

namespace {

constexpr int kNumkey = 27;

// The family the design font must resolve to: the first of its list that the
// system has at that height.
QString ExpectedFamily(int pixelSize = 13) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : DesignFontFamilies()) {
        if (!installed.contains(family, Qt::CaseInsensitive)) continue;
        QFont alone(family);
        alone.setPixelSize(pixelSize);
        if (QFontInfo(alone).pixelSize() == pixelSize) return family;
    }
    return {};
}

QString Describe(const QWidget* widget) {
    return QStringLiteral("%1 '%2'").arg(widget->metaObject()->className(), widget->objectName());
}

// Every shown text of a window or box: the family it is drawn in, at the
// pixel size asked for. Sizes the design sets apart (COPY WEB at 11, the
// NOTE memo fitted to its lines) keep their own, in the same family.
QStringList WrongFonts(QWidget* top) {
    QStringList wrong;
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* widget : widgets) {
        if (!widget->isVisible()) continue;
        const QFontInfo resolved(widget->font());
        const bool ownSize = widget->objectName() == "ButtonCOPYWEB" || widget->objectName() == "Memo1";
        const int askedSize = ownSize ? widget->font().pixelSize() : 13;
        const QString expected = ExpectedFamily(askedSize);
        if (expected.isEmpty()) return {"no family of the design font's list is installed: " + QFontDatabase::families().join(", ")};
        if (resolved.family().compare(expected, Qt::CaseInsensitive) != 0 || widget->font().pixelSize() != askedSize ||
            resolved.pixelSize() != askedSize)
            wrong << QStringLiteral("%1: %2 at %3 px (asked %4 px), expected %5 at %6 px")
                         .arg(Describe(widget), resolved.family())
                         .arg(resolved.pixelSize())
                         .arg(widget->font().pixelSize())
                         .arg(expected)
                         .arg(askedSize);
    }
    return wrong;
}

// Where a label's ink ends, in window coordinates: the last row of its own
// rendering that holds a drawn pixel.
int InkBottom(QLabel* label, QWidget* window) {
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb ground = label->palette().color(label->backgroundRole()).rgb();
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 0 && (label->autoFillBackground() ? pixel != ground : true))
                return label->mapTo(window, QPoint(0, y)).y();
        }
    return -1;
}

// The box right below a label: the nearest shown edit under it that its text
// stands over.
QLineEdit* BoxBelow(QLabel* label, QWidget* window) {
    const QRect labelRect(label->mapTo(window, QPoint(0, 0)), label->size());
    QLineEdit* nearest = nullptr;
    int nearestTop = INT_MAX;
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        if (!box->isVisible()) continue;
        const QRect boxRect(box->mapTo(window, QPoint(0, 0)), box->size());
        const bool under = boxRect.top() >= labelRect.top() + labelRect.height() / 2;
        const bool across = boxRect.left() <= labelRect.right() && boxRect.right() >= labelRect.left();
        if (under && across && boxRect.top() < nearestTop) {
            nearest = box;
            nearestTop = boxRect.top();
        }
    }
    return nearest;
}

// Every label with a box under it: one clear row at least between its ink
// and the box.
QStringList TouchingLabels(QWidget* window, int& checked) {
    QStringList touching;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        QLineEdit* box = BoxBelow(label, window);
        if (!box || !label->buddy()) continue;
        ++checked;
        const int ink = InkBottom(label, window);
        const int boxTop = box->mapTo(window, QPoint(0, 0)).y();
        qInfo().noquote() << QStringLiteral("\"%1\" ends at row %2, %3 starts at row %4")
                                 .arg(label->text())
                                 .arg(ink)
                                 .arg(box->objectName())
                                 .arg(boxTop);
        if (ink < 0 || ink >= boxTop - 1)
            touching << QStringLiteral("\"%1\" (ink down to row %2) touches %3 (from row %4)")
                            .arg(label->text())
                            .arg(ink)
                            .arg(box->objectName())
                            .arg(boxTop);
    }
    return touching;
}

// Opens each window in the state that shows its labels and boxes.
template <typename Check>
void InEveryState(const QString& state, Check check) {
    if (state == "menu" || state == "NOTE page" || state == "CHECK panel" || state == "INTERNET panel") {
        WindowDriver<TFormQRDLmstr> f;
        QVERIFY(f.Open(3, kNumkey));
        if (state == "NOTE page") QTest::mouseClick(f.Child("Label1"), Qt::LeftButton);
        if (state == "CHECK panel" || state == "INTERNET panel") {
            QTest::mouseClick(f.Child("ButtonCHECK"), Qt::LeftButton);
            QTest::keyClicks(f.Field("MaskEdit4"), QString::number(kNumkey));
        }
        if (state == "INTERNET panel") {
            f.PressEnter();
            f.PressEnter();
            QTest::mouseClick(f.Child("ButtonDATA"), Qt::LeftButton);
            f.TypeAndEnter("MaskEditSERIAL", "2");
        }
        check(f.window.get());
    } else if (state == "input window") {
        WindowDriver<TFormPMINPUT> f;
        QVERIFY(f.Open(3, kNumkey));
        QTest::keyClicks(f.Field("MaskEdit4"), QString::number(kNumkey));
        f.shell.messages.answers.push_back(true);
        f.PressEnter();
        f.PressEnter();
        check(f.window.get());
    } else {
        WindowDriver<TFormPPAMEND> f;
        QVERIFY(f.Open(3, kNumkey));
        QTest::keyClicks(f.Field("MaskEdit4"), QString::number(kNumkey));
        f.PressEnter();
        f.PressEnter();
        f.TypeAndEnter("MaskEditRECNUM", "2");
        check(f.window.get());
    }
}

void AddStates() {
    QTest::addColumn<QString>("state");
    for (const char* state :
         {"menu", "NOTE page", "CHECK panel", "INTERNET panel", "input window", "amend window"})
        QTest::newRow(state) << QString(state);
}

}  // namespace

class TestFonts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyWindowDrawsInTheDesignFont_data() { AddStates(); }
    void everyWindowDrawsInTheDesignFont();
    void boxesAndHintsDrawInTheDesignFont();
    void everyLabelClearsTheBoxBelow_data();
    void everyLabelClearsTheBoxBelow();
};

// As at start-up.
void TestFonts::initTestCase() {
    InstallLook();
    const QString expected = qEnvironmentVariable("KVX_TEST_EXPECT_FAMILY");
    qInfo().noquote() << "platform" << QGuiApplication::platformName() << "; the design font resolves to"
                      << ExpectedFamily() << "; expected:" << (expected.isEmpty() ? "any of the list" : expected);
    if (!expected.isEmpty()) QCOMPARE(ExpectedFamily(), expected);
    // The described family, wherever the system has it, comes first.
    if (QFontDatabase::families().contains("MS Sans Serif", Qt::CaseInsensitive))
        QCOMPARE(ExpectedFamily(), QString("MS Sans Serif"));
}

void TestFonts::everyWindowDrawsInTheDesignFont() {
    QFETCH(QString, state);
    QStringList wrong;
    InEveryState(state, [&wrong](QWidget* window) { wrong = WrongFonts(window); });
    QVERIFY2(wrong.isEmpty(), qPrintable("\n" + wrong.join('\n')));
}

// Message boxes and tool tips are windows of their own, outside the windows
// whose font they would otherwise inherit; they are checked as they show.
void TestFonts::boxesAndHintsDrawInTheDesignFont() {
    WindowDriver<TFormQRDLmstr> f;
    QVERIFY(f.Open(1, kNumkey));
    QStringList wrong;
    bool boxSeen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        QTRY_VERIFY(box->isVisible());
        boxSeen = true;
        wrong << WrongFonts(box);
        box->done(QMessageBox::Ok);
    });
    QtMessageBoxes().ShowError(f.window.get(), "Sorry, your input value is out of permitted range");
    QVERIFY(boxSeen);

    QWidget* hinted = f.Child("ButtonEND");
    QToolTip::showText(hinted->mapToGlobal(QPoint(5, 5)), "Click = end the program", hinted);
    QWidget* tip = nullptr;
    QTRY_VERIFY((tip = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible()) return top;
        return static_cast<QWidget*>(nullptr);
    }()));
    wrong << WrongFonts(tip);
    QToolTip::hideText();
    QVERIFY2(wrong.isEmpty(), qPrintable("\n" + wrong.join('\n')));
}

void TestFonts::everyLabelClearsTheBoxBelow_data() {
    QTest::addColumn<QString>("state");
    for (const char* state : {"CHECK panel", "input window", "amend window"}) QTest::newRow(state) << QString(state);
}

// At 800x600, the design's own size, the windows place every control where
// the design has it: a label drawn taller than the design's font overlaps the
// box below it.
void TestFonts::everyLabelClearsTheBoxBelow() {
    QFETCH(QString, state);
    QStringList touching;
    int checked = 0;
    InEveryState(state, [&](QWidget* window) {
        QCOMPARE(window->screen()->geometry().size(), QSize(800, 600));
        touching = TouchingLabels(window, checked);
    });
    QVERIFY2(checked > 0, "no label over a box was found");
    QVERIFY2(touching.isEmpty(), qPrintable("\n" + touching.join('\n')));
}

QTEST_MAIN(TestFonts)
#include "tst_Fonts.moc"
