#pragma once

#include <functional>

namespace kvx {

// Guards that hold for the whole process, so that no deciphered text outlives
// the run: set up once by main.

// Switches core dumps off, so that a crash never writes deciphered texts to
// disk; on Linux the process also becomes undumpable, which keeps other
// processes of the same user from attaching to it. On Windows, Windows Error
// Reporting leaves the program out (no crash dump, no upload) and no crash
// dialog waits for an answer. False when the system refused.
bool DisableCoreDumps();

// The program never means to own X's primary (middle-click) selection, yet a
// selection in any of its edits lands there; this drops it at once, so a
// login selected with the mouse does not paste with a middle click elsewhere.
// The clipboard is left alone.
void KeepPrimarySelectionEmpty();

// However the program is left (the loop ends, or the session asks it to save
// its work before logging out), "end" replaces the program's own last copy if
// it is still on the clipboard, so that what a clipboard manager is offered
// at exit is never a login or password.
void EndOwnClipboardCopyOnExit();

// SIGTERM, SIGINT and SIGHUP no longer kill the program outright: each calls
// quit from the event loop, so that the ways out above run. A signal ignored
// when the program started (nohup) stays ignored. On Windows the console's
// control events stand for the signals (Ctrl+C, Ctrl+Break, the console
// closed, logoff, shutdown); since the system ends the process as soon as a
// close, logoff or shutdown has been handled, "end" is put on the clipboard
// before the handler returns. Once per process, after the application object
// exists.
void QuitOnTerminationSignals(std::function<void()> quit);

// Where the system ends a session by messages of its own rather than through
// the application (Windows: WM_QUERYENDSESSION and WM_ENDSESSION, after which
// the process may be ended without the loop returning), "end" replaces the
// program's own copy when those arrive. Nothing to do elsewhere.
void EndOwnClipboardCopyWhenSessionEnds();

// Every end the program does not choose leaves its reason on standard error,
// since no core dump is ever written: a fatal message of Qt's, an exception
// that escaped, a fatal signal (POSIX) or an unhandled exception (Windows).
// Only the reason is written, never anything the program holds. Once, first
// thing in main.
void ReportAbnormalEnds();
// The system's part of it: fatal signals or unhandled exceptions.
void ReportFatalSignals();

// Lets the installer and the uninstaller see that a copy of the program runs,
// so that they ask for it to be ended before they replace or remove its file
// (Windows keeps a running program's file, and they would go on without it).
// Windows: a named mutex the system drops with the process. Nothing elsewhere.
void AnnounceRunningCopy();

// All of the above but the core dumps, with the program's own quit.
void GuardSecretsForRun();
// A termination signal (or Windows' console close) came since
// GuardSecretsForRun: what ends the program before its event loop runs.
bool EndAsked();

}  // namespace kvx
