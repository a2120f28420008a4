// NorvPhoto's main window on a real X display: started through the application object, drawn
// (a screenshot written as PNG to the test's folder is not blank), closed with a clean end.
#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>

#include <gtest/gtest.h>

#include <set>

#include "norvui/messagespane.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/app_ui.h"
#include "vantor3/mainframe/mainfrm_base.h"

namespace {

bool LogHolds(const std::string& text)
{
    NorvLog& log = TheNorvLog();
    const int last = log.m_lastIndex.load();
    for (int i = std::max(0, last - 999); i <= last; ++i)
        if (log.GetEntryMessage(i).find(text) != std::string::npos)
            return true;
    return false;
}

TEST(NorvPhotoMainWindow, opens_with_the_default_layout_draws_and_closes_cleanly)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "no X display (DISPLAY is not set)";
    norv::test::ScopedUserFolders users;
    norv::test::TempDir shots;
    CVantorApp core;
    SetVantorApp(&core);
    {
        CNorvPhotoApp app(core);
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(app.m_pMainWnd, frame);
        QMainWindow* window = frame->GetMainWindow();
        ASSERT_TRUE(window->isVisible());
        // The default layout of the edition, and the message pane with the log (through its
        // command when the layout has none).
        ASSERT_FALSE(frame->GetPanes().empty());
        if (!frame->FindPane(ID_VIEW_MESSAGES))
            frame->ExecuteCommand(static_cast<UINT>(ID_VIEW_MESSAGES));
        auto* messages = static_cast<CMessagesPane*>(frame->FindPane(ID_VIEW_MESSAGES));
        ASSERT_NE(messages, nullptr);
        ASSERT_NE(messages->GetList(), nullptr);
        win::PumpMessages();
        QApplication::processEvents();
        EXPECT_GT(messages->GetList()->GetRowCount(), 0);
        EXPECT_TRUE(LogHolds("No layout found. Default layout is created."));

        const QPixmap shot = window->grab();
        const auto file = shots / "mainwindow.png";
        ASSERT_TRUE(shot.save(QString::fromStdString(file.string()), "PNG"));
        QImage image(QString::fromStdString(file.string()));
        ASSERT_FALSE(image.isNull());
        EXPECT_GE(image.width(), 400);
        std::set<QRgb> colours;
        for (int y = 0; y < image.height() && colours.size() < 16; y += 7)
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 1u) << "the screenshot is one colour";

        // The close box: the layout is written, the loop ends with exit code 0.
        const std::filesystem::path layout = frame->GetMainLayoutFile();
        frame->SendMessage(WM_CLOSE);
        EXPECT_EQ(app.Run(), 0);
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        EXPECT_TRUE(std::filesystem::is_regular_file(layout));
    }
    EXPECT_TRUE(LogHolds("NorvPhoto started"));
    EXPECT_TRUE(LogHolds("NorvPhoto ends"));
    SetVantorApp(nullptr);
}

} // namespace
