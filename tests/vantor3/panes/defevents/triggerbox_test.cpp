// The line rows of both panes with an open trigger box on a simulated board: the choices of the
// digital inputs and outputs, the input-line conflict text, and the signal type's descriptions
// and rows on an output line.
#include "defevents_fixture.h"

#include "platform/frontpanel/simboard.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/panes/defevents/defeventsrules.h"
#include "vantor3/panes/defevents/inputeventpropwnd.h"
#include "vantor3/panes/defevents/trackeventspropwnd.h"

namespace {

using namespace defevents;
using defevents_test::EventPaneFixture;

// Drives the rows of an input-event pane and a track-events pane against a simulated board,
// checking model, rows and prompts after the changes. SetUp must install the backend, add the
// board, build the device list and load the library before the box can identify itself, and then
// publishes the open box through g_pTrigBox. Each test picks an edition and adds events before it
// creates its pane, so the first grid already has their rows.
class WithTriggerBox : public EventPaneFixture {
protected:
    void SetUp() override
    {
        frontpanel::SetBackend(backend_);
        backend_->AddBoard(frontpanel::sim::ThreeWavelengthBox("A1"));
        // The old list is dropped and built again so that it picks up the board just added to the
        // simulated backend.
        ReleaseFrontPanelDeviceList();
        BuildFrontPanelDeviceList();
        ASSERT_TRUE(LoadFrontPanelLibrary(NORV_FRONTPANEL_DIR));
        TrigBoxTiming timing;
        // 600000 ms is ten minutes, so the idle timeout does not strike during a test; the empty
        // sleep keeps the box's waits from costing time.
        timing.workerIdleTimeoutMs = 600000;
        timing.sleep = [](DWORD) {};
        box_ = std::make_unique<QVX_TrigBox>(timing);
        ASSERT_TRUE(box_->IdentifyBox());
        ASSERT_TRUE(box_->IsOpen());
        g_pTrigBox = box_.get();
    }
    void TearDown() override
    {
        // The panes go while the box still exists, and the global pointer is cleared before the
        // object behind it is destroyed.
        inputPane_.reset();
        trackPane_.reset();
        g_pTrigBox = nullptr;
        box_.reset();
        ReleaseFrontPanelDeviceList();
        frontpanel::SetBackend(nullptr);
    }

    std::shared_ptr<frontpanel::sim::SimulatedBackend> backend_ = std::make_shared<frontpanel::sim::SimulatedBackend>();
    std::unique_ptr<QVX_TrigBox> box_;
    std::unique_ptr<CInputEventPropPane> inputPane_;
    std::unique_ptr<CTrackEventsPropPane> trackPane_;
};

TEST_F(WithTriggerBox, Input_lines_list_the_twelve_inputs_and_name_the_conflict)
{
    UseEdition("BCL");
    AddInputEvent();
    AddInputEvent();
    inputPane_ = std::make_unique<CInputEventPropPane>();
    inputPane_->CreateClient(&parent_);
    ui::CPropertyGridItem* line0 = inputPane_->GetWnd().FindItem(Id(0, 3));
    const std::vector<std::string> choices = Choices(line0);
    // Twelve inputs plus the leading "Please Select" make 13, so channel k stands at choices[k +
    // 1].
    ASSERT_EQ(13u, choices.size());
    EXPECT_EQ("Please Select", choices[0]);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(box_->GetDigitalInputName(QVX_TrigBox::ChannelToIndex(k)), choices[static_cast<std::size_t>(k + 1)]);

    Change(line0, choices[1]);  // channel 0: line 6
    EXPECT_EQ(6, GlobalEventLists().GetInputEvent(0)->inputLine);
    ui::CPropertyGridItem* line1 = inputPane_->GetWnd().FindItem(Id(1, 3));
    // Taking the same line for the second event is refused: its stored line stays -1 and the row
    // falls back to the first choice. Enum counts from 1, so 1 means "Please Select" and the 2
    // expected after the rebuild means choices[1].
    Change(line1, choices[1]);
    EXPECT_EQ(-1, GlobalEventLists().GetInputEvent(1)->inputLine);
    EXPECT_EQ(1, Enum(line1));
    EXPECT_EQ(std::vector<std::string>{InputLineConflictMessage(box_->GetDigitalInputName(6), "Input Event 1", "IE1")},
              prompts_.Texts());
    // A rebuild shows the stored line.
    inputPane_->GetWnd().BuildGrid();
    EXPECT_EQ(2, Enum(inputPane_->GetWnd().FindItem(Id(0, 3))));
}

TEST_F(WithTriggerBox, Output_rows_follow_the_line_and_the_signal_type)
{
    UseEdition("BC");
    QVX_SourceProcessor* p = MakeSource(0, 1);
    SetMode(1);
    p->AddEvent();
    trackPane_ = std::make_unique<CTrackEventsPropPane>(TrackEventsPaneId(0));
    trackPane_->CreateClient(&parent_);
    CTrackEventsPropWnd& wnd = trackPane_->GetWnd();
    ui::CPropertyGridItem* out = wnd.FindItem(Id(0, kOutput));
    const std::vector<std::string> choices = Choices(out);
    ASSERT_EQ(13u, choices.size());
    EXPECT_EQ(box_->GetDigitalOutputName(QVX_TrigBox::ChannelToIndex(0)), choices[1]);

    Change(out, choices[1]);
    // The stored number is the line index, not the position in the list: choices[1] is channel 0,
    // whose index is 6.
    EXPECT_EQ(6, p->GetEventBitNumber(0));
    ui::CPropertyGridItem* type = wnd.FindItem(Id(0, kSignalType));
    ui::CPropertyGridItem* pulse = wnd.FindItem(Id(0, kPulseDuration));
    EXPECT_FALSE(type->IsHidden());
    EXPECT_FALSE(pulse->IsHidden());

    Change(type, "Level");
    EXPECT_EQ(1, p->GetEventSignalType(0));
    EXPECT_TRUE(pulse->IsHidden());
    const std::string label = p->GetEventLabel(0);
    EXPECT_EQ(FormatText("Digital output signal for Event %s is a continuous level. It changes from high to low when "
                        "Event %s happens and stays low while the event is true",
                        label.c_str(), label.c_str()),
              type->GetDescription());
    {
        // The choice has to reach the box as well: signal type 1 appears as mode 1 of output 6,
        // read under the box's own lock.
        EnterCriticalSection(&box_->m_lock);
        EXPECT_EQ(1, box_->m_digitalOutputs[6].mode);
        LeaveCriticalSection(&box_->m_lock);
    }
    Change(type, "Pulse");
    EXPECT_EQ(0, p->GetEventSignalType(0));
    EXPECT_FALSE(pulse->IsHidden());
    EXPECT_EQ("Digital output signal is a pulse", type->GetDescription());
    // Another event on the same line is refused with the model's text.
    p->AddEvent();
    // The second event was added after the pane was created, so the grid is rebuilt before its row
    // is looked up.
    wnd.BuildGrid();
    ui::CPropertyGridItem* out1 = wnd.FindItem(Id(1, kOutput));
    Change(out1, choices[1]);
    EXPECT_EQ(-1, p->GetEventBitNumber(1));
    EXPECT_EQ(1, Enum(out1));
    ASSERT_FALSE(prompts_.Texts().empty());
    EXPECT_NE(std::string::npos, prompts_.Texts().back().find("cannot be used, since it is already in use by Event"));
}

} // namespace
