// What a user changes in an experiment is kept in the current overlay and is there again after the
// program restarts: the real main frame of the default edition on the simulated three-wavelength
// rig, an experiment made in the experiment browser, the whole-body tracker's background taken and
// the processor's "background image ready" notice delivered to the frame as the processor posts
// it (the image goes beside the overlay's settings store), the trajectory and object transparency
// moved on the Global pane's sliders (the overlay's store takes them at once), the frame closed
// and made again, the experiment chosen in the browser.
#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <filesystem>
#include <vector>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "session_frame_fixture.h"
#include "norvui/modaldlg.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/formats/storeformat.h"
#include "vantor3/formats/storerecordsb.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/model/experiment.h"
#include "vantor3/panes/exper/experdialogs.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propglobal/globalitems.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/shell/customslideritems.h"

namespace fs = std::filesystem;
using norv::test::Pump;
using norv::test::WaitUntil;

namespace {

constexpr UINT kWholeBody = 32820;
constexpr UINT kBackgroundReady = WM_USER + 0x13;

std::vector<std::uint8_t> BackgroundOf(QVX_SourceProcessor& p)
{
    std::vector<std::uint8_t> image(static_cast<size_t>(p.GetFrameWidth()) * p.GetFrameHeight() * 4);
    if (!p.CopyBackgroundImage(image.data(), image.size()))
        image.clear();
    return image;
}

// The last tracking display record with nose and tail of a source in a store file.
std::optional<settings::Store10089> TrackDisplayOf(const fs::path& store, int source)
{
    std::ifstream in(store, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<settings::Store10089> found;
    for (const settings::StoreRecordSpan& r : settings::ScanStore(file).records)
        if (r.type == 10089 && r.key1 == source) {
            settings::Store10089 record;
            settings::ByteReader bytes(std::span<const std::uint8_t>(file).subspan(r.position, r.payloadSize));
            if (record.Read(bytes))
                found = record;
        }
    return found;
}

class OverlayBackgroundRoadTest : public norv::test::SessionFrameTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(SetUpSessionFrame(NameNewExperiment("Mice"), false)); }
    CExperView* Browser()
    {
        if (!Command(kExperPaneId))
            return nullptr;
        Pump();
        return ExperViewWndPtr;
    }
};

TEST_F(OverlayBackgroundRoadTest, a_background_and_transparencies_set_in_an_experiment_are_there_after_a_restart)
{
    // The experiment "Mice", made in the browser under the test's experiments root.
    ASSERT_TRUE(Command(kExperPaneId));
    Pump();
    auto* pane = dynamic_cast<CExperPane*>(frame_->FindPane(kExperPaneId));
    ASSERT_NE(pane, nullptr);
    fs::create_directories(root_);
    boxes_.AnswerFolder(root_);
    pane->ExecuteCommand(ID_EXPER_REC_FOLDER);
    Pump();
    pane->ExecuteCommand(ID_EXPER_ADD);
    ASSERT_TRUE(WaitUntil([&] { return MainExperimentList().GetCurrentExperimentIndex() == 0; }, 20));
    ASSERT_EQ(MainExperimentList().GetCurrentOverlayIndex(), 0);
    const fs::path image = fs::path(root_) / "Mice" / "Overlays" / "0" / "Mice1.ktbg";
    ASSERT_FALSE(fs::exists(image));

    // Whole-body tracking; the background taken from the next frame.
    ASSERT_TRUE(Command(kWholeBody));
    Pump();
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetTrackingMode(), 1);
    PaneHost().RequestBackgroundImage(0);
    ASSERT_TRUE(WaitUntil([&] { return p->IsTrackerSetUp() && !p->IsBackgroundImageRequested(); }));
    const std::vector<std::uint8_t> taken = BackgroundOf(*p);
    ASSERT_FALSE(taken.empty());

    // The processor's notice: the frame saves the image beside the overlay's store.
    static const std::int32_t source = 0;
    ASSERT_TRUE(frame_->PostMessage(kBackgroundReady, 0, reinterpret_cast<LPARAM>(&source)));
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return fs::exists(image);
    }));
    EXPECT_EQ(fs::file_size(image), 8 + taken.size());

    // The trajectory and object transparency moved on the Global pane: every source's tracking
    // display record of the overlay's store takes them.
    auto* global = dynamic_cast<CPropPaneGlobal*>(frame_->PresentPane(914));
    ASSERT_NE(global, nullptr);
    Pump();
    for (auto [id, value] : {std::pair{globalitem::kTrajectory, 0.7f}, std::pair{globalitem::kObjects, 0.2f}}) {
        auto* slider = dynamic_cast<shell::CQVXCustomSliderItem*>(global->GetWnd().FindItem(id));
        ASSERT_NE(slider, nullptr) << id;
        slider->SetValue(value);  // notifies as a trackbar move does
    }
    Pump();
    const fs::path store = fs::path(root_) / "Mice" / "Overlays" / "0" / "Mice.ktst";
    for (int source = 0; source < 4; ++source) {
        const std::optional<settings::Store10089> display = TrackDisplayOf(store, source);
        ASSERT_TRUE(display) << "the overlay's store has no tracking display of source " << source;
        EXPECT_FLOAT_EQ(display->trackTransparency, 0.7f) << source;
        EXPECT_FLOAT_EQ(display->contourTransparency, 0.2f) << source;
    }

    // The program closes and starts again (nothing of the first run left in memory); the user
    // chooses the experiment in the browser.
    ASSERT_TRUE(CloseFrame());
    MainExperimentList().Clear();
    for (QVX_VisualizStruct& vis : g_VisualizStruct)
        vis.SetDefaults();
    ASSERT_NO_FATAL_FAILURE(MakeFrame(1400, 900));
    CExperView* browser = Browser();
    ASSERT_NE(browser, nullptr);
    // The cameras pause: the panes' refresh after the load reads every value under the
    // processors' locks, which a busy machine's tracking threads would hold for long.
    rig_->StopClock();
    if (MainExperimentList().GetCurrentExperimentIndex() != 0) {
        ASSERT_TRUE(WaitUntil([&] {
            Pump();
            return MainExperimentList().GetExperimentCount() == 1;
        })) << "the browser lists the experiment again";
            browser->GetExperGrid().ClickCell(0, 0);
            ASSERT_TRUE(WaitUntil([&] { return MainExperimentList().GetCurrentExperimentIndex() == 0; }, 20));
    }
    p = GetSourceProcessor(0);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return p->IsTrackerSetUp();
    })) << "the overlay's background image was loaded";
    // The cameras run again: the first frame sets up the tracker's images from the loaded one.
    rig_->StartClock();
    std::vector<std::uint8_t> loaded;
    ASSERT_TRUE(WaitUntil([&] {
        loaded = BackgroundOf(*p);
        return !loaded.empty();
    }));
    EXPECT_TRUE(loaded == taken) << "the image after the restart is the one taken";
    EXPECT_FLOAT_EQ(g_VisualizStruct[0].trackTransparency, 0.7f);
    EXPECT_FLOAT_EQ(g_VisualizStruct[0].contourTransparency, 0.2f);
}

}  // namespace
