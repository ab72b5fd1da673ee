#pragma once

namespace kvx {

// Before the application object exists: readies what the system needs so the
// program can show its windows, and arranges that a start which cannot show
// them says why where the user will read it. False when the program must end
// at once (with code 2); the reason has been given.
bool PrepareGraphicalSession();

// Once the main window is built: puts back what the program changed in its
// environment for its own start, so that the programs it starts (the browser)
// get the session's environment as the session gave it.
void GraphicalSessionStarted();

}  // namespace kvx
