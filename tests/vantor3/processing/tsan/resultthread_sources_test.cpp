// The result thread runs for the whole program and reads the current source whenever a
// processor signals new results, while the UI thread makes and destroys the sources at a
// configuration switch. Run under ThreadSanitizer (label "tsan") a read of a slot being replaced,
// or of a source being destroyed, is reported; in every build the loop must end without a crash.
#include "platform/win/kernel.h"
#include "vantor3/processing/resultthread.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <gtest/gtest.h>

TEST(ResultThreadSources, sources_made_and_destroyed_under_a_signalled_result_thread_are_read_safely)
{
    constexpr int kView = 0;
    SetResultSource(kView);
    QVX_ResultThread results;
    ASSERT_TRUE(results.Start());
    HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, kResultReadyEventName);
    ASSERT_NE(ready, nullptr);
    for (int k = 0; k < 300; ++k) {
        QVX_Source* s = CreateSource(kView);
        ASSERT_NE(s, nullptr);
        QVX_SourceProcessor* p = s->CreateProcessor(nullptr, nullptr, 16, 16, kView);
        ASSERT_NE(p, nullptr);
        p->SetEventStatViewOpen(true);
        SetEvent(ready);
        if (k % 3 == 0)
            Sleep(0);
        DestroySource(kView);
        SetEvent(ready);
    }
    results.Stop();
    CloseHandle(ready);
    SetResultSource(-1);
    EXPECT_EQ(GetSource(kView), nullptr);
    // No notify window was given, so nothing was posted.
    EXPECT_EQ(results.GetPostedCount(), 0);
}
