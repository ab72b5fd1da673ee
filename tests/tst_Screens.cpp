// The windows on screens of other shapes than the design's 800 x 600, and the
// texts that must fit their controls. The screens come from the offscreen
// platform's configuration (fixtures/screens.json): the design size, a 5:4
// screen, a portrait one and a full-HD one scaled to 150 % (as a Windows
// desktop often is); a window opens on the screen it is moved to.
#include <QtTest>

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "PMamend.h"
#include "PMinput.h"
#include "QRDL2Tmstr.h"
#include "Records.h"
#include "WindowDriver.h"

using namespace kvx;
using namespace kvx::testing;

namespace {

constexpr int kNumkey = 33;
constexpr const char* kScreens[] = {"design", "five-four", "portrait", "scaled-150"};

QScreen* ScreenNamed(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name) return screen;
    return nullptr;
}

// Opens a window on one screen, with records in its data folder.
template <typename Window>
struct ScreenDriver : WindowDriver<Window> {
    bool OpenOn(QScreen* screen, int records) {
        if (!WriteRecords(this->folder(), records, kNumkey, this->data.random)) return false;
        this->window = std::make_unique<Window>(this->data, this->shell.context);
        this->window->move(screen->geometry().topLeft());
        this->window->show();
        return QTest::qWaitForWindowActive(this->window.get()) && this->window->screen() == screen;
    }
};

// What of the window's named controls, and of the list's scroll bar, lies
// outside the window or the screen.
QStringList OutsideTheScreen(QWidget* window, QScreen* screen, QAbstractScrollArea* list) {
    QStringList outside;
    if (!screen->geometry().contains(window->frameGeometry()))
        outside << QString("the window %1").arg(QDebug::toString(window->frameGeometry()));
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->objectName().isEmpty()) continue;
        const QRect inWindow(control->mapTo(window, QPoint(0, 0)), control->size());
        if (!window->rect().contains(inWindow)) outside << control->objectName() + " " + QDebug::toString(inWindow);
    }
    QScrollBar* bar = list->verticalScrollBar();
    const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    if (!bar->isVisible() || !screen->geometry().contains(barOnScreen))
        outside << "the list's scroll bar " + QDebug::toString(barOnScreen);
    return outside;
}

// Every line of a memo's text within the memo's width: no line of the layout
// wider than the room, and nothing to scroll sideways.
QStringList LinesWiderThan(QPlainTextEdit* memo) {
    QStringList wide;
    const qreal room = memo->viewport()->width() - 2 * memo->document()->documentMargin();
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i)
            if (layout->lineAt(i).naturalTextWidth() > room)
                wide << QString("%1 px of %2: %3")
                            .arg(layout->lineAt(i).naturalTextWidth())
                            .arg(room)
                            .arg(block.text());
    }
    if (memo->horizontalScrollBar()->maximum() > 0 || memo->horizontalScrollBar()->isVisible())
        wide << "a horizontal scroll bar";
    return wide;
}

}  // namespace

class TestScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void controlsStayOnScreen_data();
    void controlsStayOnScreen();
    void noteLinesFitThePageWidth_data();
    void noteLinesFitThePageWidth();
    void numkeyNoteFitsWithoutScrollBar_data();
    void numkeyNoteFitsWithoutScrollBar();
    void scaledDesktopLaysOutAtItsLogicalSize();
};

void TestScreens::initTestCase() {
    for (const char* name : kScreens)
        QVERIFY2(ScreenNamed(name), "the offscreen platform was started without fixtures/screens.json");
}

void TestScreens::controlsStayOnScreen_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("window");
    for (const char* screen : kScreens)
        for (const char* window : {"main", "input", "amend"})
            QTest::addRow("%s %s", window, screen) << screen << window;
}

// Placed for the screen, with the list shown: nothing lies beyond the window,
// and the list's scroll bar is on the screen.
void TestScreens::controlsStayOnScreen() {
    QFETCH(QString, screen);
    QFETCH(QString, window);
    QScreen* target = ScreenNamed(screen);
    QStringList outside;
    if (window == "main") {
        ScreenDriver<TFormQRDLmstr> f;
        QVERIFY(f.OpenOn(target, 60));
        QTest::mouseClick(f.Child("ButtonCHECK"), Qt::LeftButton);
        QTest::keyClicks(f.Field("MaskEdit4"), QString::number(kNumkey));
        f.PressEnter();
        f.PressEnter();
        QTest::mouseClick(f.Child("ButtonDATA"), Qt::LeftButton);
        outside << OutsideTheScreen(f.window.get(), target, f.template Child<QAbstractScrollArea>("RichEdit1"));
        // The compact window, no larger than the screen, shows the whole INTERNET panel.
        QTest::mouseClick(f.Child("ButtonCOPYWEB"), Qt::LeftButton);
        auto* panel = f.template Child<QGroupBox>("GroupBox3");
        const QSize compact = f.window->frameGeometry().size();
        if (compact.width() > target->geometry().width() || compact.height() > target->geometry().height() ||
            !f.window->rect().contains(QRect(panel->mapTo(f.window.get(), QPoint(0, 0)), panel->size())))
            outside << "compact window " + QDebug::toString(f.window->frameGeometry()) + " with the panel " +
                           QDebug::toString(panel->geometry());
    } else if (window == "input") {
        ScreenDriver<TFormPMINPUT> f;
        QVERIFY(f.OpenOn(target, 60));
        f.shell.messages.answers.push_back(true);  // show the stored records
        QTest::keyClicks(f.Field("MaskEdit4"), QString::number(kNumkey));
        f.PressEnter();
        f.PressEnter();
        outside << OutsideTheScreen(f.window.get(), target, f.template Child<QAbstractScrollArea>("RichEdit1"));
    } else {
        ScreenDriver<TFormPPAMEND> f;
        QVERIFY(f.OpenOn(target, 60));
        QTest::keyClicks(f.Field("MaskEdit4"), QString::number(kNumkey));
        f.PressEnter();
        f.PressEnter();
        outside << OutsideTheScreen(f.window.get(), target, f.template Child<QAbstractScrollArea>("RichEdit1"));
    }
    QVERIFY2(outside.isEmpty(), qPrintable("\n" + outside.join('\n')));
}

void TestScreens::noteLinesFitThePageWidth_data() {
    QTest::addColumn<QString>("screen");
    for (const char* screen : kScreens) QTest::newRow(screen) << screen;
}

void TestScreens::noteLinesFitThePageWidth() {
    QFETCH(QString, screen);
    ScreenDriver<TFormQRDLmstr> f;
    QVERIFY(f.OpenOn(ScreenNamed(screen), 1));
    QTest::mouseClick(f.Child("Label1"), Qt::LeftButton);
    auto* note = f.template Child<QPlainTextEdit>("Memo1");
    QVERIFY(note->isVisible());
    QCOMPARE(note->toPlainText().split('\n'), TFormQRDLmstr::NoteText());  // wrapping changes no text
    const QStringList wide = LinesWiderThan(note);
    QVERIFY2(wide.isEmpty(), qPrintable("\n" + wide.join('\n')));
}

void TestScreens::numkeyNoteFitsWithoutScrollBar_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("amend");
    for (const char* screen : kScreens) {
        QTest::addRow("input %s", screen) << screen << false;
        QTest::addRow("amend %s", screen) << screen << true;
    }
}

// The three lines of the note, each on one line of the memo, all in view.
void TestScreens::numkeyNoteFitsWithoutScrollBar() {
    QFETCH(QString, screen);
    QFETCH(bool, amend);
    ScreenDriver<TFormPMINPUT> input;
    ScreenDriver<TFormPPAMEND> amendment;
    const bool opened = amend ? amendment.OpenOn(ScreenNamed(screen), 1) : input.OpenOn(ScreenNamed(screen), 1);
    QVERIFY(opened);
    QWidget* window = amend ? static_cast<QWidget*>(amendment.window.get()) : input.window.get();
    auto* note = window->findChild<QPlainTextEdit*>("Memo2");
    QVERIFY(note->isVisible());
    const ScreenSize size{window->screen()->geometry().width(), window->screen()->geometry().height()};
    QCOMPARE(note->geometry().size(), QSize(ScaleToScreen(345, size), ScaleToScreen(65, size)));
    QCOMPARE(note->document()->blockCount(), 3);
    for (QTextBlock block = note->document()->begin(); block.isValid(); block = block.next())
        QVERIFY2(block.layout()->lineCount() == 1, qPrintable("wrapped: " + block.text()));
    QVERIFY2(LinesWiderThan(note).isEmpty(), qPrintable(LinesWiderThan(note).join('\n')));
    QCOMPARE(note->verticalScrollBar()->maximum(), 0);
    QVERIFY(!note->verticalScrollBar()->isVisible());
    qreal height = 2 * note->document()->documentMargin();
    for (QTextBlock block = note->document()->begin(); block.isValid(); block = block.next())
        height += block.layout()->boundingRect().height();
    QVERIFY2(height <= note->viewport()->height(),
             qPrintable(QString("%1 px of text in %2 px").arg(height).arg(note->viewport()->height())));
}

// 1920 x 1080 pixels at 150 % is a 1280 x 720 desktop: the scale comes from
// that, or the windows would be half as large again as the screen.
void TestScreens::scaledDesktopLaysOutAtItsLogicalSize() {
    QScreen* scaled = ScreenNamed("scaled-150");
    QCOMPARE(scaled->devicePixelRatio(), 1.5);
    QCOMPARE(scaled->geometry().size(), QSize(1280, 720));
    ScreenDriver<TFormPMINPUT> f;
    QVERIFY(f.OpenOn(scaled, 1));
    const ScreenSize logical{1280, 720};
    auto* note = f.template Child<QPlainTextEdit>("Memo2");
    QCOMPARE(note->geometry().size(), QSize(ScaleToScreen(345, logical), ScaleToScreen(65, logical)));
    QVERIFY(scaled->availableGeometry().contains(f.window->frameGeometry()));
}

QTEST_MAIN(TestScreens)
#include "tst_Screens.moc"
