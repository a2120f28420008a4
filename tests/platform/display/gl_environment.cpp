/*
 * Registers a GoogleTest environment during static initialisation; its SetUp builds the one
 * QApplication if DISPLAY is set, and its TearDown destroys it after the last test.
 * HaveGlApplication is therefore true only between those two calls.
 */
#include "gl_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/x_display_hold.h"

namespace {

std::unique_ptr<QApplication> g_app;
bool g_haveDisplay = false;

class GlEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        qputenv("QT_QPA_PLATFORM", "xcb");
        // The display cannot reset under the application's connection while this one is open.
        norv::test::XDisplayHold hold;
        g_app = std::make_unique<QApplication>(argc_, argv_);
        g_haveDisplay = true;
    }
    void TearDown() override { g_app.reset(); }

private:
    // QApplication keeps references to argc and argv, so they live in this object, which outlasts
    // it.
    int argc_ = 1;
    char name_[16] = "display_test";
    char* argv_[2] = {name_, nullptr};
};

[[maybe_unused]] ::testing::Environment* const kGlEnvironment =
    ::testing::AddGlobalTestEnvironment(new GlEnvironment);

} // namespace

namespace norv::test {

bool HaveGlApplication() { return g_haveDisplay && g_app != nullptr; }

} // namespace norv::test
