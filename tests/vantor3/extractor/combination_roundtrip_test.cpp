// A source's own event combinations as the recorded-events export computes them, against the
// states the processor itself gave them: a processor evaluates its events and combinations frame
// by frame, its combination records come from the settings builder a recording takes them from,
// and each frame's event states go into the frame entries as the recorder lays them out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tracked_animal.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/extractor/eventexport.h"
#include "vantor3/formats/bytes.h"
#include "vantor3/formats/recordset.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/processing/eventeval.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/settingsrecordbuilder.h"

namespace {

class CombinationRoundTrip : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        DestroyAllSources();
        TheVideoConfig() = VideoConfigState{};
        DeleteAllGlobalEventCombs();
        for (int v = 0; v < kMaxVideoSources; ++v)
            ClearPublished(v);
    }
    // One frame with LED 0 and LED 1 moving fast (20 pixels per second) or standing still.
    void Drive(QVX_SourceProcessor& p, bool a, bool b)
    {
        for (int led = 0; led < 2; ++led) {
            QVX_LED& l = norv::test::TrackedAnimal(p).leds[static_cast<std::size_t>(led)];
            l.found = 1;
            l.Full().x = 0.0f;
            l.Full().y = 0.0f;
            l.speed = l.speedX = (led == 0 ? a : b) ? 20.0f : 0.0f;
            l.speedY = 0.0f;
        }
        QVX_FrameData f;
        f.data = pixels;
        f.width = 640;
        f.height = 480;
        f.bytesPerPixel = 4;
        f.stride = 640 * 4;
        ASSERT_TRUE(p.ProcessFrame(f));
    }
    std::uint8_t pixels[16] = {};
};

TEST_F(CombinationRoundTrip, computed_states_equal_the_processors_own)
{
    QVX_SourceProcessor* p = CreateSource(0)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
    ASSERT_NE(p, nullptr);
    p->SetFrameRate(10);
    p->SetTrackingMode(2);
    for (int led = 0; led < 2; ++led) {
        QVX_TrackEvent* e = p->AddEvent();
        e->SetTarget(QVX_EventSpeed);
        e->activeLed = led;
        e->condition = QVX_CondAtLeast;
        e->threshold = 10.0;
    }
    // 0: a AND b; 1: NOT 0; 2: 3 OR a (its operand computed after it); 3: a XOR b; 4: 1 AND
    // nothing (never on).
    for (int c = 0; c < 5; ++c)
        p->AddEventCombination();
    ASSERT_TRUE(p->SetCombinationOperand(0, 0, QVX_EventRefSource, 0, 0));
    ASSERT_TRUE(p->SetCombinationOperand(0, 1, QVX_EventRefSource, 0, 1));
    p->SetCombinationOperation(0, QVX_CombAnd);
    ASSERT_TRUE(p->SetCombinationOperand(1, 0, QVX_EventRefSourceComb, 0, 0));
    p->SetCombinationOperation(1, QVX_CombNot);
    ASSERT_TRUE(p->SetCombinationOperand(2, 0, QVX_EventRefSourceComb, 0, 3));
    ASSERT_TRUE(p->SetCombinationOperand(2, 1, QVX_EventRefSource, 0, 0));
    p->SetCombinationOperation(2, QVX_CombOr);
    ASSERT_TRUE(p->SetCombinationOperand(3, 0, QVX_EventRefSource, 0, 0));
    ASSERT_TRUE(p->SetCombinationOperand(3, 1, QVX_EventRefSource, 0, 1));
    p->SetCombinationOperation(3, QVX_CombXor);
    ASSERT_TRUE(p->SetCombinationOperand(4, 0, QVX_EventRefSourceComb, 0, 1));
    p->SetCombinationOperation(4, QVX_CombAnd);

    // The recording's event and combination records.
    SettingsRecordBuilder builder;
    settings::MemoryStream out;
    builder.AddTrackingEvents(out, 0);
    builder.AddCameraCombinations(out, 0);
    SettingsRecordSet set;
    settings::MemoryStream in(out.Contents());
    ASSERT_FALSE(set.ReadAll(in).damaged);
    ASSERT_EQ(set.GetRecordCount(1097), 5);

    DynHeader frame;
    frame.AddFrameTime();
    frame.AddFrameNumber();
    frame.AddEvent2header(2005);
    frame.AddEvent2header(2005);
    frame.MakeBuffers4DynValues();
    const std::vector<extract::EventExportItem> items = extract::RecordingEventItems(0, frame, &set);
    ASSERT_EQ(items.size(), 7u) << "two events and five combinations";
    ASSERT_TRUE(items[2].combinations);

    std::string live, computed;
    const int ab[] = {0, 1, 3, 2, 3, 0, 2, 1, 1, 3};
    for (int f = 0; f < 10; ++f) {
        Drive(*p, (ab[f] & 2) != 0, (ab[f] & 1) != 0);
        for (int e = 0; e < 2; ++e)
            frame.SetEventValue(2005, e, {p->GetEvent(e)->active, 0.0f, 0.0f});
        const std::vector<std::uint8_t> states = extract::SourceCombinationStates(frame, *items[2].combinations);
        ASSERT_EQ(states.size(), 5u);
        for (int c = 0; c < 5; ++c) {
            live += p->GetCombination(c)->active ? '1' : '0';
            computed += states[static_cast<std::size_t>(c)] ? '1' : '0';
        }
        live += ' ';
        computed += ' ';
    }
    EXPECT_EQ(computed, live);
    EXPECT_NE(live.find('1'), std::string::npos) << "the drive turns combinations on";
}

} // namespace
