// The count of tracked objects whose coordinates the first source sends over the data link:
// by tracking mode the body's centre and motion measure, the LEDs or the markers; none for the
// other sources.
#include <gtest/gtest.h>

#include "vantor3/core/edition.h"
#include "vantor3/panes/proptracker/trackerlogic.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

using trk::GetSentObjectCount;

TEST(SentObjectCount, counts_the_objects_of_the_tracking_mode_of_the_first_source_only)
{
    QVX_SourceProcessor first(0, CVantorEdition());
    first.SetBodyCGSentToMmf(true);
    first.SetMotionMeasureSentToMmf(true);
    first.SetLedCGSentToMmf(2, true);
    for (int m : {0, 4, 7})
        first.SetMarkerCGSentToMmf(m, true);
    const int expected[] = {0, 2, 1, 3, 3};  // modes 0 to 4
    for (int mode = 0; mode <= 4; ++mode) {
        first.SetTrackingMode(mode);
        EXPECT_EQ(GetSentObjectCount(first), expected[mode]) << "mode " << mode;
    }
    QVX_SourceProcessor second(1, CVantorEdition());
    second.SetTrackingMode(3);
    for (int m : {0, 4, 7})
        second.SetMarkerCGSentToMmf(m, true);
    EXPECT_EQ(GetSentObjectCount(second), 0);
}

}  // namespace
