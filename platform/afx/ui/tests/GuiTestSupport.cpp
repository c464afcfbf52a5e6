#include "platform/afx/ui/tests/GuiTestSupport.h"

#include <memory>

namespace lumora::afx::testing {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "AfxUiTest";
    static char* argv[] = { name, nullptr };
    static auto* instance = new QApplication(argc, argv);
    ensureGuiThread();
    return *instance;
}

} // namespace lumora::afx::testing
