// The window update of LEDs and markers over hand-made frame sequences: the found window with
// its hysteresis and prediction, the loss of an object without a partner, and the mirror.
#include <gtest/gtest.h>

#include "vantor3/processing/searchwindow.h"
#include "vantor3/processing/trackimage.h"

namespace {

struct Objects {
    QVX_LED leds[2];
    QVX_TrackObject* list[2] = {&leds[0], &leds[1]};
    QVX_WindowPass pass;

    Objects()
    {
        for (QVX_LED& l : leds) {
            l.Init({0, 0, 640, 480});
            l.active = 1;
            l.frameInterval = 0.5;
        }
        leds[1].active = 0;
        pass.singleAnimal = true;
    }
    void Found(float x, float y, int size)
    {
        QVX_WindowBlock& b = leds[0].Full();
        b.x = x;
        b.y = y;
        b.packed = PackRoundedPoint(x, y);
        b.objectSize = size;
        leds[0].found = 1;
        Update();
    }
    void Lost()
    {
        leds[0].found = 0;
        Update();
    }
    void Update() { UpdateObjectWindow(list, 2, 0, leds[0].distances.data(), leds[0].largestDistance, pass); }
};

TEST(WindowUpdate, found_object_gets_velocity_and_a_window_around_the_prediction)
{
    Objects o;
    o.Found(100, 100, 10);
    const QVX_WindowBlock& b = o.leds[0].Full();
    EXPECT_EQ(b.windowSize, 30);
    EXPECT_EQ(b.vx, 0.0f);
    EXPECT_TRUE(o.leds[0].wasFound);
    o.Found(104, 102, 10);
    EXPECT_EQ(b.vx, 8.0f);  // 4 px in 0.5 s
    EXPECT_EQ(b.vy, 4.0f);
    // Centred on 2p - q = (108, 104): a 30 window from 93.
    EXPECT_EQ(b.x0, 93);
    EXPECT_EQ(b.y0, 89);
    // The half-size block mirrors the full-size one.
    EXPECT_EQ(o.leds[0].Half().x, 52.0f);
    EXPECT_EQ(o.leds[0].Half().vx, 4.0f);
    EXPECT_EQ(o.leds[0].Half().windowSize, 15);
}

TEST(WindowUpdate, window_changes_only_beyond_twenty_percent)
{
    Objects o;
    o.Found(100, 100, 10);
    o.Found(100, 100, 11);  // 33 against 30: 10 %
    EXPECT_EQ(o.leds[0].Full().windowSize, 30);
    o.Found(100, 100, 13);  // 39 against 30: 30 %
    EXPECT_EQ(o.leds[0].Full().windowSize, 39);
    o.Found(100, 100, 0);  // no size: the minimum of 20
    EXPECT_EQ(o.leds[0].Full().windowSize, 20);
}

TEST(WindowUpdate, lost_without_partner_moves_five_frames_then_resets)
{
    Objects o;
    o.pass.singleAnimal = false;
    o.Found(100, 100, 10);
    o.Found(102, 100, 10);  // 4 px/s
    for (int lost = 1; lost <= 5; ++lost) {
        o.Lost();
        EXPECT_EQ(o.leds[0].Full().x, 102.0f + 2.0f * lost) << "lost frame " << lost;
        if (lost >= 2) {
            EXPECT_EQ(o.leds[0].Full().windowSize, 200) << "lost frame " << lost;
        }
    }
    o.Lost();
    EXPECT_EQ(o.leds[0].Full().x, 0.0f);
    EXPECT_EQ(o.leds[0].Full().w, 639);
    EXPECT_EQ(o.leds[0].Half().w, 319);
    EXPECT_EQ(o.leds[0].lostCount, 6);
}

TEST(WindowUpdate, lost_object_without_velocity_stays_in_its_first_lost_frame)
{
    Objects o;
    o.leds[0].wasFound = 1;
    QVX_WindowBlock& b = o.leds[0].Full();
    b.x = 50.0f;
    b.y = 60.0f;
    o.Lost();
    EXPECT_EQ(b.x, 50.0f);
    EXPECT_EQ(b.y, 60.0f);
    // Unknown velocities stay unknown in the other block.
    EXPECT_EQ(o.leds[0].Half().vx, kNoVelocity);
}

TEST(WindowUpdate, marker_widening_keeps_a_window_within_twenty_percent)
{
    QVX_Marker m;
    m.Init({0, 0, 640, 480});
    QVX_WindowPass pass;
    pass.singleAnimal = false;
    pass.markerRules = true;
    m.Full().windowSize = 100;
    WidenObjectWindow(m, 20, 35.0f, pass);  // 3 x 35 = 105: 5 %
    EXPECT_EQ(m.Full().windowSize, 100);
    WidenObjectWindow(m, 20, 50.0f, pass);  // 150
    EXPECT_EQ(m.Full().windowSize, 150);
    EXPECT_EQ(m.Half().windowSize, 75);
}

} // namespace
