// What the edition window roads share: the rig an edition's first start runs on, the window
// fitted to the screen, and what a look at the window finds (the video views shown and their
// height together, views shown as strips, panes in front whose client area shows nothing), and a
// video file opened from a Source pane.
// UI thread only.
#pragma once

#include <QDockWidget>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QComboBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tools/make-demo-video/demovideo.h"
#include "vantor3/core/editiontable.h"
#include "vantor3/mainframe/mainfrm_fileplay.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propsource/propwndrec.h"
#include "vantor3/panes/videoview.h"
#include "window_app.h"
#include "window_widgets.h"

namespace norv::window {

// The photometry editions start on the demo rig of their cameras; the others on a machine
// without cameras, where the user opens video files.
inline const char* FirstStartRig(const EditionRow& row)
{
    return row.purpose == EditionPurpose::Photometry ? "three-wavelength" : "none";
}

// The window at the size of the screen's working area, as a maximised window is. Where a
// window manager holds the window (a frame around it, NORV_WINDOW_MANAGER), it is maximised
// through the window manager, which keeps the frame on the screen.
inline void FitToScreen(QMainWindow* window)
{
    if (window->frameGeometry().size() != window->size()) {
        window->showMaximized();
        Pump();
        norv::test::WaitUntil([&] { return window->isMaximized(); }, 10);
        Pump();
        return;
    }
    const QRect room = window->screen() ? window->screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
    window->move(room.topLeft());
    window->resize(room.size());
    Pump();
}

inline std::string Joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& t : texts)
        out += " \"" + t + "\"";
    return out;
}

// True when every pixel of the widget's picture has one colour.
inline bool OneColour(QWidget* w)
{
    const QImage image = w->grab().toImage();
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

struct ScreenFindings {
    std::vector<std::pair<std::string, QRect>> views;  // shown video views, in window coordinates
    int viewsHeight = 0;                               // rows of the window that a view covers
    std::vector<std::string> strips;                   // views lower than a sixteenth of the window
    std::vector<std::string> blank;                    // panes whose client area shows nothing

    bool Good() const { return !views.empty() && strips.empty() && blank.empty(); }
    std::string ViewText() const
    {
        std::string t;
        for (const auto& [title, r] : views)
            t += " " + title + " " + std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" +
                 std::to_string(r.x()) + "+" + std::to_string(r.y());
        return t;
    }
};

// A pane is in front when it and its parents are shown and part of it is on the screen (a pane
// behind another pane's tab is not).
inline ScreenFindings LookAtTheWindow(QMainWindow* window)
{
    // A client lower than this shows its toolbar at most.
    constexpr int kLeastClient = 64;
    ScreenFindings f;
    std::vector<QDockWidget*> viewDocks;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        CVideoView* view = IsVideoPaneOpen(i) ? GetVideoView(i) : nullptr;
        QWidget* w = view ? view->GetWidget() : nullptr;
        QDockWidget* dock = w ? DockOf(w) : nullptr;
        if (!dock || !IsShown(dock))
            continue;
        viewDocks.push_back(dock);
        const QRect r(dock->mapTo(window, QPoint(0, 0)), dock->size());
        const std::string title = Plain(dock->windowTitle());
        f.views.emplace_back(title, r);
        if (r.height() < window->height() / 16)
            f.strips.push_back(title + " " + std::to_string(r.height()) + " px high");
    }
    std::vector<bool> covered(static_cast<std::size_t>(std::max(0, window->height())), false);
    for (const auto& [title, r] : f.views)
        for (int y = std::max(0, r.top()); y <= r.bottom() && y < window->height(); ++y)
            covered[static_cast<std::size_t>(y)] = true;
    f.viewsHeight = static_cast<int>(std::count(covered.begin(), covered.end(), true));

    for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
        if (!IsShown(dock) || std::find(viewDocks.begin(), viewDocks.end(), dock) != viewDocks.end())
            continue;
        QWidget* client = dock->widget();
        const std::string title = Plain(dock->windowTitle());
        // The client's own visible region may be empty where its children cover it whole.
        if (!client || !client->isVisible() || client->height() < kLeastClient || client->width() < kLeastClient)
            f.blank.push_back(title + (client ? " " + std::to_string(client->width()) + "x" +
                                                    std::to_string(client->height())
                                              : " without a client"));
        else if (OneColour(client))
            f.blank.push_back(title + " (one colour)");
    }
    return f;
}

// Clicks the open button of the File Name row of source `view`'s Source pane, with the file
// dialog answered with `file`.
inline void ClickOpenInView(WindowApp& app, int view, const std::filesystem::path& file)
{
    CPropWndRec* source = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return IsPaneWndOpen(source = GetSourcePaneWindow(view)); }, 20))
        << "the Source pane of view " << view + 1;
    auto* tree = source->GetWidget() ? source->GetWidget()->findChild<QTreeWidget*>() : nullptr;
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(ClickGridRow(*WindowApp::Window(), *tree, QStringLiteral("File Name")), nullptr);
    QToolButton* open = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QToolButton* b : tree->viewport()->findChildren<QToolButton*>())
            if (b->isVisible() && b->isEnabled() && (b->toolTip() == "Open video file" || b->text() == "Open video file"))
                open = b;
        return open != nullptr;
    }, 10)) << "the File Name row's open button of view " << view + 1;
    app.Prompts().AnswerFile(file.string());
    QTest::mouseClick(open, Qt::LeftButton);
    Pump();
}

// A short demo recording (30 frames, 10 a second) written into `folder`: its behaviour video.
inline void WriteShortDemoVideo(const std::filesystem::path& folder, std::filesystem::path* video)
{
    demovideo::Options demo;
    demo.folder = folder;
    demo.frames = 30;
    demo.framesPerSecond = 10;
    const demovideo::Result written = demovideo::Write(demo);
    ASSERT_TRUE(written.ok) << written.problem;
    *video = written.behaviourFile;
}

// The edition `flags` started on the rig `app` names, fitted to the screen, once it stands in
// Files with its first file view made.
inline void StartInFiles(WindowApp& app, const char* flags)
{
    app.InstallEdition(std::string("Flags=") + flags + "\n");
    std::string why;
    ASSERT_TRUE(app.Start(&why)) << why;
    FitToScreen(WindowApp::Window());
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles() && GetSourceProcessor(0) != nullptr; }, 30))
        << app.Log().Tail();
}

// The toolbar's "File 1" button; the buttons of the next views follow it.
constexpr UINT kFileViewButton1 = 33041;

// The file views from view `first` on that are on, switched off with their toolbar buttons.
inline void SwitchOffFileViewsFrom(WindowApp& app, int first)
{
    std::string why;
    for (int k = first; k < kMaxVideoSources; ++k)
        if (TheVideoConfig().fileOn[static_cast<std::size_t>(k)]) {
            ASSERT_TRUE(ClickCommand(kFileViewButton1 + static_cast<UINT>(k), &why)) << why;
            ASSERT_TRUE(WaitUntil([&] { return !TheVideoConfig().fileOn[static_cast<std::size_t>(k)]; }, 20))
                << "File " << k + 1 << " stays on" << app.Log().Tail();
        }
}

// The demo video opened in view 1 and retracked: the toolbar's data combo set to "Retrack AVI".
inline void RetrackTheDemoVideo(WindowApp& app, const std::filesystem::path& video)
{
    ASSERT_TRUE(WaitUntil([] { return TheVideoConfig().IsFiles() && GetSourceProcessor(0) != nullptr; }, 30))
        << app.Log().Tail();
    // The file views left without a file are switched off from the toolbar: the data mode
    // changes only while every view's file is open.
    std::string why;
    ASSERT_NO_FATAL_FAILURE(SwitchOffFileViewsFrom(app, 1));
    ASSERT_NO_FATAL_FAILURE(ClickOpenInView(app, 0, video));
    QVX_SourceProcessor* p = GetSourceProcessor(0);
    ASSERT_TRUE(WaitUntil([&] { return p->IsVideoFileOpen() && p->GetFrameWidth() == demovideo::kBehaviourWidth; }, 20))
        << app.Log().Tail() << BoxTexts(app.Prompts());
    QComboBox* dataMode = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        dataMode = nullptr;
        for (QComboBox* c : WindowApp::Window()->findChildren<QComboBox*>())
            if (c->isVisible() && c->findText("Retrack AVI") >= 0)
                dataMode = c;
        return dataMode && dataMode->isEnabled();
    }, 20)) << app.Log().Tail() << " combo " << (dataMode ? (dataMode->isEnabled() ? "enabled" : "disabled") : "none")
             << " playback " << app.Frame()->GetFilePlayback().state.load() << " views " << [] {
                    std::string t;
                    for (int i = 0; i < kMaxVideoSources; ++i)
                        t += TheVideoConfig().fileOn[static_cast<std::size_t>(i)] ? (GetSourceProcessor(i) && GetSourceProcessor(i)->IsVideoFileOpen() ? "O" : "1") : "0";
                    return t;
                }();
    ASSERT_TRUE(ChooseInCombo(dataMode, "Retrack AVI", &why)) << why;
    ASSERT_TRUE(WaitUntil([&] { return p->IsRetrackMode(); }, 10)) << app.Log().Tail();
}

}  // namespace norv::window
