// The base of a window case: a display to show the window on (the case is skipped without one)
// and a temp folder of the case's own for the program's home and files. The program itself is a
// WindowApp the case starts on that folder.
#pragma once

#include <gtest/gtest.h>

#include "gl_environment.h"
#include "support/temp_dir.h"
#include "window_app.h"

namespace norv::window {

class WindowCase : public ::testing::Test {
protected:
    void SetUp() override { NORV_REQUIRE_DISPLAY(); }
    norv::test::TempDir dir_;
};

}  // namespace norv::window
