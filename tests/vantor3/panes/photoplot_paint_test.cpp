// The plot window paints its traces where the mapping puts them.
#include "plot_fixture.h"
#include "vantor3/panes/photoplot.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

using namespace plot_test;

namespace {

bool IsColour(const QImage& image, int x, int y, int r, int g, int b)
{
    const QColor c = image.pixelColor(x, y);
    return c.red() == r && c.green() == g && c.blue() == b;
}

TEST(PhotoPlotPaint, traces_background_and_frame_land_on_their_pixels)
{
    ScopedConfiguration cameras(VideoConfiguration::Cameras);
    QWidget parent;
    parent.resize(400, 300);
    QVX_PhotoPlot plot;
    ASSERT_TRUE(plot.Create(WS_CHILD | WS_VISIBLE, {0, 0, 400, 300}, &parent, 12000));
    EXPECT_FALSE(plot.Create(WS_CHILD, {0, 0, 400, 300}, &parent, 12000));  // only once
    const QVX_PlotRect area = plot.GetPlotRect();
    ASSERT_GT(area.Width(), 100);
    ASSERT_GT(area.Height(), 100);

    plot.ClearSeries();
    plot.SetAutoYScaleFlag(false);
    plot.ApplyManualRange();  // [0, 1]
    plot.AddSignalSeries(PS_SOLID, QVX_PlotRgb(255, 0, 0), 0);
    plot.AddSignalSeries(PS_SOLID, QVX_PlotRgb(0, 0, 255), 1);
    plot.SetSignalVisible(1, false);  // hidden traces are not drawn
    for (int k = 0; k <= 30; ++k) {
        plot.AddSignalPoint(0, k * 100.0, 0.5);
        plot.AddSignalPoint(1, k * 100.0, 0.25);
    }
    const QImage image = plot.RenderImage();
    ASSERT_EQ(image.width(), 400);
    ASSERT_EQ(image.height(), 300);

    QVX_PlotPixel at;
    ASSERT_TRUE(plot.MapPoint(*plot.GetSignal(0), 0, {0.5, 1500.0}, at));
    EXPECT_TRUE(IsColour(image, at.x, at.y, 255, 0, 0)) << at.x << "," << at.y;
    ASSERT_TRUE(plot.MapPoint(*plot.GetSignal(1), 1, {0.25, 1500.0}, at));
    EXPECT_TRUE(IsColour(image, at.x, at.y, 255, 255, 255));  // hidden: plot background
    // Past the newest point the plot is empty; outside it the window background is white too.
    ASSERT_TRUE(plot.MapPoint(*plot.GetSignal(0), 0, {0.5, 3900.0}, at));
    EXPECT_TRUE(IsColour(image, at.x, at.y, 255, 255, 255));
    EXPECT_TRUE(IsColour(image, 2, 2, 255, 255, 255));
    // The plot area's frame is black.
    EXPECT_TRUE(IsColour(image, area.left, area.top + area.Height() / 3, 0, 0, 0));
    EXPECT_TRUE(IsColour(image, area.left + area.Width() / 3, area.bottom - 1, 0, 0, 0));
    // The red cursor stands at the newest time from the bottom to the top of the range.
    ASSERT_TRUE(plot.MapPoint(*plot.GetCursor(), 0, {0.9, 3000.0}, at));
    EXPECT_TRUE(IsColour(image, at.x, at.y, 255, 0, 0));

    // The window's own paint shows the same picture.
    const QImage grabbed = plot.GetWidget()->grab().toImage();
    ASSERT_TRUE(plot.MapPoint(*plot.GetSignal(0), 0, {0.5, 1500.0}, at));
    EXPECT_TRUE(IsColour(grabbed, at.x, at.y, 255, 0, 0));
}

} // namespace
