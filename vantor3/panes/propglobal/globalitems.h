// The value tables of the Global Config and Visualizations panes: the frame-rate list and its
// choices per edition, the frame-rate and resolution choices' meanings, the Y-value texts and
// the reading of typed numbers. Pure functions (no grid, no sources).
#pragma once

#include <string>
#include <vector>

class CVantorEdition;

// Item ids of the Global Config pane.
namespace globalitem {
constexpr unsigned kFile = 750, kFrameRate = 751, kFrameResolution = 752, kRecFolder = 753;
constexpr unsigned kFileFrameRate = 754, kFileFrameResolution = 755, kRecordingRate = 758;
constexpr unsigned kCompression = 760, kMpegQuality = 763;
constexpr unsigned kTransparency = 764, kScenes = 765, kTrajectory = 766, kObjects = 767;
constexpr unsigned kExperiment = 768, kSpeedInterval = 769, kAnimals = 770;
constexpr unsigned kEvents = 771, kComputeWhenArmed = 772, kInterrupt = 773, kInterruptDelay = 774;
constexpr unsigned kEquipmentCategory = 775, kEquipment = 776, kNetBiosName = 777;
constexpr unsigned kTrackingCoordinates = 778, kSendWhenArmed = 779;
} // namespace globalitem

// Item ids of the Visualizations pane.
namespace photoitem {
constexpr unsigned kPhotometryVideo = 11, kHeatMaps = 12, kShow = 13, kBrightness = 15, kContrast = 16;
constexpr unsigned kRawDataGraph = 17, kScaling = 19, kAutoY = 20, kMinY = 21, kMaxY = 22;
// The computed-trace tick the graph view may ask for; this grid has no such item.
constexpr unsigned kSecondAutoY = 25;
} // namespace photoitem

struct FrameRateChoice {
    std::string text;
    int value = 0; // the choice's data value
    int fps = 0;
};

// The eighteen texts of the frame-rate list with their thresholds ("1" .. "10000").
const std::vector<int>& FrameRateList();

// The choices of "Frame Rate, fps" for the edition and the cameras' highest rate: with flag D,
// F, I or J every text whose threshold is reached, values 1, 2, ...; in the Orbin-linked or a
// photometry edition the texts from "10" on, values 1, 2, ...; none in other editions.
std::vector<FrameRateChoice> BuildFrameRateChoices(const CVantorEdition& edition, int maxCameraRate);
// The choice value a camera rate selects (0 when it selects none): with flag D, F, I or J the
// rates 1 .. 200 give 1 .. 17; in the Orbin-linked or trigger-box photometry edition 10 .. 60
// give 1 .. 7.
int FrameRateValueOfRate(const CVantorEdition& edition, int fps);
// The rate a choice applies: 1 = 10, 2 = 15, 3 = 20, 4 = 30, 5 = 40, 6 = 50, 7 = 60; 0 others.
int RateOfFrameRateValue(int value);

// "%.2f" for a negative value, "%.3f" otherwise ("C" locale).
std::string FormatYValue(double v);
// The number a typed text begins with ("C" locale, blanks first skipped); 0 when it does not
// begin with one.
double ParseLeadingNumber(const std::string& text);
// "%d" and "%.Nf" in the "C" locale.
std::string FormatInt(int v);
std::string FormatFixedC(double v, int decimals);
