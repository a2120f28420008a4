// The result thread runs for the whole program and reads the current source whenever a
// processor signals new results, while the UI thread makes and destroys the sources at a
// configuration switch. Each round signals the thread with the slot empty, with the source made
// but its processor not yet given, and with both in place (when a notice must be posted), then
// destroys the source and signals again. Under ThreadSanitizer (label "tsan") a read of a slot
// or a processor pointer being replaced, or of a source being destroyed, is reported.
#include "platform/win/kernel.h"
#include "platform/win/window.h"
#include "vantor3/processing/resultthread.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(ResultThreadSources, sources_made_and_destroyed_under_a_signalled_result_thread_are_read_safely)
{
    constexpr int kView = 0;
    constexpr int kRounds = 200;
    HWND notices = win::RegisterWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    ASSERT_NE(notices, nullptr);
    SetResultSource(kView);
    QVX_ResultThread results;
    ASSERT_TRUE(results.Start());
    HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, kResultReadyEventName);
    ASSERT_NE(ready, nullptr);
    for (int k = 0; k < kRounds; ++k) {
        QVX_Source* s = CreateSource(kView);
        ASSERT_NE(s, nullptr);
        SetEvent(ready);
        QVX_SourceProcessor* p = s->CreateProcessor(notices, nullptr, 16, 16, kView);
        ASSERT_NE(p, nullptr);
        p->SetEventStatViewOpen(true);
        const int posted = results.GetPostedCount();
        SetEvent(ready);
        // The thread posts once it has seen the processor in place.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (results.GetPostedCount() == posted && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GT(results.GetPostedCount(), posted) << "round " << k;
        DestroySource(kView);
        SetEvent(ready);
    }
    results.Stop();
    CloseHandle(ready);
    SetResultSource(-1);
    DestroyWindow(notices);
    EXPECT_EQ(GetSource(kView), nullptr);
}
