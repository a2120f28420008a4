// Identification of the LED candidates by colour: the largest candidates are given to the LED
// colours (active LEDs and, competing with them, the inactive ones) so that the sum of the
// angles between candidate and target colour vectors is smallest.
#include <algorithm>
#include <cmath>

#include "vantor3/processing/ledtracker.h"
#include "vantor3/processing/trackimage.h"

namespace {

constexpr double kDegreesPerRadian = 57.29578;

// Assignments tried, in order: entry p is the competing colour given to candidate place p.
// Competing colours: 0, 1, 2 = L0, L1, L2 with three active LEDs; L0, L1, X with two; L0, X, Y
// with one.
constexpr int kThreeActiveThree[6][3] = {{0, 1, 2}, {1, 0, 2}, {0, 2, 1}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
constexpr int kFewerActiveThree[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {2, 0, 1}, {1, 2, 0}, {2, 1, 0}};
constexpr int kTwoOrThreeActiveTwo[6][2] = {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {1, 2}, {2, 1}};
constexpr int kOneActiveTwo[6][2] = {{0, 1}, {0, 2}, {1, 0}, {2, 0}, {1, 2}, {2, 1}};

// Selects up to `places` candidates by area, largest first; a later candidate of equal area
// stays below the earlier one.
int SelectLargest(const QVX_TrackingFunctionLED& t, int places, int* k)
{
    double area[3] = {-1.0, -1.0, -1.0};
    k[0] = k[1] = k[2] = -1;
    for (int c = 0; c < t.candidateCount; ++c) {
        const double a = t.candidates[static_cast<std::size_t>(c)].area;
        for (int p = 0; p < places; ++p) {
            if (a > area[p]) {
                for (int q = places - 1; q > p; --q) {
                    area[q] = area[q - 1];
                    k[q] = k[q - 1];
                }
                area[p] = a;
                k[p] = c;
                break;
            }
        }
    }
    int filled = 0;
    while (filled < places && k[filled] >= 0)
        ++filled;
    return filled;
}

} // namespace

double QVX_TrackingFunctionLED::ColorAngle(const QVX_OneRat& rat, int led, int candidate) const
{
    const QVX_LED& l = rat.leds[static_cast<std::size_t>(led)];
    const QVX_LedCandidate& c = candidates[static_cast<std::size_t>(candidate)];
    const float dot = c.unit[0] * l.targetUnit[0] + c.unit[1] * l.targetUnit[1] + c.unit[2] * l.targetUnit[2];
    // Rounding can put the dot product of equal directions just above 1; it is clamped so that
    // a perfect match is not lost. A dot product that is not a number stays one.
    const double d = std::clamp(static_cast<double>(dot), -1.0, 1.0);
    return std::acos(d) * kDegreesPerRadian;
}

void QVX_TrackingFunctionLED::IdentifyThree(QVX_OneRat& rat)
{
    int k[3];
    const int filled = SelectLargest(*this, 3, k);
    MatchLeds(rat, k, filled);
}

void QVX_TrackingFunctionLED::IdentifyTwo(QVX_OneRat& rat)
{
    int k[3];
    const int filled = SelectLargest(*this, 2, k);
    MatchLeds(rat, k, filled);
}

void QVX_TrackingFunctionLED::MatchLeds(QVX_OneRat& rat, const int* k, int places)
{
    const int a = std::min(activeCount, kLedCount);
    if (a <= 0)
        return;
    int colors[3] = {slots[0], slots[1], slots[2]};
    int x = -1, y = -1;
    InactiveLeds(x, y);
    if (a == 2)
        colors[2] = x;
    if (a == 1) {
        colors[1] = x;
        colors[2] = y;
    }
    for (int s = 0; s < a; ++s)
        rat.leds[static_cast<std::size_t>(colors[s])].found = 0;
    if (places <= 0)
        return;

    if (places == 1) {
        double angle[3];
        for (int j = 0; j < 3; ++j)
            angle[j] = ColorAngle(rat, colors[j], k[0]);
        for (int j = 0; j < a; ++j) {
            bool strict = true;
            for (int o = 0; o < 3; ++o)
                strict = strict && (o == j || angle[j] < angle[o]);
            if (strict) {
                rat.leds[static_cast<std::size_t>(colors[j])].found = 1;
                AcceptCandidate(rat, colors[j], k[0]);
                return;
            }
        }
        return;
    }

    const int* table = nullptr;
    if (places == 3)
        table = a == 3 ? &kThreeActiveThree[0][0] : &kFewerActiveThree[0][0];
    else
        table = a == 1 ? &kOneActiveTwo[0][0] : &kTwoOrThreeActiveTwo[0][0];
    double best = 1000.0;
    int winner = -1;
    for (int row = 0; row < 6; ++row) {
        double cost = 0.0;
        for (int p = 0; p < places; ++p)
            cost += ColorAngle(rat, colors[table[row * places + p]], k[p]);
        if (cost < best) {  // a cost that is not a number never wins
            best = cost;
            winner = row;
        }
    }
    if (winner < 0)
        return;
    for (int p = 0; p < places; ++p) {
        const int ci = table[winner * places + p];
        if (ci >= a)
            continue;  // the candidate fits an inactive LED's colour: discarded
        rat.leds[static_cast<std::size_t>(colors[ci])].found = 1;
        AcceptCandidate(rat, colors[ci], k[p]);
    }
}

void QVX_TrackingFunctionLED::AcceptCandidate(QVX_OneRat& rat, int i, int k)
{
    QVX_LED& led = rat.leds[static_cast<std::size_t>(i)];
    const QVX_LedCandidate& c = candidates[static_cast<std::size_t>(k)];
    led.measuredLength = c.colorLength;
    led.measuredUnit = c.unit;
    led.storeIndex = c.storeIndex;
    led.contourIndex = c.contourIndex;
    led.fitted = c.fitted;
    led.shapeFitted = c.shapeFitted;

    QVX_WindowBlock& full = led.Full();
    QVX_WindowBlock& half = led.Half();
    bool take = true;
    if (led.jitterFilter && led.wasFound) {
        const double area = c.halfSize ? 4.0 * c.area : c.area;
        const double dx = c.x - full.x, dy = c.y - full.y;
        take = std::sqrt(dx * dx + dy * dy) > RadiusPolynomial(area);
    }
    if (take) {
        full.x = c.x;
        full.y = c.y;
        half.x = c.x * 0.5f;
        half.y = c.y * 0.5f;
        full.packed = PackRoundedPoint(full.x, full.y);
        half.packed = PackRoundedPoint(half.x, half.y);
    }
    const int area = static_cast<int>(c.area);
    if (c.halfSize) {
        half.objectSize = c.blobSize;
        half.area = area;
        full.objectSize = 2 * c.blobSize;
        full.area = 4 * area;
        led.contourOffset = cv::Point();
        if (!led.shapeFitted && drawing)
            ShiftContourPoints(*drawing, led, c.windowX, c.windowY);
    } else {
        full.objectSize = c.blobSize;
        full.area = area;
        half.objectSize = c.blobSize / 2;
        half.area = static_cast<int>(c.area * 0.25);
        led.contourOffset = cv::Point(c.windowX, c.windowY);
    }
}
