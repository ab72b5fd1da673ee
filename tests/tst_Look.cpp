// The program's look measured from what it renders: the contrast of every
// text against its background under a dark desktop palette.
#include <QtTest>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionGroupBox>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <map>

#include "Look.h"
#include "MessageBoxes.h"
#include "PMamend.h"
#include "PMinput.h"
#include "QRDL2Tmstr.h"
#include "Records.h"
#include "WindowDriver.h"
#include "Widgets.h"

using namespace kvx;
using namespace kvx::testing;

namespace {

constexpr int kNumkey = 33;
constexpr double kTextContrast = 4.5;  // WCAG AA for text below 18 pt

// WCAG relative luminance and contrast ratio.
double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(QRgb colour) {
    return 0.2126 * Linear(qRed(colour)) + 0.7152 * Linear(qGreen(colour)) + 0.0722 * Linear(qBlue(colour));
}
double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A dark desktop theme as a platform theme hands it to Qt: light text on dark
// grounds, the hint yellow left light.
QPalette DarkDesktopPalette() {
    QPalette dark;
    const auto set = [&dark](QPalette::ColorRole role, QColor colour) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            dark.setColor(group, role, colour);
    };
    set(QPalette::Window, QColor(53, 53, 53));
    set(QPalette::WindowText, QColor(238, 238, 236));
    set(QPalette::Base, QColor(36, 36, 36));
    set(QPalette::AlternateBase, QColor(45, 45, 45));
    set(QPalette::Text, QColor(255, 255, 255));
    set(QPalette::Button, QColor(53, 53, 53));
    set(QPalette::ButtonText, QColor(238, 238, 236));
    set(QPalette::ToolTipBase, QColor(255, 255, 220));
    set(QPalette::ToolTipText, QColor(238, 238, 236));
    set(QPalette::Highlight, QColor(21, 83, 158));
    set(QPalette::HighlightedText, QColor(255, 255, 255));
    set(QPalette::Light, QColor(80, 80, 80));
    set(QPalette::Midlight, QColor(66, 66, 66));
    set(QPalette::Mid, QColor(40, 40, 40));
    set(QPalette::Dark, QColor(30, 30, 30));
    set(QPalette::Shadow, QColor(0, 0, 0));
    return dark;
}

// The pixels of one row that belong to the region.
std::vector<QRgb> RowPixels(const QImage& image, const QRegion& region, int y) {
    std::vector<QRgb> pixels;
    for (const QRect& rect : region)
        if (y >= rect.top() && y <= rect.bottom())
            for (int x = rect.left(); x <= rect.right(); ++x) pixels.push_back(image.pixel(x, y));
    return pixels;
}

QRgb MostFrequent(const std::vector<QRgb>& pixels) {
    std::map<QRgb, int> counts;
    for (QRgb pixel : pixels) ++counts[pixel];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// The text inside one region: each row's ground is its most frequent colour;
// a pixel that stands out from it is ink; rows with ink form text lines, and a
// line's contrast is that of its strongest ink, which at 13 pixels is a
// glyph's fully covered core. Reports the weakest line.
struct TextMeasure {
    int lines = 0;
    double weakest = 0;
};

TextMeasure MeasureText(const QImage& image, const QRegion& region) {
    TextMeasure measure;
    double lineBest = 0;
    bool inLine = false;
    const auto endLine = [&] {
        if (!inLine) return;
        measure.weakest = measure.lines == 0 ? lineBest : std::min(measure.weakest, lineBest);
        ++measure.lines;
        inLine = false;
        lineBest = 0;
    };
    const QRect bounds = region.boundingRect();
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        const std::vector<QRgb> pixels = RowPixels(image, region, y);
        if (pixels.empty()) {
            endLine();
            continue;
        }
        const QRgb ground = MostFrequent(pixels);
        double rowBest = 0;
        for (QRgb pixel : pixels) rowBest = std::max(rowBest, Contrast(pixel, ground));
        if (rowBest < 1.05) {
            endLine();
            continue;
        }
        inLine = true;
        lineBest = std::max(lineBest, rowBest);
    }
    endLine();
    return measure;
}

// Where a control's text lies, in the control's own coordinates; empty for a
// control without text. A memo's or list's text lies in its viewport.
QRect TextRegion(QWidget* control) {
    QStyle* style = control->style();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control->parentWidget())) {
        if (area->viewport() == control) return control->rect();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (edit->text().isEmpty()) return {};
        return edit->rect().adjusted(3, 3, -3, -3);  // inside the frame and any focus mark on it
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        if (button->text().isEmpty()) return {};
        return style->itemTextRect(button->fontMetrics(), button->rect(), Qt::AlignCenter | Qt::TextShowMnemonic,
                                   button->isEnabled(), button->text());
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        if (label->text().isEmpty()) return {};
        return style->itemTextRect(label->fontMetrics(), label->contentsRect(), int(label->alignment()),
                                   label->isEnabled(), label->text()) &
               label->contentsRect();
    }
    if (auto* box = qobject_cast<QGroupBox*>(control)) {
        if (box->title().isEmpty()) return {};
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        return style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    }
    return {};
}

// The user sees a control where the window shows it at the middle of its text.
bool ShownOnTop(QWidget* window, QWidget* control, QRect textInWindow) {
    QWidget* top = window->childAt(textInWindow.center());
    return top == control || control->isAncestorOf(top);
}

struct Finding {
    QString control;
    TextMeasure measure;
};

// Every text the window shows, measured in one rendering of it.
std::vector<Finding> MeasureWindow(QWidget* window) {
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<Finding> findings;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isVisible()) continue;
        const QRect region = TextRegion(control);
        if (region.isEmpty()) continue;
        // Only what no other control covers, and what lies inside the window.
        QWidget* named =
            qobject_cast<QAbstractScrollArea*>(control->parentWidget()) ? control->parentWidget() : control;
        const QPoint offset = control->mapTo(window, QPoint(0, 0));
        const QRegion seen = (control->visibleRegion() & region).translated(offset) & image.rect();
        if (seen.isEmpty() || !ShownOnTop(window, named, seen.boundingRect())) continue;
        findings.push_back({named->objectName(), MeasureText(image, seen)});
    }
    return findings;
}

// Texts whose colour and ground the design fixes both: pure red reaches at
// most 4:1 on any light ground, so these keep the design's pair.
struct Exemption {
    QString control;
    double least;
};

QStringList Shortfalls(const QString& state, const std::vector<Finding>& findings, const QStringList& mustShow,
                       const std::vector<Exemption>& exemptions = {}) {
    QStringList failures;
    QStringList seen;
    for (const Finding& finding : findings) {
        seen << finding.control;
        double least = kTextContrast;
        for (const Exemption& exemption : exemptions)
            if (exemption.control == finding.control) least = exemption.least;
        const QString figure = QString("%1 %2: %3:1 over %4 lines")
                                   .arg(state, finding.control)
                                   .arg(finding.measure.weakest, 0, 'f', 2)
                                   .arg(finding.measure.lines);
        qInfo().noquote() << figure;
        if (finding.measure.lines == 0)
            failures << state + " " + finding.control + ": no text to be seen";
        else if (finding.measure.weakest < least)
            failures << figure;
    }
    for (const QString& name : mustShow)
        if (!seen.contains(name)) failures << state + " " + name + ": not measured (hidden or covered)";
    return failures;
}

// The focus mark as WCAG measures it: the pixels along the control's edge
// (a band reaching 3 pixels out and 2 in, clear of its text and selection)
// that change by at least 3:1 when the control gains the focus. The mark must
// run along all four sides, and its colour must stand 3:1 against the ground
// the control stands on.
struct FocusMeasure {
    double leastSideCovered = 0;  // the share of the weakest side's length that is marked
    double againstGround = 0;
};

QImage Shot(QWidget* window) { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

FocusMeasure MeasureFocusMark(const QImage& unfocused, const QImage& focused, QRect control, QRgb ground) {
    const auto marked = [&](int x, int y) {
        return focused.rect().contains(x, y) && Contrast(unfocused.pixel(x, y), focused.pixel(x, y)) >= 3.0;
    };
    std::map<QRgb, int> markColours;
    // Along one side: each position counts when any pixel across the band there is marked.
    const auto coverage = [&](bool horizontal, int edge, int inward) {
        const int from = horizontal ? control.left() : control.top();
        const int to = horizontal ? control.right() : control.bottom();
        int covered = 0;
        for (int along = from; along <= to; ++along) {
            bool hit = false;
            for (int depth = -3; depth <= 1; ++depth) {
                const int across = edge + depth * inward;
                const int x = horizontal ? along : across, y = horizontal ? across : along;
                if (!marked(x, y)) continue;
                hit = true;
                ++markColours[focused.pixel(x, y)];
            }
            covered += hit;
        }
        return double(covered) / (to - from + 1);
    };
    FocusMeasure measure;
    measure.leastSideCovered = std::min({coverage(true, control.top(), 1), coverage(true, control.bottom(), -1),
                                         coverage(false, control.left(), 1), coverage(false, control.right(), -1)});
    if (!markColours.empty()) {
        const QRgb mark = std::max_element(markColours.begin(), markColours.end(), [](auto& a, auto& b) {
                              return a.second < b.second;
                          })->first;
        measure.againstGround = Contrast(mark, ground);
    }
    return measure;
}

QString Describe(const FocusMeasure& measure) {
    return QString("the focus mark covers %1% of the weakest side and stands %2:1 against the ground")
        .arg(qRound(measure.leastSideCovered * 100))
        .arg(measure.againstGround, 0, 'f', 2);
}

void VerifyFocusMark(const FocusMeasure& measure) {
    qInfo().noquote() << Describe(measure);
    QVERIFY2(measure.leastSideCovered >= 0.9, qPrintable(Describe(measure)));
    QVERIFY2(measure.againstGround >= 3.0, qPrintable(Describe(measure)));
}

// One control of each kind on one of the windows' grounds, and a button
// elsewhere to take the focus away.
QWidget* MakeFocusable(const QString& kind, QWidget* parent) {
    if (kind == "button") return MakeButton(parent, "Control", "INPUT", {120, 48});
    if (kind == "arrow button") {
        auto* arrow = MakeNamed<QToolButton>(parent, "Control");
        arrow->setArrowType(Qt::UpArrow);
        StyleButton(arrow);
        arrow->resize(25, 25);
        return arrow;
    }
    if (kind == "edit") {
        QLineEdit* edit = MakeEdit(parent, "Control", {49, 24});
        edit->setText("12");
        return edit;
    }
    if (kind == "memo") {
        auto* memo = MakeNamed<QPlainTextEdit>(parent, "Control");
        memo->setPlainText("001 site1.example\n001 user1");
        memo->resize(200, 65);
        return memo;
    }
    if (kind == "list") {
        auto* list = MakeNamed<QListWidget>(parent, "Control");
        list->addItems({"SERIAL/WEBSITE/LOGIN NAME/PASSWORD", "001 site1.example"});
        list->resize(200, 100);
        return list;
    }
    auto* label = MakeNamed<ClickableLabel>(parent, "Control", QStringLiteral("NOTE"));
    label->resize(38, 16);
    label->setFocusPolicy(Qt::StrongFocus);  // reached by Tab like the buttons
    return label;
}

}  // namespace

class TestLook : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void textsKeepTheirContrastUnderADarkTheme_data();
    void textsKeepTheirContrastUnderADarkTheme();
    void focusIsMarkedOnEveryGround_data();
    void focusIsMarkedOnEveryGround();
    void focusIsShownAtStart();
    void scrollBarsKeepTheFixedColours_data();
    void scrollBarsKeepTheFixedColours();
    void windowTitlesAreTheCaptions();
    void messageBoxesAreWideEnoughForTheirTitle_data();
    void messageBoxesAreWideEnoughForTheirTitle();
    void pathsInBoxesAreNeverBroken_data();
    void pathsInBoxesAreNeverBroken();
};

// The program's look is installed as at start-up; the dark desktop palette
// then takes the application over, as a theme changed while it runs would.
void TestLook::initTestCase() {
    InstallLook();
    QApplication::setPalette(DarkDesktopPalette());
}

void TestLook::textsKeepTheirContrastUnderADarkTheme_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << "main";
    QTest::newRow("input window") << "input";
    QTest::newRow("amend window") << "amend";
}

void TestLook::textsKeepTheirContrastUnderADarkTheme() {
    QFETCH(QString, window);
    QStringList failures;
    if (window == "main") {
        WindowDriver<TFormQRDLmstr> f;
        QVERIFY(f.Open(4, kNumkey));
        failures << Shortfalls("menu", MeasureWindow(f.window.get()),
                               {"Label1", "ButtonINPUT", "ButtonAMEND", "ButtonCHECK", "ButtonEND"});
        QTest::mouseClick(f.Child("Label1"), Qt::LeftButton);
        failures << Shortfalls("NOTE page", MeasureWindow(f.window.get()), {"GroupBox1", "Memo1", "ButtonCLOSE"});
        QTest::mouseClick(f.Child("ButtonCLOSE"), Qt::LeftButton);
        QTest::mouseClick(f.Child("ButtonCHECK"), Qt::LeftButton);
        QTest::keyClicks(f.Field("MaskEdit4"), QString::number(kNumkey));
        f.PressEnter();
        failures << Shortfalls("CHECK panel", MeasureWindow(f.window.get()),
                               {"GroupBox2", "Label4", "MaskEdit4", "Memo2", "ButtonCONFIRM", "ButtonCHECKEXIT",
                                "StatusBar1"});
        f.PressEnter();
        QTest::mouseClick(f.Child("ButtonDATA"), Qt::LeftButton);
        failures << Shortfalls("INTERNET panel", MeasureWindow(f.window.get()),
                               {"RichEdit1", "GroupBox3", "Label2", "MaskEditSERIAL", "Edit1", "ButtonWEBSITE",
                                "ButtonCOPYWEB", "ButtonLOGIN", "ButtonPASS", "ButtonNEXT", "ButtonDATACLOSE",
                                "ButtonENDB"},
                               {{"GroupBox3", 3.5}, {"Label2", 3.5}, {"Label3", 3.5}, {"Label5", 3.5},
                                {"ButtonCOPYWEB", 3.5}});
    } else if (window == "input") {
        WindowDriver<TFormPMINPUT> f;
        QVERIFY(f.Open(4, kNumkey));
        QTest::keyClicks(f.Field("MaskEdit4"), QString::number(kNumkey));
        failures << Shortfalls("Numkey step", MeasureWindow(f.window.get()),
                               {"GroupBox2", "Label4", "MaskEdit4", "Memo2", "ButtonEND", "StatusBar1"});
        f.shell.messages.answers.push_back(true);
        f.PressEnter();
        f.PressEnter();
        f.Field("MaskEdit1")->setText("site.example");
        failures << Shortfalls("entry with list", MeasureWindow(f.window.get()),
                               {"GroupBox1", "RichEdit1", "Label1", "MaskEdit1", "Label2", "Label3", "StatusBar1"});
    } else {
        WindowDriver<TFormPPAMEND> f;
        QVERIFY(f.Open(4, kNumkey));
        QTest::keyClicks(f.Field("MaskEdit4"), QString::number(kNumkey));
        f.PressEnter();
        f.PressEnter();
        f.Field("MaskEditRECNUM")->setText("2");
        failures << Shortfalls("record number", MeasureWindow(f.window.get()),
                               {"GroupBox1", "RichEdit1", "Label6", "MaskEditRECNUM", "Label1", "ButtonEND",
                                "StatusBar1"});
    }
    QVERIFY2(failures.isEmpty(), qPrintable("\n" + failures.join('\n')));
}

void TestLook::focusIsMarkedOnEveryGround_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QColor>("ground");
    const std::pair<const char*, QColor> grounds[] = {
        {"teal", kTeal}, {"info yellow", kInfoBackground}, {"button face", kButtonFace}};
    for (const char* kind : {"button", "arrow button", "edit", "memo", "list", "clickable label"})
        for (const auto& [name, colour] : grounds) QTest::addRow("%s on %s", kind, name) << QString(kind) << colour;
}

void TestLook::focusIsMarkedOnEveryGround() {
    QFETCH(QString, kind);
    QFETCH(QColor, ground);
    QWidget window;
    ApplyDesignLook(&window);
    window.resize(400, 300);
    auto* panel = MakeNamed<QWidget>(&window, "Ground");
    panel->setGeometry(window.rect());
    PaintBackground(panel, ground);
    QWidget* control = MakeFocusable(kind, panel);
    control->move(20, 20);
    QPushButton* elsewhere = MakeButton(panel, "Elsewhere", "END", {90, 32});
    elsewhere->move(290, 250);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    elsewhere->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = Shot(&window);
    QTest::keyClick(elsewhere, Qt::Key_Tab);  // as a user moves the focus
    QVERIFY(control->hasFocus());
    const QImage focused = Shot(&window);
    VerifyFocusMark(MeasureFocusMark(unfocused, focused, control->geometry(), ground.rgb()));
}

// At start INPUT, the first tab stop, holds the focus, and shows it.
void TestLook::focusIsShownAtStart() {
    WindowDriver<TFormQRDLmstr> f;
    QVERIFY(f.Open(2, kNumkey));
    QCOMPARE(f.Focus(), f.Button("ButtonINPUT"));
    const QImage atStart = Shot(f.window.get());
    QTest::keyClick(f.Button("ButtonINPUT"), Qt::Key_Tab);
    QCOMPARE(f.Focus(), f.Button("ButtonAMEND"));
    const QImage focusMoved = Shot(f.window.get());
    QPushButton* inputButton = f.Button("ButtonINPUT");
    const QRect input(inputButton->mapTo(f.window.get(), QPoint(0, 0)), inputButton->size());
    VerifyFocusMark(MeasureFocusMark(focusMoved, atStart, input, kTeal.rgb()));
}

void TestLook::scrollBarsKeepTheFixedColours_data() {
    QTest::addColumn<QString>("state");
    for (const char* state : {"NOTE page", "CHECK list", "input list", "amend list"})
        QTest::newRow(state) << QString(state);
}

// Each scroll bar's arrow buttons, as drawn: a light button (the fixed
// palette's, whatever the desktop's or the ground's colours) whose arrow
// stands out from it at 3:1 or better, as a control's graphics must.
void TestLook::scrollBarsKeepTheFixedColours() {
    QFETCH(QString, state);
    QStringList failures;
    int measured = 0;
    const auto measure = [&](QWidget* window) {
        for (QScrollBar* bar : window->findChildren<QScrollBar*>()) {
            if (!bar->isVisible() || bar->orientation() != Qt::Vertical) continue;
            const QImage image = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const int side = bar->width();
            for (const QRect button : {QRect(0, 0, side, side), QRect(0, bar->height() - side, side, side)}) {
                QRegion inside(button.adjusted(2, 2, -2, -2));
                std::vector<QRgb> pixels;
                for (int y = inside.boundingRect().top(); y <= inside.boundingRect().bottom(); ++y) {
                    const std::vector<QRgb> row = RowPixels(image, inside, y);
                    pixels.insert(pixels.end(), row.begin(), row.end());
                }
                const QRgb ground = MostFrequent(pixels);
                double arrow = 0;
                for (QRgb pixel : pixels) arrow = std::max(arrow, Contrast(pixel, ground));
                ++measured;
                const QString figure = QString("%1 %2: button %3, arrow at %4:1")
                                           .arg(state, bar->parentWidget()->parentWidget()->objectName(),
                                                QColor(ground).name())
                                           .arg(arrow, 0, 'f', 2);
                qInfo().noquote() << figure;
                if (arrow < 3.0 || Luminance(ground) < 0.6) failures << figure;
            }
        }
    };
    if (state == "NOTE page" || state == "CHECK list") {
        WindowDriver<TFormQRDLmstr> f;
        QVERIFY(f.Open(30, kNumkey));
        if (state == "NOTE page") {
            QTest::mouseClick(f.Child("Label1"), Qt::LeftButton);
        } else {
            QTest::mouseClick(f.Child("ButtonCHECK"), Qt::LeftButton);
            QTest::keyClicks(f.Field("MaskEdit4"), QString::number(kNumkey));
            f.PressEnter();
            f.PressEnter();
        }
        measure(f.window.get());
    } else if (state == "input list") {
        WindowDriver<TFormPMINPUT> f;
        QVERIFY(f.Open(30, kNumkey));
        QTest::keyClicks(f.Field("MaskEdit4"), QString::number(kNumkey));
        f.shell.messages.answers.push_back(true);
        f.PressEnter();
        f.PressEnter();
        measure(f.window.get());
    } else {
        WindowDriver<TFormPPAMEND> f;
        QVERIFY(f.Open(30, kNumkey));
        QTest::keyClicks(f.Field("MaskEdit4"), QString::number(kNumkey));
        f.PressEnter();
        f.PressEnter();
        measure(f.window.get());
    }
    QVERIFY2(measured > 0, "no scroll bar shown");
    QVERIFY2(failures.isEmpty(), qPrintable("\n" + failures.join('\n')));
}

// The title the window system gets is the caption alone: no application name
// after it.
void TestLook::windowTitlesAreTheCaptions() {
    WindowDriver<TFormQRDLmstr> main;
    WindowDriver<TFormPMINPUT> input;
    WindowDriver<TFormPPAMEND> amend;
    QVERIFY(main.Open(1, kNumkey) && input.Open(0, kNumkey) && amend.Open(1, kNumkey));
    QCOMPARE(main.window->windowHandle()->title(),
             QString("KORVANE RIRUZ VERSION 2.0        (Web site: www.korvane-riruz.example)"));
    QCOMPARE(input.window->windowHandle()->title(),
             QString("KORVANE RIRUZ VERSION 2.0         INPUT DATA WITH INDIVIDUAL NUMKEY"));
    QCOMPARE(amend.window->windowHandle()->title(), QString("KORVANE RIRUZ VERSION 2.0        AMEND DATA WITH NUMKEY"));
}

// A window manager writes a box's title in its frame, in a bold face, beside
// three or four buttons; a box only as wide as a short text cuts the title
// ("KORVAN... ERSION"). Each kind of box leaves that room, whatever its text.
void TestLook::messageBoxesAreWideEnoughForTheirTitle_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("question") << "question";
    QTest::newRow("message") << "message";
    QTest::newRow("error") << "error";
    QTest::newRow("secret") << "secret";
}

void TestLook::messageBoxesAreWideEnoughForTheirTitle() {
    QFETCH(QString, kind);
    QWidget parent;
    ApplyDesignLook(&parent);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    int width = 0;
    int needed = 0;
    QString title;
    bool exposed = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        exposed = QTest::qWaitForWindowExposed(box);
        QFont bold = box->font();
        bold.setBold(true);
        title = box->windowTitle();
        needed = QFontMetrics(bold).horizontalAdvance(title) + 4 * 24;  // four title-bar buttons
        width = box->frameGeometry().width();
        box->done(0);
    });
    QtMessageBoxes boxes;
    if (kind == "question") boxes.AskYesNo(&parent, "OK?");
    if (kind == "message") boxes.ShowMessage(&parent, "VERIFICATION OK");
    if (kind == "error") boxes.ShowError(&parent, "No.");
    if (kind == "secret") boxes.ShowSecret(&parent, "Login is : a\nPass is : b");
    QVERIFY(exposed);
    QCOMPARE(title, QString("KORVANE RIRUZ VERSION"));
    QVERIFY2(width >= needed, qPrintable(QString("%1 pixels wide, the title needs %2").arg(width).arg(needed)));
}

// A box's text wraps at its width, but never inside a path: a Windows path
// broken after its drive ("... in C:" / "\\Users\\...") or at a blank reads
// as two things. The text, as the box shows it, is laid out at the width of
// the box's label, line by line.
void TestLook::pathsInBoxesAreNeverBroken_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");
    const QString windows = "C:\\Users\\Someone With A Long Name\\AppData\\Local\\KVX\\QRDB.txt";
    const QString posix = "/home/someone-with-a-long-name/.local/share/KVX/QRDB.txt";
    QTest::newRow("Windows path, then the reason")
        << "Record 004 was not amended: cannot replace the previous file " + windows + ": Access is denied." << windows;
    QTest::newRow("Windows path in a sentence")
        << "The record file held by another program for a moment was kept as it was, in " + windows + ", so nothing was lost."
        << windows;
    QTest::newRow("POSIX path, then the reason")
        << "Record 004 was not amended: cannot replace the previous file " + posix + ": Permission denied." << posix;
}

void TestLook::pathsInBoxesAreNeverBroken() {
    QFETCH(QString, text);
    QFETCH(QString, path);
    QWidget parent;
    ApplyDesignLook(&parent);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QString shown;
    bool exposed = false;
    QList<QPair<int, int>> lines;  // where each laid-out line starts and ends
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        exposed = QTest::qWaitForWindowExposed(box);
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        shown = label->text();
        QTextLayout layout(shown, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label->contentsRect().width());
            lines.append({line.textStart(), line.textStart() + line.textLength()});
        }
        layout.endLayout();
        box->done(0);
    });
    QtMessageBoxes().ShowError(&parent, text);
    QVERIFY(exposed);
    QVERIFY2(lines.size() > 1, "the text did not wrap at all");
    // The path, as the box holds it, from its first character to its last:
    // the box may have put invisible joiners between its characters.
    QString plain;
    QList<qsizetype> placeInShown;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] == QChar(0x2060)) continue;
        plain += shown[i] == QChar(QChar::Nbsp) ? QChar(' ') : shown[i];
        placeInShown << i;
    }
    QCOMPARE(plain, text);  // the same text to read
    const qsizetype at = plain.indexOf(path);
    const qsizetype start = placeInShown[at];
    const qsizetype end = placeInShown[at + path.size() - 1] + 1;
    const auto holds = [&](const QPair<int, int>& line) { return line.first <= start && end <= line.second; };
    QVERIFY2(std::any_of(lines.begin(), lines.end(), holds), qPrintable("the path was broken: " + shown));
}

QTEST_MAIN(TestLook)
#include "tst_Look.moc"
