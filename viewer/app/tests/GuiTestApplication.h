#pragma once

// The one QApplication of a GUI test process (the offscreen platform the sandbox
// selects), made on first use and wired to the framework's message loop.

namespace viewer::testing {

void ensureGuiApplication();
// Runs pending Qt events and posted messages.
void settle();

} // namespace viewer::testing
