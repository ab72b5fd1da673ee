#include <QtTest>

#include <QProcess>

#include <cstdlib>
#include <stdexcept>

#include "ProcessGuards.h"

using namespace kvx;

namespace {

// The ways a run may end that the program does not choose, as a child of the
// test ends them.
[[noreturn]] void EndAbnormally(const QByteArray& how) {
    ReportAbnormalEnds();
    DisableCoreDumps();
    if (how == "memory") {
        static int* volatile nowhere = nullptr;
        *nowhere = 1;
    } else if (how == "exception") {
        throw std::runtime_error("a step failed past every guard");
    } else if (how == "qfatal") {
        qFatal("the platform cannot go on");
    }
    std::abort();
}

}  // namespace

class TestAbnormalEnds : public QObject {
    Q_OBJECT

private slots:
    void eachEndSaysWhy_data();
    void eachEndSaysWhy();
};

// No core dump is ever written, so standard error is the one trace of an end
// nobody chose: each says what it was.
void TestAbnormalEnds::eachEndSaysWhy_data() {
    QTest::addColumn<QByteArray>("how");
    QTest::addColumn<QString>("said");
    QTest::newRow("invalid memory access") << QByteArray("memory")
                                           << "korvane-riruz ends: (SIGSEGV|unhandled exception 0xC0000005)";
    QTest::newRow("an exception past every guard")
        << QByteArray("exception") << "korvane-riruz ends: an exception escaped: a step failed past every guard";
    QTest::newRow("Qt's fatal error") << QByteArray("qfatal")
                                      << "korvane-riruz ends: Qt reported a fatal error: the platform cannot go on";
    QTest::newRow("abort") << QByteArray("abort") << "korvane-riruz ends: (SIGABRT|aborted)";
}

void TestAbnormalEnds::eachEndSaysWhy() {
    QFETCH(QByteArray, how);
    QFETCH(QString, said);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KVX_END_THIS_WAY", QString::fromLatin1(how));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    const QString error = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, qPrintable(error));
    QVERIFY2(QRegularExpression(said).match(error).hasMatch(), qPrintable(error));
}

int main(int argc, char** argv) {
    if (const QByteArray how = qgetenv("KVX_END_THIS_WAY"); !how.isEmpty()) EndAbnormally(how);
    QCoreApplication application(argc, argv);
    TestAbnormalEnds test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AbnormalEnds.moc"
