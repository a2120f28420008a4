// Picking an LED's target colour on the video: the swatch follows the frame pixel under the
// mouse; the left button keeps it, the right button and Escape put the old colour back.
#include "tracker_fixture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "vantor3/panes/videoview.h"

namespace tracker_test {
namespace {

using namespace shell;

// The frame pixel colour is (x, y, 7).
class PixelHost : public SpyHost {
public:
    bool ReadFramePixel(int /*source*/, int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) override
    {
        r = static_cast<uint8_t>(x);
        g = static_cast<uint8_t>(y);
        b = 7;
        return true;
    }
};

class TrackerPickTest : public TrackerPaneTest {
protected:
    void SetUp() override
    {
        Setup("BC", 1);
        P(0).SetAutoLedColors(false);  // pure colours are on by default
        SetPaneHost(&pixels);
        videoPane = std::make_unique<CVideoPane>(903);
        view = std::make_unique<CVideoView>(&parent);
        videoPane->AttachView(view.get());
        parent.resize(400, 300);
        parent.show();
        QApplication::processEvents();
        target = ui::CWnd::FromHandle(view->GetTargetWindow())->GetWidget();
    }
    void TearDown() override
    {
        view.reset();
        videoPane.reset();
        TrackerPaneTest::TearDown();
    }
    // Posts the user's mouse and key input for the pick, once its loop runs.
    void Script(std::function<void()> input) { QTimer::singleShot(0, std::move(input)); }
    void Move(QPoint local)
    {
        QMouseEvent e(QEvent::MouseMove, local, target->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    void Button(QEvent::Type type, Qt::MouseButton button)
    {
        QMouseEvent e(type, QPointF(1, 1), target->mapToGlobal(QPoint(1, 1)), button, button, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }

    PixelHost pixels;
    QWidget parent;
    std::unique_ptr<CVideoPane> videoPane;
    std::unique_ptr<CVideoView> view;
    QWidget* target = nullptr;
};

TEST_F(TrackerPickTest, Left_button_keeps_the_colour_under_the_mouse)
{
    CPropWndTracker& w = Open(901);
    w.BuildGrid(2);
    auto* led = Row<CQVXCustomColorCheckBoxButtonItem>(w, kGroupLedColors, 0, kLed);
    const QPoint mid(target->width() / 2, target->height() / 2);
    const int x = mid.x() * 64 / target->width();
    const int y = mid.y() * 48 / target->height();
    Script([&] {
        Move(mid);
        Button(QEvent::MouseButtonPress, Qt::LeftButton);
    });
    UserClickSwatch(led);
    EXPECT_EQ(P(0).GetLedTargetColor(0), (QVX_Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7}));
    EXPECT_EQ(led->GetRed(), x);
    EXPECT_FALSE(led->IsColorClicked());
}

TEST_F(TrackerPickTest, Right_button_or_escape_put_the_old_colour_back)
{
    P(0).SetLedTargetColor(1, 200, 100, 50);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(2);
    auto* led = Row<CQVXCustomColorCheckBoxButtonItem>(w, kGroupLedColors, 1, kLed);
    // A point outside the image is held on its border.
    Script([&] {
        Move(QPoint(-50, 5000));
        EXPECT_EQ(led->GetRed(), 0);
        Button(QEvent::MouseButtonRelease, Qt::RightButton);
    });
    UserClickSwatch(led);
    EXPECT_EQ(P(0).GetLedTargetColor(1), (QVX_Rgb{200, 100, 50}));

    Script([&] {
        Move(QPoint(3, 3));
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &esc);
    });
    UserClickSwatch(led);
    EXPECT_EQ(P(0).GetLedTargetColor(1), (QVX_Rgb{200, 100, 50}));
    EXPECT_EQ(led->GetGreen(), 100);
}

TEST_F(TrackerPickTest, Swatch_is_ignored_while_pure_colours_are_on)
{
    P(0).SetLedTargetColor(2, 1, 2, 3);
    P(0).SetAutoLedColors(true);
    CPropWndTracker& w = Open(901);
    w.BuildGrid(2);
    auto* led = Row<CQVXCustomColorCheckBoxButtonItem>(w, kGroupLedColors, 2, kLed);
    UserClickSwatch(led);  // no loop runs: it would wait for input
    EXPECT_EQ(P(0).GetLedTargetColor(2), (QVX_Rgb{1, 2, 3}));
    EXPECT_TRUE(prompts.messageBoxes.empty());
}

} // namespace
} // namespace tracker_test
