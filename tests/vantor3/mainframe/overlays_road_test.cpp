// Overlays in the real main frame on the simulated three-wavelength rig (Files configuration),
// driven the way the window is: the experiment browser's Overlays command opens the overlay
// manager, whose grids are clicked and edited and whose buttons are pressed through the modal
// runner. What is checked is what the user sees (button states, grid rows, the browser's
// overlay cell), the live scene (the zones follow the current overlay) and the files on disk.
#include <QApplication>
#include <QComboBox>
#include <QDialog>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "frame_ui_wait.h"
#include "rig_frame_fixture.h"
#include "gl_environment.h"
#include "norvui/modaldlg.h"
#include "platform/rig/rig.h"
#include "platform/rig/rigfile.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/experiments/ui/experiment_fixture.h"
#include "vantor3/formats/storeformat.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/panes/exper/experdialogs.h"
#include "vantor3/panes/exper/experview.h"
#include "vantor3/panes/exper/overlaydlg.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace fs = std::filesystem;
using norv::test::Pump;
using norv::test::WaitUntil;

namespace {

class OverlaysRoadTest : public norv::test::RigFrameTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RigFrameTest::SetUp());
        UseEdition("BCL");
        winApp_.SetPrompts(&boxes_);
        // The overlay manager runs the test's script; the options dialog chooses "Analyze Session
        // Data" as the start-up mode; every other dialog is confirmed.
        SetModalDialogRunner([this](QDialog& dialog) {
            if (COverlayDlg* d = g_pOverlayDlg) {
                // Shown as the modal loop would, so its grids' editors open.
                dialog.show();
                Pump();
                ++overlayDialogs_;
                if (script_)
                    script_(*d);
                return IDOK;
            }
            if (COverlaysForSettingsDlg* d = g_pOverlaysForSettingsDlg) {
                dialog.show();
                Pump();
                ++pickerDialogs_;
                if (pickerScript_)
                    return pickerScript_(*d);
                return IDCANCEL;
            }
            if (CAddNewExperDlg* d = g_pAddNewExperDlg) {
                d->SetName("Rats");
                d->OnBasedOnChanged(1);
                d->OnBrowseBasis();
                return d->OnBnClickedOk() ? IDOK : IDCANCEL;
            }
            if (CExperOptionsDialog* d = g_pExperOptionsDlg)
                d->m_startupMode = 1;
            return IDOK;
        });
    }

    void TearDown() override
    {
        CloseFrame();
        SetModalDialogRunner({});
        MainExperimentList().m_rootFolder.clear();
        PickerExperimentList().Clear();
        winApp_.SetPrompts(nullptr);
        RigFrameTest::TearDown();
    }

    // An experiment of this system with one recorded session, written as the recording side
    // leaves it; its master settings store is the frame's own save of the live settings.
    void WriteExperiment(std::vector<QVX_Overlay> more = {})
    {
        auto e = experui_test::MakeExperiment("Mice", 5, 0, 0, 1, 2);
        for (const QVX_Overlay& o : more)
            e->m_overlays.push_back(o);
        ASSERT_TRUE(WriteExperimentFiles(root_, *e, nullptr));
        const fs::path master = Folder() / "Overlays" / "0";
        ASSERT_TRUE(WriteFileReplacing((master / "Mice.ktes").string(), EncodeIncludedSessions({0}), nullptr));
        ASSERT_TRUE(WriteFileReplacing((master / "Mice.ktap").string(), EncodeIncludedSessions({}), nullptr));
        ASSERT_TRUE(frame_->SaveSettingsToFile((master / "Mice.ktst").string()));
    }

    // Runs the browser's Overlays command with a script for the dialog.
    void RunOverlays(std::function<void(COverlayDlg&)> script)
    {
        script_ = std::move(script);
        const int before = overlayDialogs_;
        pane_->ExecuteCommand(ID_EXPER_OVERLAYS);
        Pump();
        script_ = nullptr;
        ASSERT_EQ(overlayDialogs_, before + 1) << "the overlay manager did not open";
    }

    std::vector<QVX_Overlay> IndexOnDisk() const
    {
        std::vector<std::uint8_t> bytes;
        std::vector<QVX_Overlay> overlays;
        EXPECT_TRUE(ReadWholeFile((Folder() / "Mice.ktov").string(), bytes, nullptr));
        EXPECT_TRUE(DecodeOverlayList(bytes, overlays, nullptr));
        return overlays;
    }

    bool Shown(const std::string& text) const
    {
        for (const auto& t : boxes_.Texts())
            if (t == text)
                return true;
        return false;
    }

    fs::path Folder() const { return fs::path(root_) / "Mice"; }

    void MakeFilesFrame()
    {
        fs::create_directories(root_);
        ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
        ASSERT_NO_FATAL_FAILURE(MakeFrame());
        frame_->OnVideoSourceChanged(1);
        Pump();
        ASSERT_TRUE(TheVideoConfig().IsFiles());
    }

    CExperView* PresentBrowserOnRoot()
    {
        EXPECT_TRUE(frame_->OnCmdMsg(kExperPaneId, ui::CmdCode::Execute, nullptr));
        Pump();
        pane_ = dynamic_cast<CExperPane*>(frame_->FindPane(kExperPaneId));
        if (!pane_)
            return nullptr;
        boxes_.AnswerFolder(root_);
        pane_->ExecuteCommand(ID_EXPER_REC_FOLDER);
        Pump();
        return pane_->GetView();
    }

    std::string root_ = (dir_.path() / "experiments").string() + "/";
    ui::ScriptedPrompts boxes_{"NorvPhoto"};
    CExperPane* pane_ = nullptr;
    std::function<void(COverlayDlg&)> script_;
    std::function<int(COverlaysForSettingsDlg&)> pickerScript_;
    int overlayDialogs_ = 0;
    int pickerDialogs_ = 0;
};

TEST_F(OverlaysRoadTest, add_switch_rename_and_delete_an_overlay_and_the_zones_follow)
{
    MakeFilesFrame();
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetZoneCount(), 0);
    WriteExperiment();

    // The browser: the root, "Analyze Session Data" at start, the experiment selected.
    CExperView* view = PresentBrowserOnRoot();
    ASSERT_NE(view, nullptr);
    pane_->ExecuteCommand(ID_EXPER_OPTIONS);
    QVX_ExperimentList& list = MainExperimentList();
    ASSERT_EQ(list.GetExperimentCount(), 1);
    view->GetExperGrid().ClickCell(0, 0);
    ASSERT_TRUE(WaitUntil([&] { return list.GetCurrentExperimentIndex() == 0; }, 20));
    ASSERT_TRUE(list.IsAnalyzing());
    EXPECT_EQ(list.GetCurrentOverlayIndex(), 0);
    EXPECT_EQ(view->GetConfigGrid().QuickGetText(1, 2), "Master");

    // Only the master overlay: nothing to set or delete. Add a copy of it from the root's list.
    RunOverlays([&](COverlayDlg& d) {
        EXPECT_EQ(d.GetCaption(), "Overlays for Experiment \"Mice\"");
        EXPECT_FALSE(d.IsButtonEnabled(COverlayDlg::kSetCurrent));
        EXPECT_FALSE(d.IsButtonEnabled(COverlayDlg::kDelete));
        EXPECT_FALSE(d.IsButtonEnabled(COverlayDlg::kAdd));
        UGExperOverlaysGrid& sources = d.GetSourceGrid();
        ASSERT_EQ(sources.GetNumberRows(), 2);  // the experiment, its master overlay
        EXPECT_EQ(sources.QuickGetText(0, 0), "\"Mice\"");
        sources.ClickCell(0, 0);  // the experiment row picks nothing
        EXPECT_FALSE(d.IsButtonEnabled(COverlayDlg::kAdd));
        sources.ClickCell(0, 1);
        EXPECT_TRUE(d.IsButtonEnabled(COverlayDlg::kAdd));
        d.OnAddOverlay();
        ASSERT_EQ(d.GetOverlaysGrid().GetNumberRows(), 2);
        EXPECT_EQ(d.GetOverlaysGrid().QuickGetText(0, 1), "Overlay 1");
        EXPECT_EQ(sources.GetNumberRows(), 3);  // the root's list shows the new overlay too
    });
    ASSERT_EQ(list.GetCurrentExperiment()->m_overlays.size(), 2u);
    EXPECT_EQ(list.GetCurrentOverlayIndex(), 0);
    for (const char* f : {"Mice.ktst", "Mice.ktap", "Mice.ktes"})
        EXPECT_TRUE(fs::exists(Folder() / "Overlays" / "1" / f)) << f;
    std::vector<QVX_Overlay> index = IndexOnDisk();
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[1].GetId(), 1);
    EXPECT_EQ(index[1].GetComment(), "Created from overlay \"Master\" of Experiment \"Mice\"");

    // Overlay 1 made current; its zones are edited and its store saved.
    RunOverlays([&](COverlayDlg& d) {
        d.GetOverlaysGrid().ClickCell(0, 1);
        EXPECT_TRUE(d.IsButtonEnabled(COverlayDlg::kSetCurrent));
        EXPECT_TRUE(d.IsButtonEnabled(COverlayDlg::kDelete));
        d.OnSetCurrent();
        EXPECT_FALSE(d.IsButtonEnabled(COverlayDlg::kSetCurrent));
    });
    ASSERT_EQ(list.GetCurrentOverlayIndex(), 1);
    EXPECT_EQ(view->GetConfigGrid().QuickGetText(1, 2), "Overlay 1");
    {
        QVX_ProcessorLock lock(*p);
        p->AddStaticZone();
        ASSERT_NE(p->AddZoneCircle(0, 100, 100, 20, 20, 0, 3), nullptr);
    }
    ASSERT_TRUE(frame_->SaveSettingsToFile((Folder() / "Overlays" / "1" / "Mice.ktst").string()));

    // Switching: the master's scene has no zone, overlay 1's has one.
    RunOverlays([&](COverlayDlg& d) {
        d.GetOverlaysGrid().ClickCell(0, 0);
        d.OnSetCurrent();
    });
    EXPECT_EQ(list.GetCurrentOverlayIndex(), 0);
    EXPECT_EQ(p->GetZoneCount(), 0);
    RunOverlays([&](COverlayDlg& d) {
        d.GetOverlaysGrid().ClickCell(1, 1);
        d.OnSetCurrent();
    });
    EXPECT_EQ(list.GetCurrentOverlayIndex(), 1);
    EXPECT_EQ(p->GetZoneCount(), 1);

    // Renaming in the grid: a name taken in other letters is refused, a new one reaches the index
    // and the browser; so does a comment.
    RunOverlays([&](COverlayDlg& d) {
        UGOverlaysGrid& g = d.GetOverlaysGrid();
        g.DoubleClickCell(0, 1);
        ASSERT_TRUE(g.TypeIntoEditor("MASTER"));
        Pump();  // the editor's text is committed after the key
        EXPECT_TRUE(Shown("Overlay with such name already exists. Please select a different name."));
        g.DoubleClickCell(0, 1);
        ASSERT_TRUE(g.TypeIntoEditor("Zones B"));
        Pump();
        g.DoubleClickCell(1, 1);
        ASSERT_TRUE(g.TypeIntoEditor("one circle"));
        Pump();
        g.DoubleClickCell(0, 0);  // the master's name is not editable
        Pump();
        EXPECT_EQ(g.GetEditor(), nullptr);
    });
    index = IndexOnDisk();
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].GetName(), "Master");
    EXPECT_EQ(index[1].GetName(), "Zones B");
    EXPECT_EQ(index[1].GetComment(), "one circle");
    EXPECT_EQ(view->GetConfigGrid().QuickGetText(1, 2), "Zones B");

    // Deleting the current overlay: the master comes back with its scene; the folder goes.
    RunOverlays([&](COverlayDlg& d) {
        d.GetOverlaysGrid().ClickCell(0, 1);
        d.OnDeleteOverlay();
        EXPECT_EQ(d.GetOverlaysGrid().GetNumberRows(), 1);
        EXPECT_FALSE(d.IsButtonEnabled(COverlayDlg::kDelete));
    });
    EXPECT_EQ(list.GetCurrentOverlayIndex(), 0);
    EXPECT_EQ(p->GetZoneCount(), 0);
    EXPECT_FALSE(fs::exists(Folder() / "Overlays" / "1"));
    EXPECT_TRUE(fs::exists(Folder() / "Overlays" / "0" / "Mice.ktst"));
    index = IndexOnDisk();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].GetName(), "Master");
    EXPECT_EQ(view->GetConfigGrid().QuickGetText(1, 2), "Master");
}

TEST_F(OverlaysRoadTest, an_overlay_is_copied_from_an_experiment_of_another_folder)
{
    MakeFilesFrame();
    WriteExperiment();
    // Another folder: Src of this system with a usable overlay and one whose folder is gone, and
    // an experiment of the two-wavelength system.
    const std::string other = (dir_.path() / "other").string() + "/";
    auto src = experui_test::MakeExperiment("Src", 5, 0, 0, 1, 2);
    QVX_Overlay zones, gone;
    zones.SetId(4);
    zones.SetName("Zones B");
    gone.SetId(7);
    gone.SetName("Gone");
    src->m_overlays.push_back(zones);
    src->m_overlays.push_back(gone);
    ASSERT_TRUE(WriteExperimentFiles(other, *src, nullptr));
    fs::remove_all(fs::path(other) / "Src" / "Overlays" / "7");
    const fs::path four = fs::path(other) / "Src" / "Overlays" / "4";
    ASSERT_TRUE(frame_->SaveSettingsToFile((four / "Src.ktst").string()));
    ASSERT_TRUE(WriteFileReplacing((four / "Src.ktap").string(), EncodeIncludedSessions({}), nullptr));
    auto two = experui_test::MakeExperiment("Two", 5, 0, 0, 2, 2);
    ASSERT_TRUE(WriteExperimentFiles(other, *two, nullptr));

    CExperView* view = PresentBrowserOnRoot();
    ASSERT_NE(view, nullptr);
    pane_->ExecuteCommand(ID_EXPER_OPTIONS);
    QVX_ExperimentList& list = MainExperimentList();
    view->GetExperGrid().ClickCell(0, 0);
    ASSERT_TRUE(WaitUntil([&] { return list.GetCurrentExperimentIndex() == 0; }, 20));
    ASSERT_TRUE(list.IsAnalyzing());

    RunOverlays([&](COverlayDlg& d) {
        boxes_.AnswerFolder(other);
        d.OnChangeFolder();
        EXPECT_EQ(NativePath(d.GetCurrentFolder()), other);
        UGExperOverlaysGrid& sources = d.GetSourceGrid();
        ASSERT_EQ(sources.GetNumberRows(), 3);  // "Src", its master, "Zones B"
        EXPECT_EQ(sources.QuickGetText(0, 0), "\"Src\"");
        EXPECT_EQ(sources.QuickGetText(0, 2), "Zones B");
        sources.ClickCell(1, 2);
        d.OnAddOverlay();
        EXPECT_EQ(d.GetOverlaysGrid().GetNumberRows(), 2);
    });
    const QVX_Experiment* e = list.GetCurrentExperiment();
    ASSERT_EQ(e->m_overlays.size(), 2u);
    EXPECT_EQ(e->m_overlays[1].GetName(), "Overlay 1");
    EXPECT_EQ(e->m_overlays[1].GetComment(), "Created from overlay \"Zones B\" of Experiment \"Src\"");
    EXPECT_TRUE(fs::exists(Folder() / "Overlays" / "1" / "Mice.ktst"));
    EXPECT_EQ(list.GetCurrentOverlayIndex(), 0);  // the master stays current
    EXPECT_EQ(IndexOnDisk(), e->m_overlays);
}

TEST_F(OverlaysRoadTest, a_new_experiment_starts_from_an_overlay_picked_in_the_overlay_picker)
{
    MakeFilesFrame();
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_NE(p, nullptr);
    QVX_Overlay zones;
    zones.SetId(1);
    zones.SetName("Zones B");
    WriteExperiment({zones});
    // Overlay 1 holds a scene with one zone; the live scene has none again.
    {
        QVX_ProcessorLock lock(*p);
        p->AddStaticZone();
        ASSERT_NE(p->AddZoneCircle(0, 100, 100, 20, 20, 0, 3), nullptr);
    }
    const fs::path one = Folder() / "Overlays" / "1";
    ASSERT_TRUE(frame_->SaveSettingsToFile((one / "Mice.ktst").string()));
    ASSERT_TRUE(WriteFileReplacing((one / "Mice.ktap").string(), EncodeIncludedSessions({}), nullptr));
    std::ofstream(Folder() / "Overlays" / "0" / "Mice2.ktbg", std::ios::binary) << "image 2";
    {
        QVX_ProcessorLock lock(*p);
        ASSERT_TRUE(p->DeleteZone(0));
    }
    ASSERT_EQ(p->GetZoneCount(), 0);
    CExperView* view = PresentBrowserOnRoot();
    ASSERT_NE(view, nullptr);
    QVX_ExperimentList& list = MainExperimentList();
    ASSERT_EQ(list.GetExperimentCount(), 1);

    // The picker: an experiment row is no choice; the overlay row is loaded and chosen.
    pickerScript_ = [&](COverlaysForSettingsDlg& d) {
        UGExperOverlaysGrid& g = d.GetGrid();
        EXPECT_EQ(g.QuickGetText(0, -2), "Experiments Created by 3-Wavelength VELTR 2.X.X");
        EXPECT_EQ(g.GetNumberRows(), 3);
        g.ClickCell(0, 0);
        EXPECT_FALSE(d.OnUseSelectedOverlay());
        const int row = g.FindOverlayRow(0, 1);
        EXPECT_EQ(row, 2);
        g.ClickCell(0, row);
        return d.OnUseSelectedOverlay() ? IDOK : IDCANCEL;
    };
    pane_->ExecuteCommand(ID_EXPER_ADD);
    ASSERT_EQ(pickerDialogs_, 1);
    ASSERT_TRUE(WaitUntil([&] { return list.GetCurrentExperimentIndex() == 1; }, 20));
    ASSERT_EQ(list.GetCurrentExperiment()->m_name, "Rats");
    const fs::path master = fs::path(root_) / "Rats" / "Overlays" / "0";
    auto bytes = [](const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(master / "Rats.ktst"), bytes(one / "Mice.ktst"));
    EXPECT_EQ(bytes(master / "Rats.ktap"), bytes(one / "Mice.ktap"));
    EXPECT_EQ(bytes(master / "Rats2.ktbg"), "image 2");
    EXPECT_EQ(p->GetZoneCount(), 1);  // the new experiment's settings are the picked overlay's
    EXPECT_EQ(PickerExperimentList().GetExperimentCount(), 0);  // emptied with the picker
}

// The picker tests the overlay it is given: a store made for a frame size the cameras cannot give
// is refused with its message, the live scene and the current settings file stay as they were,
// and the dialog stays open for another choice.
TEST_F(OverlaysRoadTest, the_overlay_picker_refuses_an_overlay_of_a_frame_size_the_cameras_cannot_give)
{
    fs::create_directories(root_);
    ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    ASSERT_TRUE(TheVideoConfig().IsCameras());
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_NE(p, nullptr);
    QVX_Overlay wide;
    wide.SetId(1);
    wide.SetName("Wide");
    WriteExperiment({wide});
    // Overlay 1 holds a zone and says its behaviour view was 1280 pixels wide.
    {
        QVX_ProcessorLock lock(*p);
        p->AddStaticZone();
        ASSERT_NE(p->AddZoneCircle(0, 100, 100, 20, 20, 0, 3), nullptr);
    }
    const fs::path one = Folder() / "Overlays" / "1" / "Mice.ktst";
    ASSERT_TRUE(frame_->SaveSettingsToFile(one.string()));
    {
        QVX_ProcessorLock lock(*p);
        ASSERT_TRUE(p->DeleteZone(0));
    }
    {
        std::ifstream in(one, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        bool patched = false;
        for (const auto& r : settings::ScanStore(bytes).records)
            if (r.type == 10112 && r.key1 == 0 && !patched) {
                const int32_t width = 1280;
                std::memcpy(bytes.data() + r.position + 12, &width, sizeof width);
                patched = true;
            }
        ASSERT_TRUE(patched);
        fs::permissions(one, fs::perms::owner_write, fs::perm_options::add);
        std::ofstream(one, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_NE(PresentBrowserOnRoot(), nullptr);
    const std::string currentFile = frame_->GetCurrentSettingsFile();

    pickerScript_ = [&](COverlaysForSettingsDlg& d) {
        UGExperOverlaysGrid& g = d.GetGrid();
        g.ClickCell(0, g.FindOverlayRow(0, 1));
        EXPECT_FALSE(d.OnUseSelectedOverlay()) << "the picker took an overlay the cameras cannot give";
        EXPECT_TRUE(Shown("Cannot use this overlay, since it has been created for a frame resolution (1280x480) "
                          "not supported by currently connected camera(s) (640x480)."));
        EXPECT_EQ(p->GetZoneCount(), 0) << "the tested overlay's scene was loaded";
        EXPECT_EQ(frame_->GetCurrentSettingsFile(), currentFile);
        EXPECT_FALSE(MainExperimentList().IsPickingOverlay());
        return IDCANCEL;
    };
    pane_->ExecuteCommand(ID_EXPER_ADD);
    ASSERT_EQ(pickerDialogs_, 1);
}

TEST_F(OverlaysRoadTest, the_master_calibration_survives_a_session_mode_switch_and_back)
{
    MakeFilesFrame();
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_NE(p, nullptr);
    SessionScaleCalibration master;
    master.used = 1;
    master.units = 1;  // inches
    master.type = 0;
    master.oneBarEnds = {10, 20, 110, 20};
    master.oneBarLength = 10.0;
    {
        QVX_ProcessorLock lock(*p);
        p->SetScaleCalibration(master);
    }
    WriteExperiment();
    CExperView* view = PresentBrowserOnRoot();
    ASSERT_NE(view, nullptr);
    pane_->ExecuteCommand(ID_EXPER_OPTIONS);
    QVX_ExperimentList& list = MainExperimentList();
    view->GetExperGrid().ClickCell(0, 0);
    ASSERT_TRUE(WaitUntil([&] { return list.GetCurrentExperimentIndex() == 0; }, 20));
    ASSERT_TRUE(list.IsAnalyzing());
    EXPECT_EQ(p->GetScaleCalibration(), master);

    // A session of the experiment brings its own calibration, in centimetres.
    SessionScaleCalibration session = master;
    session.units = 0;
    session.oneBarEnds = {0, 0, 50, 0};
    session.oneBarLength = 3.0;
    {
        QVX_ProcessorLock lock(*p);
        p->SetScaleCalibration(session);
    }
    // The stored copy comes back in the live unit: 10 inches are 25.4 centimetres.
    frame_->RestoreProcessorScenes();
    SessionScaleCalibration restored = p->GetScaleCalibration();
    EXPECT_EQ(restored.units, 0);
    EXPECT_DOUBLE_EQ(restored.oneBarLength, 25.4);
    EXPECT_EQ(restored.oneBarEnds, master.oneBarEnds);

    // Through the session-mode combo: Add New Sessions and back to Analyze Session Data.
    {
        QVX_ProcessorLock lock(*p);
        p->SetScaleCalibration(session);
    }
    QComboBox* combo = frame_->GetSessionModeCombo();
    ASSERT_NE(combo, nullptr);
    Q_EMIT combo->activated(2);
    Pump();
    ASSERT_TRUE(list.IsAddingSessions());
    restored = p->GetScaleCalibration();
    EXPECT_EQ(restored.oneBarEnds, master.oneBarEnds);
    EXPECT_DOUBLE_EQ(restored.oneBarLength, restored.units == 0 ? 25.4 : 10.0);
    Q_EMIT combo->activated(1);
    Pump();
    ASSERT_TRUE(list.IsAnalyzing());
    EXPECT_EQ(p->GetScaleCalibration(), master);
}

TEST(OverlayGridEditor, names_hold_40_characters_comments_200_and_erasing_always_works)
{
    const struct {
        int col;
        unsigned ch;
        std::size_t typed;
        bool accepted;
    } cases[] = {
        {0, 'a', 39, true}, {0, 'a', 40, false}, {0, 8, 40, true}, {0, 127, 40, true},
        {1, 'a', 199, true}, {1, 'a', 200, false}, {1, 8, 200, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OverlayEditAccepts(c.col, c.ch, std::string(c.typed, 'x')), c.accepted)
            << c.col << " " << c.ch << " " << c.typed;
}

}  // namespace
