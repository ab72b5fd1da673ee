/*
 * Tests a list view that shows each record as three coloured lines under one header line, working
 * on real widgets. The tests fill the view through Start, Add and Finish, in that order, because
 * added lines appear only at Finish, and then compare its texts, colours, scroll position or
 * selection. A small helper provides a view that is already sized and shown, while the focus test
 * builds a window of its own. The last test leaves the view aside and checks how strings that
 * share a buffer are wiped.
 */
#include <QtTest>

#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>

#include <string>

#include "Look.h"
#include "RecordList.h"
#include "Text1252.h"

using namespace kvx;

namespace {

const QString kEllipsis(QChar(0x2026));

// A list on screen, low enough that a few dozen records overflow it.
struct ShownList {
    RecordListView list;
    // With no records, neither Start nor Finish is called, so a test can do the first fill itself.
    explicit ShownList(int records = 0) {
        list.resize(400, 200);
        ApplyDesignLook(&list);
        list.show();
        if (records == 0) return;
        Fill(records);
    }
    // Serials count from 1, so record 2 gives the lines "002 site2.example", "002 user2" and "002
    // pw2".
    void Fill(int records, ListScroll scroll = ListScroll::Top) {
        list.Start();
        for (int serial = 1; serial <= records; ++serial)
            list.Add(serial, "site" + std::to_string(serial) + ".example", "user" + std::to_string(serial),
                     "pw" + std::to_string(serial));
        list.Finish(scroll);
        // Lets the view handle pending events, such as a delayed layout, before a test reads its
        // scroll bar.
        QCoreApplication::processEvents();
    }
    QScrollBar* Bar() const { return list.verticalScrollBar(); }
};

}  // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after.
class TestRecordList : public QObject {
    Q_OBJECT

private slots:
    void rendersEachRecordAsThreeColouredLines_data();
    void rendersEachRecordAsThreeColouredLines();
    void overlongFieldsAreShownCut_data();
    void overlongFieldsAreShownCut();
    void scrollsAsTheWindowAsks_data();
    void scrollsAsTheWindowAsks();
    void nothingCanBeSelectedOrCopied();
    void takesTheFocusOnAClickOnly();
    void clearAndRefillReplaceEveryLine();
    void wipingLeavesSharedTextsAlone();
};

// The lead is the serial padded with zeros to three digits, plus a space: 42 gives "042 ", and
// being even it is maroon.
void TestRecordList::rendersEachRecordAsThreeColouredLines_data() {
    QTest::addColumn<int>("serial");
    QTest::addColumn<QByteArray>("website");
    QTest::addColumn<QString>("lead");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("1 is odd: blue") << 1 << QByteArray("bank.example") << "001 " << kBlue;
    QTest::newRow("2 is even: maroon") << 2 << QByteArray("bank.example") << "002 " << kMaroon;
    QTest::newRow("two digits") << 42 << QByteArray("bank.example") << "042 " << kMaroon;
    QTest::newRow("three digits") << 105 << QByteArray("bank.example") << "105 " << kBlue;
    QTest::newRow("the last serial") << 999 << QByteArray("bank.example") << "999 " << kBlue;
    // An empty website still takes its line, which then holds only the lead.
    QTest::newRow("empty website") << 7 << QByteArray() << "007 " << kBlue;
    // In Windows-1252 these bytes are an e with an acute accent and the euro sign; read as UTF-8
    // they would be invalid.
    QTest::newRow("Windows-1252 bytes") << 8 << QByteArray("caf\xe9 \x80") << "008 " << kMaroon;
}

void TestRecordList::rendersEachRecordAsThreeColouredLines() {
    QFETCH(int, serial);
    QFETCH(QByteArray, website);
    QFETCH(QString, lead);
    QFETCH(QColor, colour);
    ShownList shown;
    RecordListView& list = shown.list;
    list.Start();
    list.Add(serial, website.toStdString(), "alice", "S3cret!");
    list.Finish(ListScroll::Top);
    QCOMPARE(list.Lines(),
             (QStringList{"SERIAL/WEBSITE/LOGIN NAME/PASSWORD", lead + FromWindows1252(website.toStdString()),
                          lead + "alice", lead + "S3cret!"}));
    QCOMPARE(list.LineColour(0), list.palette().color(QPalette::Text));
    for (int line = 1; line <= 3; ++line) QCOMPARE(list.LineColour(line), colour);

    // Texts the window already holds as QStrings give the same lines.
    list.Start();
    list.Add(serial, FromWindows1252(website.toStdString()), QString("alice"), QString("S3cret!"));
    // Taken before Finish, so these are still the lines of the first fill, made from bytes. The
    // comparison below sets the second fill against them.
    const QStringList fromBytes = list.Lines();
    list.Finish(ListScroll::Top);
    QCOMPARE(list.Lines(), fromBytes);
}

void TestRecordList::overlongFieldsAreShownCut_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("cut");
    QTest::newRow("as long as a line may be shown") << int(kShownLineLength) << false;
    QTest::newRow("one character more") << int(kShownLineLength) + 1 << true;
    QTest::newRow("a megabyte") << (1 << 20) << true;
}

void TestRecordList::overlongFieldsAreShownCut() {
    QFETCH(int, length);
    QFETCH(bool, cut);
    // Different first and last characters show which end of the text is lost.
    std::string website(static_cast<std::size_t>(length), 'w');
    website.front() = 'A';
    website.back() = 'Z';
    // A cut text keeps its first kShownLineLength characters and gains an ellipsis. If the limit
    // were 5, "AwwwwZ" would become "Awwww" and the ellipsis, while "AwwwZ" would stay whole. The
    // serial lead does not count towards the limit.
    const QString expected =
        "003 " + (cut ? QString(kShownLineLength - 1, 'w').prepend('A') + kEllipsis : FromWindows1252(website));

    ShownList shown;
    shown.list.Start();
    shown.list.Add(3, website, "login", "pw");
    shown.list.Finish(ListScroll::Top);
    QCOMPARE(shown.list.LineText(1), expected);
    shown.list.Start();
    shown.list.Add(3, FromWindows1252(website), "login", "pw");
    shown.list.Finish(ListScroll::Top);
    QCOMPARE(shown.list.LineText(1), expected);
    QCOMPARE(shown.list.LineText(2), QString("003 login"));

    // The raw views cut the same way.
    QCOMPARE("003 " + ShownText(website), expected);
    // The list is as wide as its widest line, so a long line can be scrolled to.
    QCoreApplication::processEvents();
    QVERIFY(shown.list.horizontalScrollBar()->maximum() > 0);
}

void TestRecordList::scrollsAsTheWindowAsks_data() {
    QTest::addColumn<int>("scroll");
    QTest::newRow("top") << int(ListScroll::Top);
    QTest::newRow("end") << int(ListScroll::End);
    QTest::newRow("kept") << int(ListScroll::Keep);
}

void TestRecordList::scrollsAsTheWindowAsks() {
    QFETCH(int, scroll);
    ShownList shown(60);
    QVERIFY(shown.Bar()->maximum() > 0);
    // The middle differs from both ends, so a kept position can't be mistaken for a jump to the
    // top or the end.
    const int middle = shown.Bar()->maximum() / 2;
    shown.Bar()->setValue(middle);

    shown.Fill(60, ListScroll(scroll));  // the same records again, as after an amendment
    // Indexed by the ListScroll value, so the order must match the enum: Top is 0, End is 1 and
    // Keep is 2.
    const int expected[] = {0, shown.Bar()->maximum(), middle};
    QCOMPARE(shown.Bar()->value(), expected[scroll]);
}

void TestRecordList::nothingCanBeSelectedOrCopied() {
    ShownList shown(3);
    QGuiApplication::clipboard()->setText("before");
    QWidget* lines = shown.list.viewport();
    // Row 2 is the login line of record 1, after the header and the website.
    const QRect second = shown.list.visualRect(shown.list.model()->index(2, 0));
    // Press, drag down three rows and release: a gesture that would select several lines in an
    // ordinary list.
    QTest::mousePress(lines, Qt::LeftButton, {}, second.center());
    QTest::mouseMove(lines, second.center() + QPoint(0, 3 * second.height()));
    QTest::mouseRelease(lines, Qt::LeftButton, {}, second.center() + QPoint(0, 3 * second.height()));
    QVERIFY(!shown.list.selectionModel()->hasSelection());
    // The view's own copy would take the line the user is on: there is one.
    QVERIFY(shown.list.currentIndex().isValid());

    QTest::keyClick(&shown.list, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&shown.list, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    // Only some platforms, such as X11, have a separate selection clipboard that fills when text
    // is selected.
    if (QGuiApplication::clipboard()->supportsSelection())
        QVERIFY(!QGuiApplication::clipboard()->text(QClipboard::Selection).contains("user"));
    QVERIFY(!(shown.list.model()->flags(shown.list.model()->index(1, 0)) &
              (Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled)));
}

void TestRecordList::takesTheFocusOnAClickOnly() {
    QWidget window;
    // Tab order follows the order of creation, so the list sits between the two edits and Tab has
    // to skip it.
    auto* before = new QLineEdit(&window);
    auto* list = new RecordListView(&window);
    auto* after = new QLineEdit(&window);
    list->setGeometry(0, 30, 300, 100);
    after->move(0, 140);
    window.show();
    // Keyboard focus is only given within an active window, so the checks must wait for that.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(QApplication::focusWidget(), list);
}

void TestRecordList::clearAndRefillReplaceEveryLine() {
    ShownList shown(5);
    QCOMPARE(shown.list.LineCount(), 1 + 5 * 3);
    shown.list.Clear();
    // Clear removes the header too, so the count is 0 and not 1.
    QCOMPARE(shown.list.LineCount(), 0);
    QCOMPARE(shown.list.model()->rowCount(), 0);
    shown.Fill(2);
    QCOMPARE(shown.list.LineCount(), 1 + 2 * 3);
    QCOMPARE(shown.list.LineText(6), QString("002 pw2"));
    // A list being filled does not show until it is finished.
    shown.list.Start();
    shown.list.Add(9, QString("new.example"), QString("new"), QString("new"));
    QCOMPARE(shown.list.LineText(6), QString("002 pw2"));
    shown.list.Finish(ListScroll::Top);
    QCOMPARE(shown.list.Lines(), (QStringList{RecordListView::Header(), "009 new.example", "009 new", "009 new"}));
}

// A text that a box still shows shares its buffer with the list it came from:
// wiping the list's copy must not blank the box.
void TestRecordList::wipingLeavesSharedTextsAlone() {
    QString listed = FromWindows1252("pw-shown-in-a-box");
    // Copying a QString shares its buffer until one side changes, so both names refer to the same
    // characters here.
    const QString inTheBox = listed;
    WipeText(listed);
    QVERIFY(listed.isEmpty());
    QCOMPARE(inTheBox, QString("pw-shown-in-a-box"));

    // Here no other string holds the buffer, the opposite case to the one above.
    QString alone = FromWindows1252("pw-alone");
    WipeText(alone);
    QVERIFY(alone.isEmpty());
}

// Creates the application object that widgets need, then runs the slots. The moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestRecordList)
#include "tst_RecordList.moc"
