// The main of the GUI test programs: the GUI runtime on the offscreen platform, then the tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/gui_runtime.h"

int main(int argc, char** argv) {
    // Also when ctest lists the tests, which happens without the tests' environment.
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" MOYING_FIXTURES_DIR "/screens/desktop.json",
           0);
    ::testing::InitGoogleTest(&argc, argv);
    moying::GuiRuntime runtime(argc, argv);
    return RUN_ALL_TESTS();
}
