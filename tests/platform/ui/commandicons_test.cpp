// The program's toolbar pictures: one per command id, in the small, toolbar and large sizes,
// the same picture for the same id, different ones for different ids and words.
#include <QImage>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>

#include "platform/ui/commandicons.h"
#include "platform/ui/frame.h"

namespace {

QImage Picture(UINT id, const std::string& text, int size)
{
    return ui::CommandIcon(id, text).pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(CommandIcons, every_command_has_its_own_picture_in_three_sizes)
{
    const QIcon icon = ui::CommandIcon(40001, "Start Recording");
    ASSERT_FALSE(icon.isNull());
    for (int size : {ui::kSmallIconSize, ui::kToolbarIconSize, ui::kLargeIconSize}) {
        EXPECT_EQ(icon.actualSize(QSize(size, size)), QSize(size, size)) << size;
        // Drawn, not blank: more than the tile's colour.
        const QImage image = Picture(40001, "Start Recording", size);
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 3u) << size;
    }
    // The same id: the same picture, whatever text asks later.
    EXPECT_EQ(Picture(40001, "Start Recording", 24), Picture(40001, "something else", 24));
    // Other ids differ, also with the same words (each tile has its own colour).
    EXPECT_NE(Picture(40001, "Start Recording", 24), Picture(40002, "Start Recording", 24));
    EXPECT_NE(Picture(40003, "Cam 1", 24), Picture(40004, "Cam 2", 24));
}

TEST(CommandIcons, frame_toolbar_buttons_show_the_command_picture)
{
    ui::CFrameWnd frame;
    ASSERT_TRUE(frame.Create("Icons"));
    QToolBar* bar = frame.AddToolBar("Pictures");
    QAction* a = frame.AddToolButton(bar, 40010, "Open File");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->icon().isNull());
    EXPECT_EQ(a->icon().pixmap(24, 24).toImage(), ui::CommandIcon(40010, "").pixmap(24, 24).toImage());
    frame.DestroyWindow();
}

} // namespace
