// Edits in the definition panes after a settings load, through the real main frame on the paced
// three-wavelength rig while its cameras stream: the Scene, Combo, Global Combo, Input Events and
// Analysis Parameters panes are rebuilt from the loaded file, and a row typed into afterwards
// changes the loaded element it shows (the rows of the elements the load removed are gone).
// The frame threads read the zones, combinations and input events while the user interface
// edits them, so the test also runs under ThreadSanitizer (label "tsan").
#include <QSlider>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "seams_fixture.h"
#include "platform/ui/prompts.h"
#include "platform/ui/propgrid.h"
#include "vantor3/core/packedid.h"
#include "vantor3/mainframe/mainfrm_panereg.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/trackevent.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/defanalysis/analparam.h"
#include "vantor3/panes/defanalysis/analrules.h"
#include "vantor3/panes/defanalysis/combrules.h"
#include "vantor3/panes/defanalysis/eventcomb.h"
#include "vantor3/panes/defevents/defeventsenv.h"
#include "vantor3/panes/defevents/defeventsrules.h"
#include "vantor3/panes/defevents/inputeventpropwnd.h"
#include "vantor3/panes/defscene/arenazonespropwnd.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/shell/customgriditems.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

class PaneEditsTest : public SeamsRigTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SeamsRigTest::SetUp());
        winApp_.SetPrompts(&ui_);
    }

    // Types `text` into a row as the user does: the value, then the grid's change notice.
    static void Type(ui::CPropertyGridItem* item, const std::string& text)
    {
        ASSERT_NE(item, nullptr);
        item->SetValue(text);
        item->GetGrid()->Notify(ui::PGN_VALUE_CHANGED, reinterpret_cast<LPARAM>(item));
    }
    static void Tick(ui::CPropertyGridItem* item, bool on)
    {
        auto* box = dynamic_cast<shell::CQVXCustomCheckBoxItem*>(item);
        ASSERT_NE(box, nullptr);
        box->SetCheck(on);
        item->GetGrid()->Notify(ui::PGN_VALUE_CHANGED, reinterpret_cast<LPARAM>(item));
    }
    // Both streaming sources deliver `more` frames beyond what they have processed so far.
    static bool Streaming(int more)
    {
        int from[2];
        for (int i = 0; i < 2; ++i)
            from[i] = GetSourceProcessor(i) ? GetSourceProcessor(i)->GetFramesProcessed() : 0;
        return WaitUntil([&] {
            for (int i = 0; i < 2; ++i)
                if (!GetSourceProcessor(i) || GetSourceProcessor(i)->GetFramesProcessed() < from[i] + more)
                    return false;
            return true;
        });
    }
    // The pane's toolbar command, as its button sends it.
    template <class W>
    static void Command(W* wnd, UINT id)
    {
        ASSERT_NE(wnd, nullptr);
        ASSERT_TRUE(wnd->OnCmdMsg(id, ui::CmdCode::Execute, nullptr)) << id;
        Pump();
    }
    // Elements `from` to `to` - 1 of each pane: a zone of source 0 and an input event added with
    // their panes' commands; a combination of source 0 and a global combination made in the model
    // (a new one is refused while the last one has no operands) and shown by the panes' rebuild.
    void AddElements(int from, int to)
    {
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        for (int i = from; i < to; ++i) {
            Command(Scene(), ID_SCENE_ADD_ZONE);
            Command(InputEventWndPtr, ID_ADD_INPUT_EVENT);
            {
                // The zone's boundary, as drawn on the video (a next zone needs it).
                QVX_ProcessorLock hold(*p);
                ASSERT_NE(p->AddZoneCircle(i, 100 + 40 * i, 100, 15, 15, 0, 3), nullptr);
            }
            {
                defevents::AllProcessorLocks all;
                std::lock_guard<std::recursive_mutex> hold(GlobalEventLists().GetLock());
                ASSERT_NE(p->AddEventCombination(), nullptr);
                ASSERT_NE(GlobalEventLists().AddGlobalEventComb(), nullptr);
            }
        }
        frame_->RefreshPanesAfterSettings();
        Pump();
    }

    CArenaZonesPropWnd* Scene() const { return PaneWndAt(SceneWndTable, 0); }
    CEventCombLitePropWnd* Combo() const { return PaneWndAt(EventCombLiteWndTable, 0); }

    // Every message box is answered with its default button and kept: the test expects none.
    ui::ScriptedPrompts ui_{"NorvPhoto"};
};

TEST_F(PaneEditsTest, an_edit_after_a_load_changes_the_loaded_element_in_every_definition_pane)
{
    ASSERT_NO_FATAL_FAILURE(MakeExperimentCurrent("Edits"));
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_TRUE(IsBehavioralSource(0));
    // Combinations need a tracking mode and a single event to combine.
    ASSERT_TRUE(frame_->OnCmdMsg(32820, ui::CmdCode::Execute, nullptr));  // whole-body tracking
    {
        QVX_ProcessorLock hold(*p);
        ASSERT_NE(p->AddEvent(), nullptr);
    }
    for (int id : {SourcePaneId(SourcePaneKind::Scene, 0), SourcePaneId(SourcePaneKind::Combo, 0), PaneId::GlobalCombo,
                   PaneId::InputEvents, PaneId::AnalysisParameters})
        ASSERT_NE(frame_->PresentPane(id), nullptr) << id;
    Pump();
    ASSERT_TRUE(IsScenePaneOpen(0));
    ASSERT_TRUE(IsEventCombPaneOpen());
    ASSERT_TRUE(IsInputEventPaneOpen());
    ASSERT_TRUE(IsAnalParamPaneOpen());

    // The file holds one of each; three of each are on show when it is loaded again.
    ASSERT_NO_FATAL_FAILURE(AddElements(0, 1));
    ASSERT_EQ(ui_.Texts(), std::vector<std::string>{});
    const std::string file = (dir_ / "edits.ktst").string();
    ASSERT_TRUE(frame_->SaveSettingsToFile(file));
    ASSERT_NO_FATAL_FAILURE(AddElements(1, 3));
    ASSERT_EQ(p->GetZoneCount(), 3) << "messages: " << ui_.Texts().size();
    ASSERT_NE(Scene()->FindItem(SceneItemId(kSceneKindZone, 2, 0, kSceneRowName)), nullptr);
    ASSERT_NE(Combo()->FindItem(MakePackedId16x16(2, defcomb::kCodeName)), nullptr);
    ASSERT_NE(EventCombWndPtr->FindItem(MakePackedId16x16(2, defcomb::kCodeName)), nullptr);
    ASSERT_NE(InputEventWndPtr->FindItem(MakePackedId16x16(2, defevents::kInputName)), nullptr);
    const UINT zoneTime = MakePackedId4x8x20(defanal::kKindZone, defanal::kCodeFirstParameter, 0);
    const UINT laterZoneTime = MakePackedId4x8x20(defanal::kKindZone, defanal::kCodeFirstParameter, 2);
    ASSERT_NE(AnalParamWndPtr->FindItem(laterZoneTime), nullptr);
    ASSERT_TRUE(Streaming(3));

    ASSERT_TRUE(frame_->LoadSettingsFile(file));
    Pump();
    QVX_GlobalEventLists& lists = GlobalEventLists();
    {
        QVX_ProcessorLock hold(*p);
        ASSERT_EQ(p->GetArena()->GetZoneCount(), 1);
        ASSERT_EQ(p->GetCombinationCount(), 1);
    }
    ASSERT_EQ(lists.GetGlobalCombCount(), 1);
    ASSERT_EQ(lists.GetInputEventCount(), 1);
    // The rows of the elements the load removed are gone.
    EXPECT_EQ(Scene()->FindItem(SceneItemId(kSceneKindZone, 2, 0, kSceneRowName)), nullptr);
    EXPECT_EQ(Combo()->FindItem(MakePackedId16x16(2, defcomb::kCodeName)), nullptr);
    EXPECT_EQ(EventCombWndPtr->FindItem(MakePackedId16x16(2, defcomb::kCodeName)), nullptr);
    EXPECT_EQ(InputEventWndPtr->FindItem(MakePackedId16x16(2, defevents::kInputName)), nullptr);
    EXPECT_EQ(AnalParamWndPtr->FindItem(laterZoneTime), nullptr);

    // The rows left edit the loaded elements, while both sources go on streaming.
    Type(Scene()->FindItem(SceneItemId(kSceneKindZone, 0, 0, kSceneRowName)), "renamed zone");
    Type(Combo()->FindItem(MakePackedId16x16(0, defcomb::kCodeName)), "renamed comb");
    Type(EventCombWndPtr->FindItem(MakePackedId16x16(0, defcomb::kCodeName)), "renamed global");
    Type(InputEventWndPtr->FindItem(MakePackedId16x16(0, defevents::kInputName)), "renamed input");
    Tick(AnalParamWndPtr->FindItem(zoneTime), true);
    EXPECT_TRUE(Streaming(3)) << "the frames go on reaching the processors";
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{}) << "no edit was refused";
    {
        QVX_ProcessorLock hold(*p);
        EXPECT_EQ(p->GetZone(0)->name, "renamed zone");
        EXPECT_EQ(p->GetCombination(0)->name, "renamed comb");
    }
    {
        std::lock_guard<std::recursive_mutex> hold(lists.GetLock());
        EXPECT_EQ(lists.GetGlobalComb(0)->name, "renamed global");
        EXPECT_EQ(lists.GetInputEvent(0)->name, "renamed input");
    }
    QVX_AnalElemList& elements = GlobalAnalElemList();
    const int position = elements.FindZoneElement(0);
    ASSERT_GE(position, 0);
    EXPECT_TRUE(defanal::ElementFlag(*elements.GetElement(static_cast<std::size_t>(position)), 0));
}

} // namespace
