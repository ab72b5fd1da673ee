#pragma once

#include "SessionEvents.h"

class QWidget;

namespace kvx::testing {

// Sends the window the news the system itself would send it, where the system
// sends it as window messages (Windows: the session locked, about to sleep).
// False where the news comes another way.
bool SendSessionNews(QWidget* window, SessionEvents::Away why);

}  // namespace kvx::testing
