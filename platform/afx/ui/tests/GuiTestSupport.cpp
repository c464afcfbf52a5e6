#include "platform/afx/ui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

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

namespace {

// The application exists before any test object (a window member of a fixture) is made.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { application(); }
};

const auto* registered = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

} // namespace lumora::afx::testing
