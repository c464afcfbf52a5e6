/*
 * Makes the QApplication on first use, never deletes it, and pumps messages for tests.
 */
#include "viewer/app/tests/GuiTestApplication.h"

#include "platform/afx/ui/MessagePump.h"

#include <QApplication>

namespace viewer::testing {

void ensureGuiApplication()
{
    // QApplication keeps references to argc and argv, so both must outlive it.
    static int argc = 1;
    static char name[] = "viewer-test";
    static char* argv[] = { name, nullptr };
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
    lumora::afx::ensureGuiThread();
}

void settle()
{
    lumora::afx::pumpMessages(10);
}

} // namespace viewer::testing
