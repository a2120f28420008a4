// Nested suspensions of a view in the camera host: only the outermost suspension and the end of
// the outermost one reach the camera; a view whose flag was cleared outright starts afresh.
#include <gtest/gtest.h>

#include "vantor3/processing/camerahost.h"

namespace {

TEST(CameraHostSuspension, only_the_outermost_pair_stops_and_starts_the_camera)
{
    QVX_SourceCameraHost host;
    // The frame's pair around a pane's own pair (a tracker pane rebuilt while tracking switches).
    EXPECT_TRUE(host.SuspendView(2)) << "outer suspension stops the camera";
    EXPECT_FALSE(host.SuspendView(2)) << "inner suspension leaves it stopped";
    EXPECT_EQ(host.SuspensionDepth(2), 2);
    EXPECT_FALSE(host.ResumeView(2)) << "inner resume must not start a camera still suspended";
    EXPECT_TRUE(host.IsViewSuspended(2));
    EXPECT_TRUE(host.IsAnyViewSuspended());
    EXPECT_TRUE(host.ResumeView(2)) << "outer resume starts it once";
    EXPECT_FALSE(host.IsViewSuspended(2));
    EXPECT_EQ(host.SuspensionDepth(2), 0);
    // Other views are untouched throughout.
    EXPECT_FALSE(host.IsAnyViewSuspended());
}

TEST(CameraHostSuspension, unbalanced_and_reset_cases_end_the_suspension)
{
    QVX_SourceCameraHost host;
    // A resume without a suspension resumes (the callers that resume only conditionally).
    EXPECT_TRUE(host.ResumeView(0));
    EXPECT_FALSE(host.IsViewSuspended(0));

    // A view whose camera is set up anew clears its flag outright: the open suspensions go with
    // it, and the next suspension is the outermost again.
    host.SuspendView(1);
    host.SuspendView(1);
    host.SetViewSuspended(1, false);
    EXPECT_EQ(host.SuspensionDepth(1), 0);
    EXPECT_TRUE(host.SuspendView(1));
    EXPECT_TRUE(host.ResumeView(1));

    // Clearing every view ends every nesting.
    host.SuspendView(3);
    host.SuspendView(3);
    host.SetAllViewsSuspended(false);
    EXPECT_FALSE(host.IsViewSuspended(3));
    EXPECT_TRUE(host.SuspendView(3));

    // Views outside the table are refused.
    EXPECT_FALSE(host.SuspendView(-1));
    EXPECT_FALSE(host.ResumeView(kMaxVideoSources));
    EXPECT_FALSE(host.IsViewSuspended(kMaxVideoSources));
}

}  // namespace
