// Identification of LED candidates by colour: the cases of the assignment tables, ties, colours
// that are not numbers, and the jitter filter of an accepted candidate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vantor3/processing/ledtracker.h"
#include "vantor3/processing/trackimage.h"

namespace {

struct Blob {
    float r, g, b;
    double area;
    // Also serves as the blob's label: each blob of a case has its own x, so an LED's position
    // tells which blob it was given.
    float x;
};

struct Case {
    std::string name;
    std::vector<std::array<std::uint8_t, 3>> targets;  // LEDs 0, 1, 2
    std::vector<int> active;
    std::vector<Blob> blobs;
    std::vector<int> expectedFound;   // per LED: 1 found, 0 not
    // Indexed by LED number, not by order of finding, and read only for an LED reported as found.
    // In {0, 2} the 0 is a filler for LED 0.
    std::vector<float> expectedX;     // per found LED: the x of its blob
};

// Tests the assignment alone: the candidates are written straight into the tracker, with no image
// or contour search. The colour vectors and slots have to be prepared from the targets and active
// flags before IdentifyThree uses them.
void RunCase(const Case& c)
{
    QVX_OneRat rat;
    QVX_TrackingFunctionLED t;
    for (int i = 0; i < 3; ++i) {
        QVX_LED& led = rat.leds[static_cast<std::size_t>(i)];
        led.targetColor = c.targets[static_cast<std::size_t>(i)];
        led.active = static_cast<std::uint8_t>(c.active[static_cast<std::size_t>(i)]);
        led.jitterFilter = 0;
        led.found = 7;  // must be written for every active LED
    }
    t.UpdateColorVectors(rat);
    t.Prepare(rat);
    t.candidateCount = 0;
    for (const Blob& b : c.blobs) {
        QVX_LedCandidate& k = t.candidates[static_cast<std::size_t>(t.candidateCount++)];
        const float len = std::sqrt(b.r * b.r + b.g * b.g + b.b * b.b);
        k.colorLength = len;
        // A black blob has length 0, so 0 / 0 makes its direction not a number; the table relies
        // on this. For 200, 40, 0 the length is about 204 and the direction 0.98, 0.20, 0.
        k.unit = {b.r / len, b.g / len, b.b / len};
        k.area = b.area;
        k.x = b.x;
        k.y = 10.0f;
    }
    t.IdentifyThree(rat);
    for (int i = 0; i < 3; ++i) {
        const QVX_LED& led = rat.leds[static_cast<std::size_t>(i)];
        if (!led.active)
            continue;
        EXPECT_EQ(led.found, c.expectedFound[static_cast<std::size_t>(i)]) << c.name << " LED " << i;
        if (led.found == 1) {
            // Exact comparison is right here: with the jitter filter off, x is passed on without
            // arithmetic.
            EXPECT_EQ(led.Full().x, c.expectedX[static_cast<std::size_t>(i)]) << c.name << " LED " << i;
        }
    }
}

constexpr std::array<std::uint8_t, 3> kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

TEST(LedColor, assignment_table_cases)
{
    // Inactive LEDs still compete for blobs: in the third case the green blob belongs to the
    // inactive green LED, so the active red one stays not found. A tie between whole assignments
    // goes to the earlier one, but a single blob equally close to two LEDs goes to neither. A
    // black blob beside a perfect red one leaves the red LED not found.
    const std::vector<Case> cases = {
        {"three LEDs, three blobs", {kRed, kGreen, kBlue}, {1, 1, 1},
         {{0, 0, 250, 50, 1}, {250, 0, 0, 40, 2}, {0, 250, 0, 30, 3}}, {1, 1, 1}, {2, 3, 1}},
        {"inactive colour steals a blob", {kRed, kGreen, kBlue}, {1, 1, 0},
         {{0, 0, 250, 50, 1}, {250, 0, 0, 40, 2}, {0, 250, 0, 30, 3}}, {1, 1, 0}, {2, 3, 0}},
        {"one red LED, one green blob, inactive green and blue", {kRed, kGreen, kBlue}, {1, 0, 0},
         {{0, 250, 0, 50, 1}}, {0, 0, 0}, {}},
        {"equal target colours: the earlier assignment wins the tie", {kRed, kRed, kBlue}, {1, 1, 1},
         {{250, 0, 0, 50, 1}, {250, 0, 0, 40, 2}, {0, 0, 250, 30, 3}}, {1, 1, 1}, {1, 2, 3}},
        {"one blob strictly closest to one LED", {kRed, kGreen, kBlue}, {1, 1, 1}, {{200, 40, 0, 50, 1}},
         {1, 0, 0}, {1}},
        {"one blob at exactly the same angle to two LEDs", {kRed, kRed, kBlue}, {1, 1, 1},
         {{250, 0, 0, 50, 1}}, {0, 0, 0}, {}},
        {"black target: every assignment using it is not a number", {kBlack, kGreen, kBlue}, {1, 1, 0},
         {{0, 250, 0, 50, 1}, {250, 0, 0, 40, 2}}, {0, 1, 0}, {0, 1}},
        {"black blob is never assigned", {kRed, kGreen, kBlue}, {1, 0, 0}, {{0, 0, 0, 90, 1}, {250, 0, 0, 40, 2}},
         {0, 0, 0}, {}},
        {"two blobs and one active LED: the first two rows give k1", {kRed, kGreen, kBlue}, {1, 0, 0},
         {{250, 10, 0, 50, 1}, {0, 10, 250, 40, 2}}, {1, 0, 0}, {1}},
        {"equal areas keep the order found", {kRed, kGreen, kBlue}, {0, 1, 0},
         {{250, 0, 0, 50, 1}, {0, 250, 0, 50, 2}, {0, 250, 0, 50, 3}, {0, 0, 250, 50, 4}}, {0, 1, 0}, {0, 2}},
        {"no candidate", {kRed, kGreen, kBlue}, {1, 1, 1}, {}, {0, 0, 0}, {}},
    };
    for (const Case& c : cases)
        RunCase(c);
}

// The filter holds the old position while the move is below a limit that depends on the blob's
// area, 0.321 pixels for 400. A move of 0.3 is ignored and one of 0.33 is taken over.
TEST(LedColor, jitter_filter_keeps_small_moves_only_between_found_frames)
{
    QVX_OneRat rat;
    QVX_TrackingFunctionLED t;
    QVX_LED& led = rat.leds[0];
    led.jitterFilter = 1;
    led.Full().x = 100.0f;
    led.Full().y = 100.0f;
    t.candidateCount = 1;
    QVX_LedCandidate& k = t.candidates[0];
    k.area = 400.0;  // RadiusPolynomial(400) = 0.321
    k.x = 100.3f;
    k.y = 100.0f;
    // Set by hand, as AcceptCandidate is called directly. The filter applies only if the LED was
    // found in the frame before.
    led.wasFound = 1;
    t.AcceptCandidate(rat, 0, 0);
    EXPECT_EQ(led.Full().x, 100.0f);
    k.x = 100.33f;
    t.AcceptCandidate(rat, 0, 0);
    EXPECT_EQ(led.Full().x, 100.33f);
    EXPECT_EQ(led.Half().x, 100.33f * 0.5f);
    // After a frame without the LED the first position is taken however small the move.
    led.wasFound = 0;
    // From 100.33 this is a move of 0.07, which the filter would have held back had wasFound still
    // been 1.
    k.x = 100.4f;
    t.AcceptCandidate(rat, 0, 0);
    EXPECT_EQ(led.Full().x, 100.4f);
    EXPECT_NEAR(RadiusPolynomial(400.0), 0.321, 1e-3);
}

// A candidate is measured in one image size and the other set of values is derived from it:
// lengths by a factor of 2, areas by 4.
TEST(LedColor, half_size_candidate_doubles_sizes)
{
    QVX_OneRat rat;
    QVX_TrackingFunctionLED t;
    QVX_LED& led = rat.leds[0];
    t.candidateCount = 1;
    QVX_LedCandidate& k = t.candidates[0];
    k.halfSize = 1;
    k.blobSize = 7;
    k.area = 30.7;
    k.windowX = 12;
    k.windowY = 9;
    t.AcceptCandidate(rat, 0, 0);
    EXPECT_EQ(led.Half().objectSize, 7);
    EXPECT_EQ(led.Full().objectSize, 14);
    EXPECT_EQ(led.Half().area, 30);
    // The area is truncated before it is scaled: 30.7 becomes 30 and then 120, not 122.
    EXPECT_EQ(led.Full().area, 120);
    EXPECT_EQ(led.contourOffset, cv::Point(0, 0));
    // The same candidate now counts as full-size, so the halves are derived and truncated: 7 / 2 =
    // 3 and 30 / 4 = 7. The window origin becomes the contour offset only in this case; at half
    // size the offset stayed zero.
    k.halfSize = 0;
    t.AcceptCandidate(rat, 0, 0);
    EXPECT_EQ(led.Full().objectSize, 7);
    EXPECT_EQ(led.Half().objectSize, 3);
    EXPECT_EQ(led.Full().area, 30);
    EXPECT_EQ(led.Half().area, 7);
    EXPECT_EQ(led.contourOffset, cv::Point(12, 9));
}

} // namespace
