// The settings text export's blocks of the common options, the recording options, the scale
// calibration, the three trackers and their connections, and the tracking and photometry
// visualisation. The line forms and comments are the file format, quirks included.
#include "vantor3/settings/settingstextexport.h"

#include "vantor3/devices/mrkconnect.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/crlfline.h"

#include <cstdint>
#include <string>

namespace {

using settings::PutLine;

// Starts a block: the id goes after the QVX_ prefix and the title follows a tab, so 1010 with
// "//Calib settings" gives "QVX_1010", a tab and that title. The value lines that follow belong to
// this block until the next such line, so a value must not be written before its Block call.
void Block(std::string& out, int id, const char* title) { PutLine(out, "QVX_%d\t%s\n", id, title); }
// The comment is a std::string so that both literals and the text built by Numbered can be passed.
// Flags are turned into 1 or 0 by the callers.
void Int(std::string& out, int v, const std::string& comment) { PutLine(out, "%d\t%s\n", v, comment.c_str()); }
// Puts the three channels on one line in the order red, green, blue, parted by tabs. Each is a
// byte, written as a decimal number, so pure green reads 0, 255, 0.
void Rgb(std::string& out, const QVX_Rgb& c, const std::string& comment)
{
    PutLine(out, "%d\t%d\t%d\t%s\n", c.r, c.g, c.b, comment.c_str());
}
// Keeps the four coordinates of a calibration bar on a single line, in the order in which the
// array holds them.
void Ends(std::string& out, const std::array<int, 4>& e, const char* comment)
{
    PutLine(out, "%d\t%d\t%d\t%d\t%s\n", e[0], e[1], e[2], e[3], comment);
}
// Builds the comment of a line that belongs to one LED or marker. k is the number shown in the
// file and counts from 1: "//LED ", 2 and " active" give "//LED 2 active".
std::string Numbered(const char* prefix, int k, const char* suffix)
{
    return std::string(prefix) + std::to_string(k) + suffix;
}

}  // namespace

// Settings common to the whole file are read from source 0, which stands for the other sources
// too. If there is no source 0, fixed defaults are written instead, so both blocks keep their full
// set of lines.
void SettingsTextExporter::WriteCommonOptions(std::string& out) const
{
    QVX_SourceProcessor* p0 = GetSourceProcessor(0);
    Block(out, 1093, "//Video compression common settings");
    Int(out, p0 ? p0->GetMpegQuality() : 8, "//MPEG quality");
    Block(out, 1003, "//Experiment common settings");
    Int(out, p0 ? p0->GetSendCoordsMode() : 0, "//Sending coords to NRV");
    // The null test comes first, so the processor is not asked when source 0 is missing and the
    // line then says 0.
    Int(out, p0 && p0->IsMultipleAnimals() ? 1 : 0, "//Single or multiple animals");
}

// Writes the options of one source from its own processor, in contrast to WriteCommonOptions,
// which reads source 0 alone. The number of lines in the DVR block can vary by one, depending on
// the coordinate file kind.
void SettingsTextExporter::WriteSourceOptions(std::string& out, QVX_SourceProcessor& p) const
{
    Block(out, 1008, "//File settings");
    // The name is the constant "NA"; no file name of the source is put into the settings.
    PutLine(out, "%s\t%s\n", "NA", "//File name");
    PutLine(out, "%.2f\t%s\n", static_cast<double>(p.GetBrightness()), "//Brightness");
    PutLine(out, "%.2f\t%s\n", static_cast<double>(p.GetContrast()), "//Contrast");

    // The options are fetched once and kept locally, so the lines of block 1110 come from the same
    // reading.
    const QVX_DvrOptions d = p.GetDvrOptions();
    Block(out, 1110, "//DVR settings");
    Int(out, d.aviOutput, "//Output Avi");
    Int(out, d.dvtOutput, "//Output Dvt");
    Int(out, d.coordinateFileForAnalysis, "//Output DVT or PVT for MVZ");
    // The value decides the comment as well, so each kind has its own complete line. A kind other
    // than 0 or 1 writes nothing here, and "Timecode visible" then follows directly.
    if (d.coordinateFileKind == 0)
        PutLine(out, "0\t%s\n", "//Output Pvt");
    else if (d.coordinateFileKind == 1)
        PutLine(out, "1\t%s\n", "//Output Dvt");
    Int(out, d.timecodeVisible, "//Timecode visible");
    Int(out, d.frameNumberVisible, "//Frame number visible");
    Int(out, d.timecodeLocation, "//Timecode location");
    Int(out, d.timecodeFormat, "//Timecode format");
    Rgb(out, d.timecodeColor, "//Timecode color");
    Int(out, d.filenameVisible, "//Filename visible");
    Int(out, d.filenameLocation, "//Filename location");
    Rgb(out, d.filenameColor, "//Filename color");
    Int(out, d.nthFrameVisible, "//Nth frame visible");
    Int(out, d.nthFrameLocation, "//Nth frame location");
    Rgb(out, d.nthFrameColor, "//Nth frame color");
}

// Writes the blocks in a fixed order: sync outputs, calibration, jitter, body, LED and marker
// trackers, visualisation, averaged centre. Values are written whether or not the feature they
// belong to is switched on. The index i serves two purposes only: source 0 alone gets the three
// MMF blocks, and the connection titles carry the source number.
void SettingsTextExporter::WriteBehaviourTracking(std::string& out, int i, QVX_SourceProcessor& p,
                                                  const CVantorEdition& edition) const
{
    if (edition.IsPhotometrySystem() || edition.HasEditionFlagFOrI()) {
        Block(out, 1041, "//Sync digital outputs");
        // Only the pulse interval comes from the processor; the output sync pulse and record level
        // lines are the constant 1.
        Int(out, 1, "//Output sync pulse");
        Int(out, p.GetSyncPulseInterval(), "//N frames between sync output pulses");
        Int(out, 1, "//Output record level");
    }

    Block(out, 1010, "//Calib settings");
    Int(out, p.IsScaleCalibrationUsed() ? 1 : 0, "//Use calib");
    Int(out, p.GetCalibrationUnits(), "//Calib units");
    Int(out, p.GetCalibrationType(), "//Calib type");
    const COLORREF bar = p.GetCalibrationBarColor();
    // A COLORREF holds red in its lowest byte, then green, then blue, so the channels are shifted
    // out in that order. For 0x00FF8000 this gives red 0, green 128 and blue 255. Swapping the
    // shifts would exchange red and blue in the file.
    Rgb(out, QVX_Rgb{static_cast<std::uint8_t>(bar & 0xFF), static_cast<std::uint8_t>((bar >> 8) & 0xFF),
                     static_cast<std::uint8_t>((bar >> 16) & 0xFF)},
        "//Calib bars color");
    // The one-bar and two-bar blocks are both written whatever the calibration type above says, so
    // the bars of the type not in use are kept in the file too.
    Block(out, 1011, "//One-bar calib");
    Ends(out, p.GetOneBarEnds(), "//Bar ends");
    PutLine(out, "%.2f\t%s\n", p.GetOneBarLength(), "//Num units");
    Block(out, 1012, "//Two-bar calib (horiz and vert)");
    Ends(out, p.GetHorizontalBarEnds(), "//Horiz bar ends");
    PutLine(out, "%.2f\t%s\n", p.GetHorizontalBarLength(), "//Num horiz units");
    Ends(out, p.GetVerticalBarEnds(), "//Vert bar ends");
    PutLine(out, "%.2f\t%s\n", p.GetVerticalBarLength(), "//Num vert units");
    Block(out, 1087, "//Jitter Detection");
    Int(out, p.IsJitterDetectionOn() ? 1 : 0, "//Use jitter detection");

    Block(out, 1072, "//Whole body tracker");
    Int(out, p.GetObjectBackgroundType(), "//Object background type");
    Int(out, p.GetBodyThreshold(), "//Body threshold");
    // Only the treatments 0 to 3 have a line. With another value the line is left out and the
    // block is one line shorter.
    if (const int t = p.GetContourTreatment(); t >= 0 && t <= 3)
        Int(out, t, "//Cont treatment");
    Int(out, p.GetBodyDetailFilter(), "//Detail filter");
    Int(out, p.GetBodyCloseContourLevel(), "//Close contour level");
    Int(out, p.GetBodyMinArea(), "//Body min area");
    Int(out, p.GetBodyMaxArea(), "//Body max area");
    Int(out, p.IsMotionMeasureOn() ? 1 : 0, "//Motion measure");
    Int(out, p.GetBackgroundUse(), "//Use background");
    Rgb(out, p.GetBodyTrackColor(), "//Body track color");
    Rgb(out, p.GetBodyCGColor(), "//Body cent. grav. color");
    Rgb(out, p.GetBodyContourColor(), "//Body contour color");
    Rgb(out, p.GetBodyFillContourColor(), "//Body fill contour color");
    // Only the first source has this block; for a source with i above 0 the LED tracker's general
    // settings follow the body colours at once.
    if (i == 0) {
        Block(out, 1034, "//MMF data for for whole body tracking");
        Int(out, p.IsBodyCGSentToMmf() ? 1 : 0, "//Send body cent. grav. to MMF");
        Int(out, p.IsMotionMeasureSentToMmf() ? 1 : 0, "//Send motion measure to MMF");
    }

    Block(out, 1073, "//LED tracker - general settings");
    Int(out, 3, "//Max num LED");
    Int(out, p.IsAutoLedColors() ? 1 : 0, "//Use auto colors LED");
    Int(out, p.IsLedDetailFilterOn() ? 1 : 0, "//Use detail filter LED");
    Int(out, p.GetLedMinArea(), "//LED min area");
    Int(out, p.GetLedMaxArea(), "//LED max area");
    // The general block has room for one threshold, and that of the LED with index 0 is written.
    Int(out, p.GetLedThreshold(0), "//LED threshold");
    Block(out, 1016, "//LED tracker - single LED settings");
    Int(out, 3, "//Max num LED");
    // The file counts LEDs from 1 and the processor from 0, hence k - 1 in the getters here and in
    // the loops below. The block is grouped by property, not by LED: three active flags, then
    // three target colors and so on. With the count line this makes 1 + 6 * 3 = 19 value lines,
    // whose order must stay as it is.
    for (int k = 1; k <= 3; ++k)
        Int(out, p.IsLedActive(k - 1) ? 1 : 0, Numbered("//LED ", k, " active"));
    for (int k = 1; k <= 3; ++k)
        Rgb(out, p.GetLedTargetColor(k - 1), Numbered("//LED ", k, " target color"));
    for (int k = 1; k <= 3; ++k)
        Rgb(out, p.GetLedTrackColor(k - 1), Numbered("//LED ", k, " track color"));
    for (int k = 1; k <= 3; ++k)
        Rgb(out, p.GetLedCGColor(k - 1), Numbered("//LED ", k, " cent. grav. color"));
    for (int k = 1; k <= 3; ++k)
        Rgb(out, p.GetLedContourColor(k - 1), Numbered("//LED ", k, " contour color"));
    for (int k = 1; k <= 3; ++k)
        Rgb(out, p.GetLedContourFillColor(k - 1), Numbered("//LED ", k, " contour fill color"));
    if (i == 0) {
        Block(out, 1032, "//MMF data for for LED tracking");
        Int(out, 3, "//Max num LED");
        for (int k = 1; k <= 3; ++k)
            Int(out, p.IsLedCGSentToMmf(k - 1) ? 1 : 0, Numbered("//LED ", k, " cent. grav. to MMF"));
    }
    // The LED connections follow the LED blocks directly. An empty list adds nothing to the file.
    WriteConnections(out, i, p.GetLedConnections(), true);

    Block(out, 1088, "//Marker tracker - general settings");
    Int(out, 12, "//Max num markers");
    Int(out, p.IsAutoMarkerColors() ? 1 : 0, "//Use auto colors Markers");
    Int(out, p.GetMarkerDetailFilter(), "//Detail filter level Markers");
    Block(out, 1018, "//Marker tracker - single marker settings");
    Int(out, 12, "//Max num markers");
    // Grouped by property like the LED block: seven runs of twelve lines, which with the count
    // line makes 85 value lines. The thresholds sit between the target and the track colors.
    for (int k = 1; k <= 12; ++k)
        Int(out, p.IsMarkerActive(k - 1) ? 1 : 0, Numbered("//Marker ", k, " active"));
    for (int k = 1; k <= 12; ++k)
        Rgb(out, p.GetMarkerTargetColor(k - 1), Numbered("//Marker ", k, " target color"));
    for (int k = 1; k <= 12; ++k)
        Int(out, p.GetMarkerThreshold(k - 1), Numbered("//Marker ", k, " threshold"));
    for (int k = 1; k <= 12; ++k)
        Rgb(out, p.GetMarkerTrackColor(k - 1), Numbered("//Marker ", k, " track color"));
    for (int k = 1; k <= 12; ++k)
        Rgb(out, p.GetMarkerCGColor(k - 1), Numbered("//Marker ", k, " cent. grav. color"));
    for (int k = 1; k <= 12; ++k)
        Rgb(out, p.GetMarkerContourColor(k - 1), Numbered("//Marker ", k, " contour color"));
    for (int k = 1; k <= 12; ++k)
        Rgb(out, p.GetMarkerContourFillColor(k - 1), Numbered("//Marker ", k, " contour fill color"));
    Block(out, 1043, "//Marker tracker - single marker sensitivity settings");
    Int(out, 12, "//Max num markers");
    for (int k = 1; k <= 12; ++k)
        Int(out, p.GetMarkerSensitivity(k - 1), Numbered("//Marker ", k, " sensitivity threshold"));
    Block(out, 1065, "//Marker tracker - single marker advanced tracking settings");
    Int(out, 12, "//Max num markers");
    // Unlike block 1018, this one is grouped by marker: the six values H, DH, S, DS, V and DV of
    // marker 1 come first, then those of marker 2. With the count line that is 1 + 12 * 6 = 73
    // value lines.
    for (int k = 1; k <= 12; ++k) {
        // The hue is written as a signed 16-bit number, so the bit pattern 0xFFFF appears as -1,
        // while values from 0 to 32767 are unchanged.
        Int(out, static_cast<std::int16_t>(p.GetMarkerHue(k - 1)), Numbered("//Marker ", k, " H threshold"));
        Int(out, p.GetMarkerHueTolerance(k - 1), Numbered("//Marker ", k, " DH threshold"));
        Int(out, p.GetMarkerSaturation(k - 1), Numbered("//Marker ", k, " S threshold"));
        Int(out, p.GetMarkerSaturationTolerance(k - 1), Numbered("//Marker ", k, " DS threshold"));
        Int(out, p.GetMarkerValue(k - 1), Numbered("//Marker ", k, " V threshold"));
        Int(out, p.GetMarkerValueTolerance(k - 1), Numbered("//Marker ", k, " DV threshold"));
    }
    Block(out, 1089, "//Marker tracker - single marker size settings");
    Int(out, 12, "//Max num markers");
    // Again grouped by marker, with the minimum and maximum of each marker next to each other.
    for (int k = 1; k <= 12; ++k) {
        Int(out, p.GetMarkerMinArea(k - 1), Numbered("//Marker ", k, " min size"));
        Int(out, p.GetMarkerMaxArea(k - 1), Numbered("//Marker ", k, " max size"));
    }
    if (i == 0) {
        Block(out, 1033, "//MMF data for for marker tracking");
        Int(out, 12, "//Max num markers");
        for (int k = 1; k <= 12; ++k)
            Int(out, p.IsMarkerCGSentToMmf(k - 1) ? 1 : 0, Numbered("//Marker ", k, " cent. grav. to MMF"));
    }
    WriteConnections(out, i, p.GetMarkerConnections(), false);

    Block(out, 1100, "//Tracking visualiz");
    Int(out, p.IsTrackShown() ? 1 : 0, "//Show track");
    // The line after "Show whole track" begins with a space: the file has always been so.
    PutLine(out, "%d\t%s\n ", p.IsWholeTrackShown() ? 1 : 0, "//Show whole track");
    // The blank left by the call before lands in front of this number, so a count of 50 is stored
    // as " 50". A line inserted between the two would take over the blank.
    Int(out, p.GetTrackPointCount(), "//Number of track points to show when part of trajectory");
    Int(out, p.AreTrackPointsShown() ? 1 : 0, "//Show points of track");
    Int(out, p.AreConnectionsShown() ? 1 : 0, "//Show LED and marker connections");
    Int(out, p.IsCGShown() ? 1 : 0, "//Show cent. grav.");
    // Shapes 0 to 4 are written; for another value the line is missing and the size follows at
    // once.
    if (const int shape = p.GetCGShape(); shape >= 0 && shape <= 4)
        Int(out, shape, "//Cent. grav. shape");
    Int(out, p.GetCGSize(), "//Cent. grav. size");
    Int(out, p.IsAvCGShown() ? 1 : 0, "//Show average cent. grav.");
    Rgb(out, p.GetAvCGColor(), "//Color of averaged cent. grav.");
    Int(out, p.IsTrackingWindowShown() ? 1 : 0, "//Show tracking wnd");
    Rgb(out, p.GetTrackingWindowColor(), "//Color of tracking wnd");
    Int(out, p.IsContourShown() ? 1 : 0, "//Show contour");
    Int(out, p.IsContourFilled() ? 1 : 0, "//Fill contour");
    Int(out, p.AreAllContoursFilled() ? 1 : 0, "//Fill all contours");
    Rgb(out, p.GetFillAllContoursColor(), "//Color to fill all found contours");
    Int(out, p.IsTrackColoredByZone() ? 1 : 0, "//Color track by zone");
    // Both transparencies are read from entry 0 of the global visualisation settings, not from p,
    // so they do not depend on i.
    PutLine(out, "%.2f\t%s\n", static_cast<double>(g_VisualizStruct[0].contourTransparency), "//Contour transpar");
    PutLine(out, "%.2f\t%s\n", static_cast<double>(g_VisualizStruct[0].trackTransparency), "//Track transpar");

    Block(out, 1020, "//LED for averaged cent. grav.");
    Int(out, 3, "//Max num LED");
    for (int k = 1; k <= 3; ++k)
        Int(out, p.IsLedInAvCG(k - 1) ? 1 : 0, Numbered("//LED ", k, " selected for computation of Averaged CG"));
    Block(out, 1021, "//Markers for averaged cent. grav.");
    Int(out, 12, "//Max num markers");
    // The comment has a small "marker" here, while the other marker blocks write "Marker"; the
    // spelling belongs to the file format.
    for (int k = 1; k <= 12; ++k)
        Int(out, p.IsMarkerInAvCG(k - 1) ? 1 : 0, Numbered("//marker ", k, " selected for computation of Averaged CG"));
}

// Writes one complete block per connection, in list order. The flag leds chooses between the LED
// form (block 1063) and the marker form (1062), which differ in id, title and the names of the two
// ends but have the same lines.
void SettingsTextExporter::WriteConnections(std::string& out, int i, const CMrkConnect& list, bool leds) const
{
    for (int c = 0; c < list.GetCount(); ++c) {
        char title[64];
        // Both numbers count from 1, so the second LED connection of the first source is titled
        // "//LED Connection 1.2". The longest title, with two full-length ints, takes 40
        // characters and fits the buffer.
        std::snprintf(title, sizeof title, leds ? "//LED Connection %d.%d" : "//Mrk Connection %d.%d", i + 1, c + 1);
        const std::string t = title;
        Block(out, leds ? 1063 : 1062, title);
        Int(out, list.GetConnectionId(c), t + " Index");
        PutLine(out, "%s\t%s name\n", list.GetConnectionName(c).c_str(), title);
        // The list keeps the two ends as indices from 0, while the file numbers them from 1 like
        // the tracker blocks: indices 0 and 2 are written as 1 and 3.
        Int(out, list.GetConnectionMarker1(c) + 1, t + (leds ? " LED 1" : " Mrk 1"));
        Int(out, list.GetConnectionMarker2(c) + 1, t + (leds ? " LED 2" : " Mrk 2"));
        QVX_Rgb color;
        list.GetConnectionColor(c, color.r, color.g, color.b);
        Rgb(out, color, t + " color");
    }
}

// Writes the display settings of one photometry source from a single local copy of them. The
// numbers with decimals use %f and so have six places: a coefficient of 1.5 is written as
// 1.500000.
void SettingsTextExporter::WritePhotoVisualiz(std::string& out, int i, QVX_SourceProcessor& p) const
{
    const QVX_VisualizPhotoStruct v = p.GetPhotoVisualiz();
    const int n = i + 1;
    Block(out, 1102, "//Photo visualiz settings");
    // This value is the index from 0, but the comments below name the view from 1: for the first
    // source the line holds 0 and the others say "View 1".
    Int(out, i, "//View num");
    PutLine(out, "%d\t%s%d\n", v.showHeatMaps ? 1 : 0, "//Show heat maps for View ", n);
    // The source is reduced to a flag, so a value other than 0 is written as 1.
    PutLine(out, "%d\t%s%d\n", v.heatMapsSource != 0 ? 1 : 0, "//Heat maps source for View ", n);
    PutLine(out, "%d\t%s%d\n", v.showBaseline ? 1 : 0, "//Show baseline for View ", n);
    PutLine(out, "%f\t%s%d\n", static_cast<double>(v.brightnessCoef), "//Photo image brightness coef in View ", n);
    PutLine(out, "%f\t%s%d\n", static_cast<double>(v.contrastCoef), "//Photo image contrast coef in View ", n);
    PutLine(out, "%d\t%s%d\n", v.rawAutoY ? 1 : 0, "//Photo auto Y axis for raw data in View ", n);
    // The fixed axis limits are written even when the automatic axis is on, so the block has the
    // same lines in both cases. The same holds for the computed data below.
    PutLine(out, "%f\t%s%d\n", static_cast<double>(v.rawYMin), "//Photo min Y axis for raw data in View ", n);
    PutLine(out, "%f\t%s%d\n", static_cast<double>(v.rawYMax), "//Photo max Y axis for raw data in View ", n);
    PutLine(out, "%d\t%s%d\n", v.computedAutoY ? 1 : 0, "//Photo auto Y axis for computed F data in View ", n);
    PutLine(out, "%f\t%s%d\n", static_cast<double>(v.computedYMin), "//Photo min Y axis for computed F data in View ", n);
    PutLine(out, "%f\t%s%d\n", static_cast<double>(v.computedYMax), "//Photo max Y axis for raw computed F in View ", n);
}

// A common setting again, taken from source 0. Without that source the default 0.5 is written as
// 0.500000, so the block is never left without its value.
void SettingsTextExporter::WriteSpeedWindow(std::string& out) const
{
    QVX_SourceProcessor* p0 = GetSourceProcessor(0);
    Block(out, 1037, "//Speed window size common settings");
    PutLine(out, "%f\t%s\n", p0 ? p0->GetSpeedWindow() : 0.5, "//Speed window size");
}
