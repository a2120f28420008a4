// A behaviour source with every tracker, connection, visualisation, recording-option and
// calibration value away from its default, a photometry source with its photometry
// visualisation changed, and a text snapshot of all those values read through the getters, for
// the round trips of the settings files. The drawing colours hold no 0 byte: the tracked objects
// draw a 0 byte as 1 (black erases), and the record builder reads them from there.
#pragma once

#include "vantor3/devices/mrkconnect.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"

#include <sstream>
#include <string>

namespace settings_test {

// Channels go through std::to_string so that they print as decimal numbers; a byte-sized channel
// streamed directly would come out as a character.
inline std::string Str(const QVX_Rgb& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// The four numbers keep the array's order, so a bar whose two ends were swapped compares as
// different although it draws the same line.
inline std::string Ends(const std::array<int, 4>& e)
{
    return std::to_string(e[0]) + "," + std::to_string(e[1]) + "," + std::to_string(e[2]) + "," + std::to_string(e[3]);
}

// Writes one line per connection, led by the list's prefix and the index. An empty list writes
// nothing, so a lost or extra connection shows up as a missing or extra line in the comparison.
inline void Connections(std::ostringstream& s, const char* what, const CMrkConnect& list)
{
    for (int c = 0; c < list.GetCount(); ++c) {
        std::uint8_t r, g, b;
        list.GetConnectionColor(c, r, g, b);
        // The name stands in quotes so that an empty name or a stray space at either end is
        // visible. The casts to int are needed because a std::uint8_t streams as a character.
        s << what << c << " " << list.GetConnectionId(c) << " '" << list.GetConnectionName(c) << "' "
          << list.GetConnectionMarker1(c) << " " << list.GetConnectionMarker2(c) << " " << int(r) << "," << int(g)
          << "," << int(b) << "\n";
    }
}

// Every tracker, connection, visualisation and option value of a behaviour processor, one per
// line, so that two states compare with a readable difference.
inline std::string Snapshot(QVX_SourceProcessor& p)
{
    // The stream prints floating values with the default six significant digits, so two states
    // that differ only beyond those digits compare as equal. A new setting has to be added here as
    // well as in BuildTrackerScene, or a round trip that loses it still passes.
    std::ostringstream s;
    s << "body " << p.GetObjectBackgroundType() << " " << p.GetBodyThreshold() << " " << p.GetContourTreatment() << " "
      << p.GetBodyDetailFilter() << " " << p.GetBodyCloseContourLevel() << " " << p.GetBodyMinArea() << " "
      << p.GetBodyMaxArea() << " " << p.IsMotionMeasureOn() << " " << p.GetBackgroundUse() << " "
      << Str(p.GetBodyTrackColor()) << " " << Str(p.GetBodyCGColor()) << " " << Str(p.GetBodyContourColor()) << " "
      << Str(p.GetBodyFillContourColor()) << " mmf " << p.IsBodyCGSentToMmf() << p.IsMotionMeasureSentToMmf() << "\n";
    s << "leds " << p.IsAutoLedColors() << p.IsLedDetailFilterOn() << " " << p.GetLedMinArea() << " "
      << p.GetLedMaxArea() << "\n";
    // Flags written without a space between them read as one group: for LED 2 of the scene the
    // closing pair is "10", sent to the MMF but left out of the average.
    for (int i = 0; i < 3; ++i)
        s << "led" << i << " " << p.GetLedThreshold(i) << " " << p.IsLedActive(i) << " " << Str(p.GetLedTargetColor(i))
          << " " << Str(p.GetLedTrackColor(i)) << " " << Str(p.GetLedCGColor(i)) << " " << Str(p.GetLedContourColor(i))
          << " " << Str(p.GetLedContourFillColor(i)) << " " << p.IsLedCGSentToMmf(i) << p.IsLedInAvCG(i) << "\n";
    s << "markers " << p.IsAutoMarkerColors() << " " << p.GetMarkerDetailFilter() << "\n";
    for (int i = 0; i < 12; ++i)
        s << "marker" << i << " " << p.IsMarkerActive(i) << " " << Str(p.GetMarkerTargetColor(i)) << " "
          << p.GetMarkerThreshold(i) << " " << Str(p.GetMarkerTrackColor(i)) << " " << Str(p.GetMarkerCGColor(i)) << " "
          << Str(p.GetMarkerContourColor(i)) << " " << Str(p.GetMarkerContourFillColor(i)) << " "
          << p.GetMarkerSensitivity(i) << " " << p.GetMarkerHue(i) << " " << p.GetMarkerHueTolerance(i) << " "
          << p.GetMarkerSaturation(i) << " " << p.GetMarkerSaturationTolerance(i) << " " << p.GetMarkerValue(i) << " "
          << p.GetMarkerValueTolerance(i) << " " << p.GetMarkerMinArea(i) << " " << p.GetMarkerMaxArea(i) << " "
          << p.IsMarkerCGSentToMmf(i) << p.IsMarkerInAvCG(i) << "\n";
    // The prefixes keep the two lists apart: a connection loaded into the wrong list changes the
    // text even if its values are right.
    Connections(s, "ledconn", p.GetLedConnections());
    Connections(s, "mrkconn", p.GetMarkerConnections());
    s << "vis " << p.IsTrackShown() << p.IsWholeTrackShown() << " " << p.GetTrackPointCount() << " "
      << p.AreTrackPointsShown() << p.AreConnectionsShown() << p.IsCGShown() << " " << p.GetCGShape() << " "
      << p.GetCGSize() << " " << p.IsAvCGShown() << " " << Str(p.GetAvCGColor()) << " " << p.IsTrackingWindowShown()
      << " " << Str(p.GetTrackingWindowColor()) << " " << p.IsContourShown() << p.IsContourFilled()
      << p.AreAllContoursFilled() << " " << Str(p.GetFillAllContoursColor()) << " " << p.IsTrackColoredByZone() << " "
      << p.GetContourTransparency() << " " << p.GetTrackTransparency() << "\n";
    // The options are read once as a whole, and the flags are cast to int so that they print as
    // digits whatever type the fields have.
    const QVX_DvrOptions d = p.GetDvrOptions();
    s << "dvr " << int(d.aviOutput) << int(d.dvtOutput) << int(d.coordinateFileForAnalysis) << " "
      << d.coordinateFileKind << " " << int(d.timecodeVisible) << int(d.frameNumberVisible) << " "
      << d.timecodeLocation << " " << d.timecodeFormat << " " << Str(d.timecodeColor) << " " << int(d.filenameVisible)
      << " " << d.filenameLocation << " " << Str(d.filenameColor) << " " << int(d.nthFrameVisible) << " "
      << d.nthFrameLocation << " " << Str(d.nthFrameColor) << "\n";
    s << "options " << p.GetMpegQuality() << " " << p.GetSendCoordsMode() << " " << p.IsMultipleAnimals()
      << p.IsMarkerMultipleAnimals() << " " << p.GetBrightness() << " " << p.GetContrast() << " "
      << p.IsJitterDetectionOn() << " " << p.GetSpeedWindow() << " " << p.GetSyncPulseInterval() << "\n";
    // The values of the one-bar and of the two-bar calibration are written whatever type is in
    // use, so the bars that are not in use are compared too.
    s << "calib " << p.IsScaleCalibrationUsed() << " " << p.GetCalibrationUnits() << " " << p.GetCalibrationType() << " "
      << p.GetCalibrationBarColor() << " " << Ends(p.GetOneBarEnds()) << " " << p.GetOneBarLength() << " "
      << Ends(p.GetHorizontalBarEnds()) << " " << p.GetHorizontalBarLength() << " " << Ends(p.GetVerticalBarEnds())
      << " " << p.GetVerticalBarLength() << "\n";
    return s.str();
}

// The result is a single line without a newline at its end; the caller puts its own label before
// it.
inline std::string PhotoSnapshot(QVX_SourceProcessor& p)
{
    const QVX_VisualizPhotoStruct v = p.GetPhotoVisualiz();
    std::ostringstream s;
    s << int(v.showHeatMaps) << " " << v.heatMapsSource << " " << int(v.showBaseline) << " " << v.brightnessCoef << " "
      << v.contrastCoef << " " << int(v.rawAutoY) << " " << v.rawYMin << " " << v.rawYMax << " "
      << int(v.computedAutoY) << " " << v.computedYMin << " " << v.computedYMax;
    return s.str();
}

// p takes the behaviour values and q only the photometry visualisation. Both connection lists of p
// must be empty on entry, because the entries added here are addressed from index 0. A value equal
// to its default would prove nothing: a fresh source would show it without reading the file.
inline void BuildTrackerScene(QVX_SourceProcessor& p, QVX_SourceProcessor& q)
{
    // Held until the function returns, so the setters on p run under one lock.
    QVX_ProcessorLock hold(p);
    p.SetObjectBackgroundType(1);
    p.SetBodyThreshold(77);
    p.SetContourTreatment(3);
    p.SetBodyDetailFilter(2);
    p.SetBodyCloseContourLevel(4);
    p.SetBodyMinArea(150);
    p.SetBodyMaxArea(9000);
    p.SetMotionMeasureOn(true);
    p.SetBackgroundUse(1);
    // The four body colours count from 1 to 12, so no two channels are equal and an exchanged
    // channel or colour cannot go unnoticed.
    p.SetBodyTrackColor(1, 2, 3);
    p.SetBodyCGColor(4, 5, 6);
    p.SetBodyContourColor(7, 8, 9);
    p.SetBodyFillContourColor(10, 11, 12);
    p.SetBodyCGSentToMmf(true);
    p.SetAutoLedColors(false);
    p.SetLedDetailFilterUsed(true);
    p.SetLedMinArea(12);
    p.SetLedMaxArea(3000);
    // The index goes into a different channel from one colour to the next. LED 1 gets the target
    // 201,10,5, the track 2,2,3, the CG 4,6,6 and the contour 7,8,10, so a list read one LED or
    // one colour out of step gives other values.
    for (int i = 0; i < 3; ++i) {
        p.SetLedThreshold(i, 140);  // the file keeps one threshold for all three
        p.SetLedActive(i, i != 1);
        // The green channel is 0 for LED 0. The rule against 0 bytes concerns the colours used for
        // drawing, which begin with the track colour below.
        p.SetLedTargetColor(i, 200 + i, 10 * i, 5);
        p.SetLedTrackColor(i, 1 + i, 2, 3);
        p.SetLedCGColor(i, 4, 5 + i, 6);
        p.SetLedContourColor(i, 7, 8, 9 + i);
        p.SetLedContourFillColor(i, 100 + i, 9, 1);
        // The three flags follow different patterns over LEDs 0 to 2: active 1,0,1, sent to the
        // MMF 0,0,1, in the average 1,0,0. One flag read in place of another is therefore seen.
        p.SetLedCGSentToMmf(i, i == 2);
        p.SetLedInAvCG(i, i == 0);
    }
    p.SetAutoMarkerColors(true);
    p.SetMarkerDetailFilter(3);
    for (int i = 0; i < 12; ++i) {
        // Even markers are active, while the MMF flag further down follows multiples of 3 and the
        // average flag multiples of 4, so the three sets differ.
        p.SetMarkerActive(i, i % 2 == 0);
        p.SetMarkerTargetColor(i, 10 * i, 20, 30);
        p.SetMarkerThreshold(i, 200 + i);
        // The track, CG and contour colours use i + 1 because marker 0 would otherwise get a 0
        // byte, which is drawn as 1 and would not compare equal.
        p.SetMarkerTrackColor(i, i + 1, 1, 2);
        p.SetMarkerCGColor(i, 3, i + 1, 4);
        p.SetMarkerContourColor(i, 5, 6, i + 1);
        // Runs down from 250 to 239, so it stays within a byte and away from 0.
        p.SetMarkerContourFillColor(i, 250 - i, 7, 8);
        p.SetMarkerSensitivity(i, 100 + i);
        // Hues run from 0 to 330 in steps of 30, inside the limit of 360 that the fuzz test
        // checks.
        p.SetMarkerHue(i, 30 * i);
        p.SetMarkerHueTolerance(i, 10 + i);
        p.SetMarkerSaturation(i, 50 + i);
        p.SetMarkerSaturationTolerance(i, 5);
        p.SetMarkerValue(i, 60);
        p.SetMarkerValueTolerance(i, 7 + i);
        p.SetMarkerMinArea(i, 20 + i);
        p.SetMarkerMaxArea(i, 4000 + i);
        p.SetMarkerCGSentToMmf(i, i % 3 == 0);
        p.SetMarkerInAvCG(i, i % 4 == 0);
    }
    // A reference to the processor's own list, so the edits below change the processor directly.
    // AddConnection has to come before the setters, which address the new entry by its index.
    CMrkConnect& leds = p.GetLedConnections();
    leds.AddConnection();
    leds.SetConnectionName(0, "Head");
    leds.SetConnectionMarker1(0, 0);
    leds.SetConnectionMarker2(0, 2);
    leds.SetConnectionColor(0, 255, 128, 0);
    leds.AddConnection();
    // The first connection keeps the id it got when it was added, while this one takes 5, so an id
    // that does not follow the position has to survive the file.
    leds.SetConnectionId(1, 5);
    leds.SetConnectionName(1, "Back");
    leds.SetConnectionMarker1(1, 1);
    // -1 stands for no object: this connection has only its first end.
    leds.SetConnectionMarker2(1, -1);
    leds.SetConnectionColor(1, 1, 2, 3);
    CMrkConnect& markers = p.GetMarkerConnections();
    // Joins the markers from both ends of the range: 0 with 11, 1 with 10, 2 with 9. The highest
    // valid index is thereby covered.
    for (int c = 0; c < 3; ++c) {
        markers.AddConnection();
        markers.SetConnectionName(c, "Mrk" + std::to_string(c));
        markers.SetConnectionMarker1(c, c);
        markers.SetConnectionMarker2(c, 11 - c);
        markers.SetConnectionColor(c, 9, 8, 7 * c);
    }
    p.SetTrackConnected(true);
    p.SetWholeTrackShown(false);
    p.SetTrackPointCount(45);
    p.SetTrackPointsShown(true);
    p.SetConnectionsShown(true);
    p.SetCGShown(false);
    p.SetCGShape(3);
    p.SetCGSize(7);
    p.SetAvCGShown(true);
    p.SetAvCGColor(11, 22, 33);
    p.SetTrackingWindowShown(false);
    p.SetTrackingWindowColor(44, 55, 66);
    p.SetContourShown(true);
    p.SetContourFilled(true);
    p.SetAllContoursFilled(true);
    p.SetFillAllContoursColor(77, 88, 99);
    p.SetTrackColoredByZone(true);
    // The two transparencies are static and shared by the views, so they are not set through p.
    // Both values are exact in binary and print without rounding.
    QVX_SourceProcessor::SetContourTransparencyOfAllViews(0.25f);
    QVX_SourceProcessor::SetTrackTransparencyOfAllViews(0.75f);
    p.SetAviOutput(false);
    p.SetCoordinateFileForAnalysis(true);
    p.SetCoordinateFileKind(1);
    p.SetTimecodeVisible(true);
    p.SetFrameNumberVisible(true);
    p.SetTimecodeLocation(3);
    p.SetTimecodeFormat(2);
    p.SetTimecodeColor(1, 2, 3);
    p.SetFilenameVisible(true);
    p.SetFilenameLocation(2);
    p.SetFilenameColor(4, 5, 6);
    p.SetNthFrameMarkVisible(true);
    p.SetNthFrameLocation(4);
    p.SetNthFrameColor(7, 8, 9);
    p.SetMpegQuality(6);
    p.SetSendCoordsMode(2);
    p.SetMultipleAnimals(true);
    p.SetMarkerMultipleAnimals(true);
    p.SetBrightness(0.5f);  // the record set keeps tenths
    p.SetContrast(1.5f);
    p.SetJitterDetection(true);
    p.SetSpeedWindow(0.75);
    p.SetNthFrameInterval(4);
    // The three bars have different scales: 25.5 units over 100 pixels is 0.255 per pixel, 50.25
    // over 200 is 0.25125 and 40 over 400 is 0.1. A bar read in place of another is therefore
    // noticed.
    p.SetScaleCalibrationUsed(true);
    p.SetCalibrationUnits(1);
    p.SetCalibrationType(1);
    p.SetCalibrationBarColor(10, 20, 30);
    p.SetOneBarEnds(0, 0, 100, 0);
    p.SetOneBarLength(25.5);
    p.SetHorizontalBarEnds(10, 10, 210, 10);
    p.SetHorizontalBarLength(50.25);
    p.SetVerticalBarEnds(5, 5, 5, 405);
    p.SetVerticalBarLength(40);

    // The structure is read, changed and written back as a whole, so fields not named here keep
    // their values.
    QVX_VisualizPhotoStruct v = q.GetPhotoVisualiz();
    v.showHeatMaps = 1;
    v.heatMapsSource = 1;
    v.showBaseline = 1;
    v.brightnessCoef = 1.25f;
    v.contrastCoef = 0.5f;
    v.rawAutoY = 0;
    v.rawYMin = 100.0f;
    v.rawYMax = 2000.0f;
    v.computedAutoY = 0;
    v.computedYMin = -0.05f;
    v.computedYMax = 0.125f;
    q.SetPhotoVisualiz(v);
}

}  // namespace settings_test
