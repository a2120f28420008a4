// The QApplication of the screen test program: on the X display that DISPLAY names (the test
// script runs ctest under xvfb-run), or, with no display, offscreen for the tests to skip.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

#include "support/x_display_hold.h"

namespace {

class QtX11Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        else
            qputenv("QT_QPA_PLATFORM", "xcb");
        // The display cannot reset under the application's connection while this one is open.
        norv::test::XDisplayHold hold;
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "norvui_screen";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtX11Environment);

} // namespace
