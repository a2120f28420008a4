// The recorder's texts over the video, through the real main frame on the simulated
// three-wavelength rig and a real X display: the time code and the file name appear in the
// display's contour tile of their view, in their colours, in the corner of their location, and
// go when switched off; a delayed start shows its seconds counting down in the middle of every
// camera view; a recording shows its own file name instead of "filename". And the status bar of
// a four-source recording in a narrow window: the progress text fits its pane, and the frame-rate pane
// shows a rate for every view, the fiber views included.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "platform/ui/statusbar.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/display/nd3dwnd.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_recordowners.h"
#include "vantor3/mainframe/mainfrm_sources.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/processing/overlaytext.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/recording/videorecorder.h"
#include "vantor3/shell/qvxstatuspanes.h"

namespace {

using norv::test::Pump;
using norv::test::WaitUntil;

constexpr UINT kRecord = 32813, kStop = 32815;

// A part of a view's frame, in frame pixels [x0, x1) x [y0, y1).
struct Region {
    int x0, y0, x1, y1;
};

class DvrOverlayRoadTest : public norv::test::RigFrameTest {
protected:
    void TearDown() override
    {
        CloseFrame();
        RigFrameTest::TearDown();
    }

    void MakeRigFrame()
    {
        UseEdition("BCL");
        ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
        ASSERT_NO_FATAL_FAILURE(MakeFrame(1400, 800));
        ASSERT_TRUE(TheVideoConfig().IsCameras());
        AddCurrentExperiment("Mouse A");
        std::filesystem::create_directories(dir_.path() / "rec" / "Mouse A");
        frame_->SetRecordingFolder((dir_.path() / "rec").string() + "/");
        ASSERT_TRUE(SourcesProcessed(4, 3)) << "the cameras deliver frames";
    }

    // The four quarters of a view's frame: upper left, upper right, lower right, lower left (the
    // order of the locations 1 to 4).
    static std::array<Region, 4> Quarters(int view)
    {
        const QVX_SourceProcessor* p = GetSourceProcessor(view);
        const int w = p->GetFrameWidth(), h = p->GetFrameHeight();
        return {{{0, 0, w / 2, h / 2}, {w / 2, 0, w, h / 2}, {w / 2, h / 2, w, h}, {0, h / 2, w / 2, h}}};
    }

    // The texels of the view's contour tile inside `r` whose colour lies near red, green, blue
    // (every channel within 60: the tile may be a resized copy of the frame's overlay); their
    // leftmost and rightmost tile columns when asked.
    int ColoredTexels(int view, const Region& r, int red, int green, int blue, int* left = nullptr,
                      int* right = nullptr) const
    {
        CND3DWnd* wnd = frame_->GetDisplayWindow();
        if (!wnd || !wnd->SystemTexture(DisplayLayer::Contour))
            return -1;
        const float scale = frame_->GetDisplayScale(view);
        const display::Rect tile = wnd->TileRect(view);
        DisplayLayerLock lock(*wnd, DisplayLayer::Contour);
        const display::Texture& t = *wnd->SystemTexture(DisplayLayer::Contour);
        int count = 0, lo = 1 << 30, hi = -1;
        const int tx0 = tile.left + static_cast<int>(r.x0 / scale), tx1 = tile.left + static_cast<int>(r.x1 / scale);
        const int ty0 = tile.top + static_cast<int>(r.y0 / scale), ty1 = tile.top + static_cast<int>(r.y1 / scale);
        for (int ty = std::max(ty0, tile.top); ty < std::min(ty1, tile.bottom); ++ty)
            for (int tx = std::max(tx0, tile.left); tx < std::min(tx1, tile.right); ++tx) {
                DWORD v;
                std::memcpy(&v, t.Bits() + static_cast<std::ptrdiff_t>(ty) * t.Pitch() + tx * 4, 4);
                const int b = static_cast<int>(v & 0xFF), g = static_cast<int>((v >> 8) & 0xFF),
                          rr = static_cast<int>((v >> 16) & 0xFF);
                if (std::abs(rr - red) <= 60 && std::abs(g - green) <= 60 && std::abs(b - blue) <= 60) {
                    ++count;
                    lo = std::min(lo, tx);
                    hi = std::max(hi, tx);
                }
            }
        if (left)
            *left = lo;
        if (right)
            *right = hi;
        return count;
    }

    // The quarters of the view that hold texels of the colour, as a bit set (bit k: quarter k).
    int QuartersWith(int view, int red, int green, int blue) const
    {
        int set = 0;
        const std::array<Region, 4> q = Quarters(view);
        for (int k = 0; k < 4; ++k)
            if (ColoredTexels(view, q[static_cast<std::size_t>(k)], red, green, blue) > 4)
                set |= 1 << k;
        return set;
    }

    // The middle of a view's frame, where the countdown is drawn.
    static Region Middle(int view)
    {
        const QVX_SourceProcessor* p = GetSourceProcessor(view);
        const int w = p->GetFrameWidth(), h = p->GetFrameHeight();
        return {w / 2 - w / 8, h / 2 - h / 8, w / 2 + w / 8, h / 2 + h / 8};
    }

    // The yellow texels of the middle of the view's tile (the countdown's colour), as a picture.
    std::vector<bool> CountdownPicture(int view) const
    {
        std::vector<bool> picture;
        CND3DWnd* wnd = frame_->GetDisplayWindow();
        const float scale = frame_->GetDisplayScale(view);
        const display::Rect tile = wnd->TileRect(view);
        const Region r = Middle(view);
        DisplayLayerLock lock(*wnd, DisplayLayer::Contour);
        const display::Texture& t = *wnd->SystemTexture(DisplayLayer::Contour);
        for (int ty = tile.top + static_cast<int>(r.y0 / scale); ty < tile.top + static_cast<int>(r.y1 / scale); ++ty)
            for (int tx = tile.left + static_cast<int>(r.x0 / scale); tx < tile.left + static_cast<int>(r.x1 / scale);
                 ++tx) {
                DWORD v;
                std::memcpy(&v, t.Bits() + static_cast<std::ptrdiff_t>(ty) * t.Pitch() + tx * 4, 4);
                picture.push_back((v & 0x00FFFFFFu) == 0x00FFFF00u);
            }
        return picture;
    }

    void Tick(UINT_PTR timer)
    {
        frame_->SendMessage(WM_TIMER, timer);
        Pump();
    }

    static bool NoneRecording()
    {
        CTrackModeController* tm = GetTrackModeController();
        return tm && !tm->IsAnyActiveSourceRecording();
    }
};

// The time code of the behaviour view in the upper right corner in red, its file name in the lower
// right corner in green, the time code of the 465 nm fiber view (a 16-bit frame) in its upper left
// corner in blue: each shows in its corner only, and switched off, nothing is left of them.
TEST_F(DvrOverlayRoadTest, texts_show_in_their_colours_at_their_corners_and_go_when_switched_off)
{
    ASSERT_NO_FATAL_FAILURE(MakeRigFrame());
    QVX_SourceProcessor* behaviour = GetSourceProcessor(0);
    QVX_SourceProcessor* fiber = GetSourceProcessor(1);
    ASSERT_TRUE(behaviour->IsBehaviourView());
    ASSERT_TRUE(fiber->IsPhotometryView());
    // Nothing of those colours before.
    EXPECT_EQ(QuartersWith(0, 250, 20, 20), 0);
    EXPECT_EQ(QuartersWith(0, 20, 250, 20), 0);
    {
        QVX_ProcessorLock lock(*behaviour);
        behaviour->SetTimecodeColor(250, 20, 20);
        behaviour->SetTimecodeLocation(2);
        behaviour->SetFrameNumberVisible(true);
        behaviour->SetTimecodeVisible(true);
        behaviour->SetFilenameColor(20, 250, 20);
        behaviour->SetFilenameLocation(3);
        behaviour->SetFilenameVisible(true);
    }
    {
        QVX_ProcessorLock lock(*fiber);
        fiber->SetTimecodeColor(20, 20, 250);
        fiber->SetTimecodeLocation(1);
        fiber->SetTimecodeVisible(true);
    }
    EXPECT_TRUE(WaitUntil([&] {
        return QuartersWith(0, 250, 20, 20) == 0b0010 && QuartersWith(0, 20, 250, 20) == 0b0100 &&
               QuartersWith(1, 20, 20, 250) == 0b0001;
    })) << "time code quarters " << QuartersWith(0, 250, 20, 20) << ", file name quarters "
        << QuartersWith(0, 20, 250, 20) << ", fiber time code quarters " << QuartersWith(1, 20, 20, 250);

    {
        QVX_ProcessorLock lock(*behaviour);
        behaviour->SetTimecodeVisible(false);
        behaviour->SetFilenameVisible(false);
    }
    {
        QVX_ProcessorLock lock(*fiber);
        fiber->SetTimecodeVisible(false);
    }
    EXPECT_TRUE(WaitUntil([&] {
        return QuartersWith(0, 250, 20, 20) == 0 && QuartersWith(0, 20, 250, 20) == 0 &&
               QuartersWith(1, 20, 20, 250) == 0;
    })) << "left behind: " << QuartersWith(0, 250, 20, 20) << " " << QuartersWith(0, 20, 250, 20) << " "
        << QuartersWith(1, 20, 20, 250);
}

// "Start after 00:00:05": every camera view shows the seconds left in the middle of its tile, a
// new picture with every tick of timer 105, and nothing once the recording has begun.
TEST_F(DvrOverlayRoadTest, a_delayed_start_shows_its_seconds_counting_down_over_the_video)
{
    ASSERT_NO_FATAL_FAILURE(MakeRigFrame());
    StartStopConditions c;
    c.startMode = 1;
    c.startSeconds = 5;
    c.stopMode = 0;
    frame_->GetRecordOwners().SetConditions(c);
    ASSERT_TRUE(frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(frame_->IsStartCountdownRunning()) << (prompts_.shown.empty() ? "" : prompts_.shown.front().text);
    frame_->KillTimer(105);  // the ticks below stand for it

    auto shows = [&](int view) {
        const std::vector<bool> p = CountdownPicture(view);
        return std::count(p.begin(), p.end(), true);
    };
    for (int view = 0; view < 4; ++view)
        EXPECT_TRUE(WaitUntil([&] { return shows(view) > 10; })) << "view " << view << " shows the countdown";
    std::vector<bool> last = CountdownPicture(0);
    for (int left = 4; left >= 1; --left) {
        SCOPED_TRACE(left);
        Tick(105);
        ASSERT_EQ(GetSourceProcessor(0)->GetCountdownValue(), left);
        EXPECT_TRUE(WaitUntil([&] { return shows(0) > 10 && CountdownPicture(0) != last; }))
            << "the digit changes with the tick";
        last = CountdownPicture(0);
    }
    Tick(105);
    Tick(105);
    ASSERT_FALSE(frame_->IsStartCountdownRunning());
    for (int view = 0; view < 4; ++view)
        EXPECT_TRUE(WaitUntil([&] { return shows(view) == 0; })) << "view " << view << " still counts";
    ASSERT_TRUE(frame_->OnCmdMsg(kStop, ui::CmdCode::Execute, nullptr));
    EXPECT_TRUE(WaitUntil(NoneRecording));
}

// Before a recording the file name reads "filename"; a recording shows its AVI name, which is
// wider by as many cells as it has more characters.
TEST_F(DvrOverlayRoadTest, a_recording_shows_its_own_file_name)
{
    ASSERT_NO_FATAL_FAILURE(MakeRigFrame());
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    {
        QVX_ProcessorLock lock(*p);
        p->SetFilenameColor(20, 250, 250);
        p->SetFilenameLocation(4);
        p->SetFilenameVisible(true);
    }
    const Region lowerLeft = Quarters(0)[3];
    const float scale = frame_->GetDisplayScale(0);
    const int fontScale = QVX_SourceProcessor::OverlayTextScale(p->GetFrameWidth());
    // The columns from the first to the last lit one of a text of n characters, in tile texels
    // (the last glyph may leave its last column unlit).
    auto spanOf = [&](int n) { return static_cast<double>((n * 6 - 1) * fontScale) / scale; };
    auto measured = [&] {
        int left = 0, right = -1;
        ColoredTexels(0, lowerLeft, 20, 250, 250, &left, &right);
        return right - left + 1;
    };
    EXPECT_TRUE(WaitUntil([&] { return std::abs(measured() - spanOf(8)) <= 3 * fontScale; }))
        << "\"filename\": " << measured() << " texels, expected about " << spanOf(8);

    ASSERT_TRUE(frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return p->IsRecordStarted(); }));
    std::string name;
    {
        QVX_ProcessorLock lock(*p);
        name = p->GetVideoRecorder()->GetDisplayName();
    }
    ASSERT_NE(name, "filename");
    ASSERT_GT(name.size(), 12u);
    EXPECT_TRUE(WaitUntil([&] { return std::abs(measured() - spanOf(static_cast<int>(name.size()))) <= 3 * fontScale; }))
        << "\"" << name << "\": " << measured() << " texels, expected about " << spanOf(static_cast<int>(name.size()));
    ASSERT_TRUE(frame_->OnCmdMsg(kStop, ui::CmdCode::Execute, nullptr));
    EXPECT_TRUE(WaitUntil(NoneRecording));
}

// The rates of the frame-rate pane ("FPS: a/b/c/d"), -1 for "NA"; empty when it shows no list.
std::vector<double> PaneRates(const std::string& text)
{
    std::vector<double> rates;
    if (text.rfind("FPS: ", 0) != 0)
        return rates;
    std::size_t at = 5;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('/', at), text.size());
        const std::string value = text.substr(at, end - at);
        char* stop = nullptr;
        const double v = std::strtod(value.c_str(), &stop);
        rates.push_back(value == "NA" || stop == value.c_str() ? -1.0 : v);
        at = end + 1;
    }
    return rates;
}

// A recording of the four sources in a narrow window: every pane keeps its whole width, the
// progress pane takes what the window leaves and shows its whole text; the frame-rate
// pane gives every listed view (465, 410, 560 nm, behaviour) its rate from the recording's first
// second on, the rate measured before it, and then the recording's own, not a rate that divides
// the first frames by the time since the camera's start.
TEST_F(DvrOverlayRoadTest, status_panes_of_a_four_source_recording_fit_their_texts_and_give_every_rate)
{
    ASSERT_NO_FATAL_FAILURE(MakeRigFrame());
    frame_->KillTimer(100);  // the ticks below stand for it
    ui::CStatusBar* bar = frame_->GetStatusBar();
    auto measured = [](const std::vector<double>& r) {
        return r.size() == 4 && std::all_of(r.begin(), r.end(), [](double v) { return v > 0.0; });
    };
    std::vector<double> before;
    ASSERT_TRUE(WaitUntil([&] {
        Tick(100);
        before = PaneRates(bar->GetPaneText(50156));
        return measured(before);
    })) << "before the recording: " << bar->GetPaneText(50156);

    ASSERT_TRUE(frame_->OnCmdMsg(kRecord, ui::CmdCode::Execute, nullptr));
    ASSERT_TRUE(WaitUntil([] {
        for (int i = 0; i < 4; ++i)
            if (!GetSourceProcessor(i)->IsRecordStarted())
                return false;
        return true;
    }));
    ASSERT_TRUE(WaitUntil([] { return GetTrackModeController()->GetLongestRecordedTime() >= 0.5; }));
    Tick(100);
    EXPECT_TRUE(measured(PaneRates(bar->GetPaneText(50156)))) << "at the start: " << bar->GetPaneText(50156);

    ASSERT_TRUE(WaitUntil([] { return GetTrackModeController()->GetLongestRecordedTime() >= 2.0; }));
    Tick(100);
    auto* progress = dynamic_cast<shell::QVXRecordingProgressPane*>(bar->GetPaneWidget(50150));
    ASSERT_NE(progress, nullptr) << "the progress pane is a bar";
    Pump();
    ASSERT_NE(bar->GetPaneText(50150).find(" remaining"), std::string::npos) << bar->GetPaneText(50150);
    EXPECT_TRUE(progress->isVisible());
    // Every shown pane has the whole of its width, side by side: none is pushed over another.
    auto laidOut = [&](std::string* why) {
        int right = -1;
        for (int k = 0; k < bar->GetCount(); ++k) {
            const UINT id = bar->GetItemID(k);
            QWidget* w = bar->GetPaneWidget(id);
            if (w->isHidden())
                continue;
            const QRect g = w->geometry();
            if (g.width() != w->minimumWidth() || g.left() <= right) {
                *why = "pane " + std::to_string(id) + " at " + std::to_string(g.left()) + ", " +
                       std::to_string(g.width()) + " of " + std::to_string(w->minimumWidth()) + " px, after " +
                       std::to_string(right);
                return false;
            }
            right = g.right();
        }
        return right < bar->GetBar()->width();
    };
    std::string why;
    EXPECT_TRUE(laidOut(&why)) << why;
    // The progress pane takes what the window leaves it, and a window 100 pixels wider gives it
    // 100 more. (The frame may be wider than the 1400 pixels asked for: its tab rows set its
    // minimum width.)
    QWidget* window = frame_->GetMainWindow();
    const int before0 = progress->width();
    EXPECT_GT(before0, 300);
    window->resize(window->width() + 100, window->height());
    Pump();
    Tick(100);
    Pump();
    const int needed = QFontMetrics(progress->font()).horizontalAdvance(QString::fromStdString(progress->GetText()));
    EXPECT_EQ(progress->width(), before0 + 100) << "the progress pane follows the window's width";
    EXPECT_GE(progress->contentsRect().width(), needed) << "\"" << bar->GetPaneText(50150).c_str() << "\" is cut";
    EXPECT_TRUE(laidOut(&why)) << why;

    // A full measuring window into the recording (30 frames of the slowest view).
    ASSERT_TRUE(WaitUntil([] { return GetTrackModeController()->GetLongestRecordedTime() >= 6.0; }, 30));
    Tick(100);
    const std::vector<double> during = PaneRates(bar->GetPaneText(50156));
    ASSERT_TRUE(measured(during)) << bar->GetPaneText(50156);
    // The rate of a window of 30 frames is counted on the cameras' own clock: the frames came on
    // the camera's grid, so the window spans 30 of its periods and one more for each frame lost
    // in it. Frames lost (a busy machine) are counted by the recorder from the gaps in the
    // frames' times since the start: the window can hold no more than those. So the rate lies
    // between the camera's rate over 30 + lost periods and the camera's rate; a rate that
    // counts the recording's frames over the time since the camera's start falls below.
    const PhotometryViewAssignment& roles = frame_->GetVideoState().roles;
    const std::array<int, 4> listed{roles.view465, roles.view410, roles.view560, roles.behaviour};
    const std::array<double, 4> cameraRate{15, 15, 15, 30};
    for (std::size_t k = 0; k < 4; ++k) {
        const int lost = GetSourceProcessor(listed[k])->GetVideoRecorder()->GetDroppedFrames();
        const double lowest = cameraRate[k] * 30.0 / (30.0 + lost);
        EXPECT_GE(during[k], lowest - 0.05) << "view " << k << ", " << lost << " frames lost: " << bar->GetPaneText(50156);
        EXPECT_LE(during[k], cameraRate[k] + 0.05) << "view " << k << ": " << bar->GetPaneText(50156);
    }
    ASSERT_TRUE(frame_->OnCmdMsg(kStop, ui::CmdCode::Execute, nullptr));
    EXPECT_TRUE(WaitUntil(NoneRecording));
}

} // namespace
