// The QApplication of the display tests: made once before the first test on the xcb platform,
// which needs an X display (the test script runs the tests under xvfb-run, where Mesa gives
// OpenGL). Without a display every test fails with a message saying so.
#pragma once

namespace norv::test {

// True when the application object exists; false (with the reason printed) when no X display
// could be opened.
bool HaveGlApplication();

} // namespace norv::test

// Fails the test when there is no X display to render on.
#define NORV_REQUIRE_DISPLAY()                                                                        \
    do {                                                                                             \
        if (!::norv::test::HaveGlApplication())                                                      \
            FAIL() << "no X display: the display tests need one with OpenGL (run them with "         \
                      "xvfb-run -a ctest ...)";                                                      \
    } while (0)
