#pragma once

#include <functional>

namespace kvx {

// Guards that hold for the whole process, so that no deciphered text outlives
// the run: set up once by main.

// Switches core dumps off, so that a crash never writes deciphered texts to
// disk; on Linux the process also becomes undumpable, which keeps other
// processes of the same user from attaching to it. False when the system
// refused.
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
// when the program started (nohup) stays ignored. Once per process, after the
// application object exists.
void QuitOnTerminationSignals(std::function<void()> quit);

// All of the above but the core dumps, with the program's own quit.
void GuardSecretsForRun();

}  // namespace kvx
