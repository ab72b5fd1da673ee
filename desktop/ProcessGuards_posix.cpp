#include "ProcessGuards.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace kvx {
namespace {

// Written by the signal handler, read by the event loop: a handler may do
// little more than write(), so the real work waits for the loop.
int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// Only write() is safe here: the line is put together from fixed texts.
void OnFatalSignal(int signal) {
    const int savedErrno = errno;
    const char* name = signal == SIGSEGV  ? "SIGSEGV (invalid memory access)"
                       : signal == SIGABRT ? "SIGABRT (aborted)"
                       : signal == SIGBUS  ? "SIGBUS (bus error)"
                       : signal == SIGFPE  ? "SIGFPE (arithmetic error)"
                       : signal == SIGILL  ? "SIGILL (illegal instruction)"
                                           : "a fatal signal";
    const char prefix[] = "korvane-riruz ends: ";
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, prefix, sizeof prefix - 1);
    written = ::write(STDERR_FILENO, name, std::strlen(name));
    written = ::write(STDERR_FILENO, "\n", 1);
    errno = savedErrno;
    ::raise(signal);  // the handler was reset: the system's own end follows
}

void DrainSignalPipe() {
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

void ReportFatalSignals() {
    struct sigaction action = {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) sigaction(signal, &action, nullptr);
}

bool DisableCoreDumps() {
    const rlimit none{0, 0};
    bool off = setrlimit(RLIMIT_CORE, &none) == 0;
#ifdef __linux__
    off = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && off;
#endif
    return off;
}

void AnnounceRunningCopy() {}  // packages are installed by the system, whatever runs

// X11 and Wayland sessions end the program through the session manager
// (commitDataRequest) or a signal, both handled already.
void EndOwnClipboardCopyWhenSessionEnds() {}

void QuitOnTerminationSignals(std::function<void()> quit) {
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [quit = std::move(quit)] {
        DrainSignalPipe();
        quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal ignored from the start stays ignored: nohup means it.
        struct sigaction before = {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace kvx
