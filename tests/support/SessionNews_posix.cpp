#include "SessionNews.h"

namespace kvx::testing {

// D-Bus signals, not window messages: the end-to-end test sends those.
bool SendSessionNews(QWidget*, SessionEvents::Away) { return false; }

}  // namespace kvx::testing
