#include <QtTest>

#include <csignal>

#include <sys/resource.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "ProcessGuards.h"

using namespace kvx;

class TestProcessGuards : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QuitOnTerminationSignals([this] { ++quits_; }); }
    void noCoreDumpAfterTheCall();
    void terminationSignalsQuitTheProgram_data();
    void terminationSignalsQuitTheProgram();

private:
    int quits_ = 0;
};

// This test runs in a process of its own, so switching dumps off here stays here.
void TestProcessGuards::noCoreDumpAfterTheCall() {
    // Dumps allowed as far as this session lets them be, so the call has something to switch off.
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_CORE, &before), 0);
    before.rlim_cur = before.rlim_max;
    QCOMPARE(setrlimit(RLIMIT_CORE, &before), 0);
#ifdef __linux__
    QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
#endif
    QVERIFY(DisableCoreDumps());
    rlimit after{};
    QCOMPARE(getrlimit(RLIMIT_CORE, &after), 0);
    QCOMPARE(after.rlim_cur, rlim_t(0));
    QCOMPARE(after.rlim_max, rlim_t(0));
#ifdef __linux__
    // Not dumpable also keeps other processes of the same user from attaching to read memory.
    QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
#endif
}

void TestProcessGuards::terminationSignalsQuitTheProgram_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM, as a logout or kill sends") << SIGTERM;
    QTest::newRow("SIGINT, Ctrl+C in a terminal") << SIGINT;
    QTest::newRow("SIGHUP, the terminal closed") << SIGHUP;
}

// The signal only asks; the quit itself runs later in the event loop, where
// putting "end" on the clipboard is allowed.
void TestProcessGuards::terminationSignalsQuitTheProgram() {
    QFETCH(int, signal);
    const int before = quits_;
    QCOMPARE(std::raise(signal), 0);
    QCOMPARE(quits_, before);
    QTRY_COMPARE(quits_, before + 1);
}

QTEST_MAIN(TestProcessGuards)
#include "tst_ProcessGuards_posix.moc"
