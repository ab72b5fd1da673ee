#include <QtTest>

#include <QAbstractNativeEventFilter>
#include <QClipboard>

#include <windows.h>

#include "Clipboard.h"
#include "ProcessGuards.h"

using namespace kvx;

namespace {

// Sees each message Qt's event loop hands to the native filters; installed
// after the program's own, so it runs first and proves a message was taken.
class MessageSeen : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "windows_generic_MSG") last = static_cast<const MSG*>(message)->message;
        return false;
    }
    UINT last = WM_NULL;
};

QString ClipboardText() { return QGuiApplication::clipboard()->text(); }

// Where error reporting keeps the programs it leaves out: the documented key,
// and the one Wine's error reporting uses.
constexpr const wchar_t* kExcludedKeys[] = {
    L"Software\\Microsoft\\Windows\\Windows Error Reporting\\ExcludedApplications",
    L"Software\\Microsoft\\Windows Error Reporting\\ExcludedApplications"};

bool ExcludedFromErrorReporting(const wchar_t* exeName) {
    for (const wchar_t* key : kExcludedKeys) {
        DWORD value = 0;
        DWORD size = sizeof value;
        if (RegGetValueW(HKEY_CURRENT_USER, key, exeName, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS &&
            value != 0)
            return true;
    }
    return false;
}

void ForgetExclusion(const wchar_t* exeName) {
    for (const wchar_t* key : kExcludedKeys) RegDeleteKeyValueW(HKEY_CURRENT_USER, key, exeName);
}

}  // namespace

class TestProcessGuards : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void noCrashDumpAfterTheCall();
    void consoleControlEventQuitsTheProgram();
    void endOfSessionPutsEndOnTheClipboard_data();
    void endOfSessionPutsEndOnTheClipboard();

private:
    int quits_ = 0;
    MessageSeen seen_;
};

void TestProcessGuards::initTestCase() {
    // Run by ctest the test may have no console of its own; console events need one.
    AllocConsole();  // refused, harmlessly, when there is one
    QuitOnTerminationSignals([this] { ++quits_; });
    EndOwnClipboardCopyWhenSessionEnds();
    qApp->installNativeEventFilter(&seen_);
}

// This test runs in a process of its own, so what the call changes stays here.
void TestProcessGuards::noCrashDumpAfterTheCall() {
    SetErrorMode(0);
    ForgetExclusion(L"tst_ProcessGuards.exe");  // from an earlier run in the same Wine prefix
    QVERIFY(!ExcludedFromErrorReporting(L"tst_ProcessGuards.exe"));
    QVERIFY(DisableCoreDumps());
    const UINT mode = GetErrorMode();
    // No crash box keeping the process, and its memory, alive.
    QVERIFY(mode & SEM_NOGPFAULTERRORBOX);
    QVERIFY(mode & SEM_FAILCRITICALERRORS);
    QVERIFY(ExcludedFromErrorReporting(L"tst_ProcessGuards.exe"));
}

// Ctrl+C is the one event a program can raise itself (Wine raises no
// Ctrl+Break); close, logoff and shutdown come from the system and take the
// same way through the handler. The handler waits until "end" is on the
// clipboard, since for those the process is ended as soon as it returns.
void TestProcessGuards::consoleControlEventQuitsTheProgram() {
    CopySecretToClipboard("s3cret login");
    const int before = quits_;
    QVERIFY2(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), "the test runs without a console");
    QTRY_COMPARE(quits_, before + 1);
    QCOMPARE(ClipboardText(), QStringLiteral("end"));
}

void TestProcessGuards::endOfSessionPutsEndOnTheClipboard_data() {
    QTest::addColumn<uint>("message");
    QTest::addColumn<qulonglong>("wParam");
    QTest::addColumn<QString>("left");
    QTest::newRow("logoff asked") << uint(WM_QUERYENDSESSION) << 0ULL << "end";
    QTest::newRow("session ends") << uint(WM_ENDSESSION) << 1ULL << "end";
    QTest::newRow("end of session cancelled") << uint(WM_ENDSESSION) << 0ULL << "s3cret password";
}

void TestProcessGuards::endOfSessionPutsEndOnTheClipboard() {
    QFETCH(uint, message);
    QFETCH(qulonglong, wParam);
    QFETCH(QString, left);
    CopySecretToClipboard("s3cret password");
    seen_.last = WM_NULL;
    QVERIFY(PostThreadMessageW(GetCurrentThreadId(), message, WPARAM(wParam), LPARAM(ENDSESSION_LOGOFF)));
    QTRY_COMPARE(seen_.last, UINT(message));
    QCOMPARE(ClipboardText(), left);
}

QTEST_MAIN(TestProcessGuards)
#include "tst_ProcessGuards_win.moc"
