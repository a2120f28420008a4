// The processor's tracker and visualisation settings: trackers' parameters, connections,
// drawing settings of the view, recording options, stored camera settings and scale calibration.
// Every operation takes the processor lock (recursive), so a caller may hold it around several.
#include "vantor3/processing/sourceprocessor.h"
#include "platform/win/heldlock.h"
#include "vantor3/core/plausible.h"

#include "vantor3/processing/bodytracker.h"
#include "vantor3/processing/ledtracker.h"
#include "vantor3/processing/markertracker.h"
#include "vantor3/processing/pureledcolors.h"
#include "vantor3/processing/scalebars.h"
#include "vantor3/recording/videorecorder.h"

#include <algorithm>
#include <cmath>

using win::Held;

namespace {

// Values outside a byte saturate instead of wrapping: 300 becomes 255 and -5 becomes 0, where a
// bare cast would give 44 and 251.
std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }
QVX_Rgb Rgb(int r, int g, int b) { return QVX_Rgb{Byte(r), Byte(g), Byte(b)}; }
// The overlay layer treats a black pixel as "nothing drawn", so text colours keep every byte at 1 or more.
std::uint8_t VisibleByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 1, 255)); }
// Black (0, 0, 0) is stored as (1, 1, 1), and (0, 300, 12) as (1, 255, 12). The getters of such a
// colour return the raised bytes, not the ones that were passed in.
QVX_Rgb VisibleRgb(int r, int g, int b) { return QVX_Rgb{VisibleByte(r), VisibleByte(g), VisibleByte(b)}; }
// Guards the array accesses of the per-LED methods. The index is cast to std::size_t after this
// test, so a negative number that got past it would turn into a huge subscript.
bool IsLed(int i) { return i >= 0 && i < QVX_LedTrackerSettings::kLeds; }
bool IsMarker(int i) { return i >= 0 && i < QVX_MarkerTrackerSettings::kMarkers; }
// The settings structures keep their switches as bytes of 0 or 1, and the bool getters compare
// them with 0.
std::uint8_t Flag(bool on) { return on ? 1 : 0; }
// Clamping makes a view below 0 use the first entry and one past the end use the last. The result
// is a reference into a global array, so processors whose views clamp to the same index read and
// write the same drawing settings.
QVX_VisualizStruct& VisOf(int view) { return g_VisualizStruct[std::clamp(view, 0, kVisualizViewCount - 1)]; }

// Writes the limits for both image sizes at once, so callers pass both values even when one has
// changed. The integer division truncates: limits of 40 and 400 give 10 and 100 in the second
// block, and a minimum of 3 gives 0 there.
void SetAreas(QVX_TrackObject& o, int minArea, int maxArea)
{
    o.blocks[0].minArea = minArea;
    o.blocks[0].maxArea = maxArea;
    o.blocks[1].minArea = minArea / 4;  // the half-size images hold a quarter of the pixels
    o.blocks[1].maxArea = maxArea / 4;
}

// Copies all four colours into the object, whichever of them changed. It does not announce a new
// track colour; callers read trackColor before the call and hand the old and new values to
// TrackColorChanged afterwards.
void ApplyColors(QVX_TrackObject& o, const QVX_ObjectColors& c)
{
    o.SetTrackColor(c.track.r, c.track.g, c.track.b);
    o.SetCGColor(c.cg.r, c.cg.g, c.cg.b);
    o.SetContourColor(c.contour.r, c.contour.g, c.contour.b);
    o.SetFillColor(c.fill.r, c.fill.g, c.fill.b);
}

// Adapts the getters of QVX_VisualizStruct, which fill three byte references, to a function that
// returns a colour. The getter is passed as a member pointer, so one helper serves both the
// tracking-window and the fill-all colour.
QVX_Rgb FromVis(void (QVX_VisualizStruct::*get)(std::uint8_t&, std::uint8_t&, std::uint8_t&) const,
                const QVX_VisualizStruct& v)
{
    QVX_Rgb c;
    (v.*get)(c.r, c.g, c.b);
    return c;
}

}  // namespace

// Puts the LEDs and markers back to their defaults, switched off, and empties the average-CG
// selection. The body is left alone; its threshold and area limits are reset in
// ResetTrackerSettingsToDefaults.
void QVX_SourceProcessor::ResetTrackedObjectsToDefaults()
{
    for (QVX_LED& led : m_animal.leds) {
        // The active flag is cleared after SetDefaults, so the LED ends up off whatever that call
        // leaves in it. The markers below use the same order.
        led.SetDefaults();
        led.active = 0;
    }
    for (QVX_Marker& m : m_animal.markers) {
        m.SetDefaults();
        m.active = 0;
    }
    m_animal.avcg.ledSelected.fill(0);
    m_animal.avcg.markerSelected.fill(0);
}

// Drops what the last frames found while keeping the setup: the active flags, colours, thresholds
// and area limits are not touched. An object then counts as neither found now nor found before,
// and its count of lost frames starts again at zero.
void QVX_SourceProcessor::ForgetTrackedObjectPositions()
{
    // Takes the common base class, so the same three assignments serve the LEDs, the markers and
    // the body.
    auto forget = [](QVX_TrackObject& o) {
        o.found = 0;
        o.wasFound = 0;
        o.lostCount = 0;
    };
    for (QVX_LED& led : m_animal.leds)
        forget(led);
    for (QVX_Marker& m : m_animal.markers)
        forget(m);
    forget(m_animal.body);
}

// Clears the settings structures first and pushes the results into the tracked objects last,
// because both Apply calls at the end read the settings just cleared. The LEDs and markers keep
// their active flags; switching those off is the work of ResetTrackedObjectsToDefaults.
void QVX_SourceProcessor::ResetTrackerSettingsToDefaults()
{
    Held hold(m_lock);
    m_bodySettings = {};
    m_ledSettings = {};
    m_markerSettings = {};
    m_dvr = {};
    m_sourceOptions = {};
    m_storedCamera = {};
    m_hasStoredCamera = false;
    // The default bars are made from the current frame's width and height, so the frame size has
    // to be in place before the reset for the bars to fit the picture.
    m_calibration = DefaultScaleCalibration(m_frame.width, m_frame.height);
    m_calibrationChanged = false;
    // The body's threshold and area limits live in the tracked body, not in m_bodySettings, so
    // clearing that structure above does not reach them.
    m_animal.body.bodyThreshold = kDefaultBodyThreshold;
    m_animal.body.bodyMinArea = 0;
    m_animal.body.bodyMaxArea = 0;
    ApplySettingsColorsToObjects();
    ApplySpeedWindowToObjects();
}

// Carries the colours from the settings to the body, LEDs and markers, then renews what depends on
// them. It takes the lock again when a method already holding it calls in, which works because the
// lock is recursive.
void QVX_SourceProcessor::ApplySettingsColorsToObjects()
{
    Held hold(m_lock);
    // The tracked objects draw with their own copies of the colours the settings hold (and the
    // panes show); without this they would keep the near-black placeholder of a new object.
    QVX_WholeBody& body = m_animal.body;
    // Read before SetTrackColor overwrites it, since TrackColorChanged needs both the old and the
    // new value. The LED and marker loops below save theirs for the same reason.
    const std::int32_t oldBody = body.trackColor;
    const QVX_BodyTrackerSettings& b = m_bodySettings;
    body.SetTrackColor(b.trackColor.r, b.trackColor.g, b.trackColor.b);
    body.SetCGColor(b.cgColor.r, b.cgColor.g, b.cgColor.b);
    body.SetContourColor(b.contourColor.r, b.contourColor.g, b.contourColor.b);
    body.SetFillColor(b.fillContourColor.r, b.fillContourColor.g, b.fillContourColor.b);
    TrackColorChanged(oldBody, body.trackColor);
    for (int i = 0; i < QVX_LedTrackerSettings::kLeds; ++i) {
        QVX_LED& led = m_animal.leds[static_cast<std::size_t>(i)];
        const std::int32_t old = led.trackColor;
        ApplyColors(led, m_ledSettings.colors[static_cast<std::size_t>(i)]);
        TrackColorChanged(old, led.trackColor);
        // With pure colours on (the default) the LEDs are looked for in those colours. Without a
        // target colour an LED switched on other than by its tick in the Tracking pane (copied
        // to another source, followed by a dynamic zone) would match no candidate.
        if (m_ledSettings.autoColors) {
            // This overwrites a target colour chosen by hand, but just while autoColors is set;
            // with it off the LED keeps its own target.
            const QVX_Rgb c = PureLedColor(i);
            led.targetColor = {c.r, c.g, c.b};
        }
    }
    // Has to come after the loop: the length and unit vector of each LED are derived from
    // targetColor, which the loop may just have replaced. Run earlier, it would leave vectors that
    // belong to the former colours.
    UpdateLedColorVectors();
    for (int i = 0; i < QVX_MarkerTrackerSettings::kMarkers; ++i) {
        QVX_TrackObject& marker = m_animal.markers[static_cast<std::size_t>(i)];
        const std::int32_t old = marker.trackColor;
        ApplyColors(marker, m_markerSettings.colors[static_cast<std::size_t>(i)]);
        TrackColorChanged(old, marker.trackColor);
    }
    // The tracking-window colour comes from the drawing settings of the view, not from the tracker
    // settings, so it is copied in a step of its own.
    ApplyTrackingWindowColorToObjects();
}

// Gives all the tracked objects the window colour of the current view. Call it after that colour
// changes, as SetTrackingWindowColor does, because the objects keep their own copy.
void QVX_SourceProcessor::ApplyTrackingWindowColorToObjects()
{
    Held hold(m_lock);
    const QVX_Rgb w = FromVis(&QVX_VisualizStruct::GetTrackingWindowColor, VisOf(m_view));
    m_animal.body.SetTrackingWindowColor(w.r, w.g, w.b);
    for (QVX_LED& led : m_animal.leds)
        led.SetTrackingWindowColor(w.r, w.g, w.b);
    for (QVX_Marker& marker : m_animal.markers)
        marker.SetTrackingWindowColor(w.r, w.g, w.b);
}

// ---- whole-body tracker ---------------------------------------------------------------------------

bool QVX_SourceProcessor::SetObjectBackgroundType(int type)
{
    // A value other than 0 or 1 is refused and the earlier type stays. The test reads nothing but
    // the argument, so it can run before the lock is taken.
    if (type != 0 && type != 1)
        return false;
    Held hold(m_lock);
    m_bodySettings.objectBackgroundType = type;
    return true;
}
int QVX_SourceProcessor::GetObjectBackgroundType() const { Held hold(m_lock); return m_bodySettings.objectBackgroundType; }
void QVX_SourceProcessor::SetBodyThreshold(int threshold)
{
    Held hold(m_lock);
    // An out-of-range threshold is clamped here, so 300 is stored as 255. SetLedThreshold treats
    // the same input differently: it returns false and changes nothing.
    m_animal.body.bodyThreshold = std::clamp(threshold, 0, 255);
}
int QVX_SourceProcessor::GetBodyThreshold() const { Held hold(m_lock); return m_animal.body.bodyThreshold; }
bool QVX_SourceProcessor::SetContourTreatment(int treatment)
{
    if (treatment < 0 || treatment > 3)
        return false;
    Held hold(m_lock);
    m_bodySettings.contourTreatment = treatment;
    return true;
}
int QVX_SourceProcessor::GetContourTreatment() const { Held hold(m_lock); return m_bodySettings.contourTreatment; }
void QVX_SourceProcessor::SetBodyDetailFilter(int level)
{
    Held hold(m_lock);
    // Clamped without notice to the caller: after a call with 15 the getter returns 10.
    m_bodySettings.detailFilter = std::clamp(level, 0, 10);
}
int QVX_SourceProcessor::GetBodyDetailFilter() const { Held hold(m_lock); return m_bodySettings.detailFilter; }
void QVX_SourceProcessor::SetBodyCloseContourLevel(int level)
{
    Held hold(m_lock);
    m_bodySettings.closeContourLevel = std::clamp(level, 0, 10);
}
int QVX_SourceProcessor::GetBodyCloseContourLevel() const { Held hold(m_lock); return m_bodySettings.closeContourLevel; }
// Stored as given, without a comparison with the maximum, so the two limits can be set in either
// order.
void QVX_SourceProcessor::SetBodyMinArea(int area) { Held hold(m_lock); m_animal.body.bodyMinArea = area; }
int QVX_SourceProcessor::GetBodyMinArea() const { Held hold(m_lock); return m_animal.body.bodyMinArea; }
void QVX_SourceProcessor::SetBodyMaxArea(int area) { Held hold(m_lock); m_animal.body.bodyMaxArea = area; }
int QVX_SourceProcessor::GetBodyMaxArea() const { Held hold(m_lock); return m_animal.body.bodyMaxArea; }
void QVX_SourceProcessor::SetMotionMeasureOn(bool on) { Held hold(m_lock); m_bodySettings.motionMeasureOn = Flag(on); }
bool QVX_SourceProcessor::IsMotionMeasureOn() const { Held hold(m_lock); return m_bodySettings.motionMeasureOn != 0; }
// Takes an int but keeps an on/off flag: zero and negative values mean off, and any positive value
// is stored as 1. The getter therefore returns 1 after a call with 2.
void QVX_SourceProcessor::SetBackgroundUse(int use) { Held hold(m_lock); m_bodySettings.useBackground = Flag(use > 0); }
int QVX_SourceProcessor::GetBackgroundUse() const { Held hold(m_lock); return m_bodySettings.useBackground; }
// The colour is held twice, in the settings that the getter reads and in the tracked body, and
// both copies get the same clamped bytes. Writing one alone would let them drift apart until
// ApplySettingsColorsToObjects runs. The same pairing applies to the three body colours below.
void QVX_SourceProcessor::SetBodyTrackColor(int r, int g, int b)
{
    Held hold(m_lock);
    m_bodySettings.trackColor = Rgb(r, g, b);
    const std::int32_t old = m_animal.body.trackColor;
    m_animal.body.SetTrackColor(Byte(r), Byte(g), Byte(b));
    // The track colour is the one whose change is announced; the CG, contour and fill setters have
    // no such step.
    TrackColorChanged(old, m_animal.body.trackColor);
}
QVX_Rgb QVX_SourceProcessor::GetBodyTrackColor() const { Held hold(m_lock); return m_bodySettings.trackColor; }
void QVX_SourceProcessor::SetBodyCGColor(int r, int g, int b)
{
    Held hold(m_lock);
    m_bodySettings.cgColor = Rgb(r, g, b);
    m_animal.body.SetCGColor(Byte(r), Byte(g), Byte(b));
}
QVX_Rgb QVX_SourceProcessor::GetBodyCGColor() const { Held hold(m_lock); return m_bodySettings.cgColor; }
void QVX_SourceProcessor::SetBodyContourColor(int r, int g, int b)
{
    Held hold(m_lock);
    m_bodySettings.contourColor = Rgb(r, g, b);
    m_animal.body.SetContourColor(Byte(r), Byte(g), Byte(b));
}
QVX_Rgb QVX_SourceProcessor::GetBodyContourColor() const { Held hold(m_lock); return m_bodySettings.contourColor; }
void QVX_SourceProcessor::SetBodyFillContourColor(int r, int g, int b)
{
    Held hold(m_lock);
    m_bodySettings.fillContourColor = Rgb(r, g, b);
    m_animal.body.SetFillColor(Byte(r), Byte(g), Byte(b));
}
QVX_Rgb QVX_SourceProcessor::GetBodyFillContourColor() const { Held hold(m_lock); return m_bodySettings.fillContourColor; }
void QVX_SourceProcessor::SetBodyCGSentToMmf(bool on) { Held hold(m_lock); m_bodySettings.cgSentToMmf = Flag(on); }
bool QVX_SourceProcessor::IsBodyCGSentToMmf() const { Held hold(m_lock); return m_bodySettings.cgSentToMmf != 0; }
void QVX_SourceProcessor::SetMotionMeasureSentToMmf(bool on) { Held hold(m_lock); m_bodySettings.motionSentToMmf = Flag(on); }
bool QVX_SourceProcessor::IsMotionMeasureSentToMmf() const { Held hold(m_lock); return m_bodySettings.motionSentToMmf != 0; }
// The body tracker gets this flag through CopyTrackerSettingsTo, so a change reaches it at the
// next copy.
void QVX_SourceProcessor::SetTrackerSetUp(bool on) { Held hold(m_lock); m_trackerSetUp = on; }
bool QVX_SourceProcessor::IsTrackerSetUp() const { Held hold(m_lock); return m_trackerSetUp; }

// ---- LED tracker ------------------------------------------------------------------------------------

void QVX_SourceProcessor::SetAutoLedColors(bool on) { Held hold(m_lock); m_ledSettings.autoColors = Flag(on); }
bool QVX_SourceProcessor::IsAutoLedColors() const { Held hold(m_lock); return m_ledSettings.autoColors != 0; }
void QVX_SourceProcessor::SetLedDetailFilterUsed(bool on) { Held hold(m_lock); m_ledSettings.detailFilter = Flag(on); }
bool QVX_SourceProcessor::IsLedDetailFilterOn() const { Held hold(m_lock); return m_ledSettings.detailFilter != 0; }
// The LEDs share one pair of limits. The new minimum is stored and then written to all of them
// together with the present maximum, because SetAreas sets both.
void QVX_SourceProcessor::SetLedMinArea(int area)
{
    Held hold(m_lock);
    m_ledSettings.minArea = area;
    for (QVX_LED& led : m_animal.leds)
        SetAreas(led, m_ledSettings.minArea, m_ledSettings.maxArea);
}
int QVX_SourceProcessor::GetLedMinArea() const { Held hold(m_lock); return m_ledSettings.minArea; }
void QVX_SourceProcessor::SetLedMaxArea(int area)
{
    Held hold(m_lock);
    m_ledSettings.maxArea = area;
    for (QVX_LED& led : m_animal.leds)
        SetAreas(led, m_ledSettings.minArea, m_ledSettings.maxArea);
}
int QVX_SourceProcessor::GetLedMaxArea() const { Held hold(m_lock); return m_ledSettings.maxArea; }
bool QVX_SourceProcessor::SetLedThreshold(int led, int threshold)
{
    // A bad index and a bad threshold give the same false, and in both cases the stored threshold
    // stays as it was.
    if (!IsLed(led) || threshold < 0 || threshold > 255)
        return false;
    Held hold(m_lock);
    m_animal.leds[static_cast<std::size_t>(led)].ledThreshold = threshold;
    return true;
}
int QVX_SourceProcessor::GetLedThreshold(int led) const
{
    Held hold(m_lock);
    // Thresholds that SetLedThreshold accepts lie between 0 and 255, so -1 can stand for "no such
    // LED".
    return IsLed(led) ? m_animal.leds[static_cast<std::size_t>(led)].ledThreshold : -1;
}
// Changes the flag and nothing else: the LED's target colour, threshold and limits stay, so
// switching it off and on again brings back the same setup.
bool QVX_SourceProcessor::SetLedActive(int led, bool on)
{
    if (!IsLed(led))
        return false;
    Held hold(m_lock);
    m_animal.leds[static_cast<std::size_t>(led)].active = Flag(on);
    return true;
}
namespace {

// A dynamic zone of the arena that test() accepts.
template <class Test> bool HasFollowingZone(const QVX_Arena* arena, Test test)
{
    // No arena means no zones, so the answer is false rather than a null access in the loop below.
    if (!arena)
        return false;
    // The cast yields null for a zone of another kind, and the && then skips it, so test() sees
    // real dynamic zones alone. The search stops at the first zone that is accepted.
    for (int z = 0; z < arena->GetZoneCount(); ++z)
        if (const auto* d = dynamic_cast<const QVX_DynamicZOI*>(arena->GetZone(z)); d && test(*d))
            return true;
    return false;
}

}  // namespace

// Tells whether a dynamic zone of the arena is tied to this LED number. A negative argument is
// turned away first, so it cannot match a zone whose ledNumber is negative. The number is
// compared, not used as an index, and so needs no upper check.
bool QVX_SourceProcessor::HasFiberZoneA(int led) const
{
    Held hold(m_lock);
    return led >= 0 && HasFollowingZone(GetArena(), [led](const QVX_DynamicZOI& d) { return d.ledNumber == led; });
}

// The counterpart for markers: it compares markerNumber instead of ledNumber and treats negative
// arguments the same way.
bool QVX_SourceProcessor::HasFiberZoneB(int marker) const
{
    Held hold(m_lock);
    return marker >= 0 &&
           HasFollowingZone(GetArena(), [marker](const QVX_DynamicZOI& d) { return d.markerNumber == marker; });
}

bool QVX_SourceProcessor::IsLedActive(int led) const
{
    Held hold(m_lock);
    // An index out of range reads as "not active", and the && keeps it from reaching the array.
    return IsLed(led) && m_animal.leds[static_cast<std::size_t>(led)].active != 0;
}
int QVX_SourceProcessor::CountActiveLeds() const
{
    Held hold(m_lock);
    return static_cast<int>(std::count_if(m_animal.leds.begin(), m_animal.leds.end(),
                                          [](const QVX_LED& l) { return l.active != 0; }));
}
// Writes the colour alone. The targetLength and targetUnit derived from it keep their old values
// until UpdateLedColorVectors runs, so call that after the last change of a target.
bool QVX_SourceProcessor::SetLedTargetColor(int led, int r, int g, int b)
{
    if (!IsLed(led))
        return false;
    Held hold(m_lock);
    m_animal.leds[static_cast<std::size_t>(led)].targetColor = {Byte(r), Byte(g), Byte(b)};
    return true;
}
QVX_Rgb QVX_SourceProcessor::GetLedTargetColor(int led) const
{
    Held hold(m_lock);
    // The result for a bad index is a default QVX_Rgb and not an error, so a caller that must know
    // whether the LED exists has to check the index itself.
    if (!IsLed(led))
        return {};
    const auto& c = m_animal.leds[static_cast<std::size_t>(led)].targetColor;
    return QVX_Rgb{c[0], c[1], c[2]};
}

// Generates a setter and getter for one colour of an indexed object. The setter changes that field
// in the settings, then copies all four of the object's colours again and reports the old and new
// track colour; for the other three fields those two are equal. A call of SetLedCGColor(0, 300, 0,
// 0) stores (255, 0, 0) in m_ledSettings.colors[0].cg. A bad index gives false from the setter and
// a default colour from the getter.
#define NORV_OBJECT_COLOR(Setter, Getter, Test, settings, objects, field)                     \
    bool QVX_SourceProcessor::Setter(int i, int r, int g, int b)                               \
    {                                                                                          \
        if (!Test(i))                                                                          \
            return false;                                                                      \
        Held hold(m_lock);                                                                     \
        QVX_ObjectColors& c = settings.colors[static_cast<std::size_t>(i)];                    \
        c.field = Rgb(r, g, b);                                                                \
        auto& object = m_animal.objects[static_cast<std::size_t>(i)];                          \
        const std::int32_t old = object.trackColor;                                            \
        ApplyColors(object, c);                                                                \
        TrackColorChanged(old, object.trackColor);                                             \
        return true;                                                                           \
    }                                                                                          \
    QVX_Rgb QVX_SourceProcessor::Getter(int i) const                                           \
    {                                                                                          \
        Held hold(m_lock);                                                                     \
        return Test(i) ? settings.colors[static_cast<std::size_t>(i)].field : QVX_Rgb{};       \
    }

// The index test, the settings structure and the object array must belong together on each line,
// because the one test guards the subscripts into both the settings and the objects.
NORV_OBJECT_COLOR(SetLedTrackColor, GetLedTrackColor, IsLed, m_ledSettings, leds, track)
NORV_OBJECT_COLOR(SetLedCGColor, GetLedCGColor, IsLed, m_ledSettings, leds, cg)
NORV_OBJECT_COLOR(SetLedContourColor, GetLedContourColor, IsLed, m_ledSettings, leds, contour)
NORV_OBJECT_COLOR(SetLedContourFillColor, GetLedContourFillColor, IsLed, m_ledSettings, leds, fill)
NORV_OBJECT_COLOR(SetMarkerTrackColor, GetMarkerTrackColor, IsMarker, m_markerSettings, markers, track)
NORV_OBJECT_COLOR(SetMarkerCGColor, GetMarkerCGColor, IsMarker, m_markerSettings, markers, cg)
NORV_OBJECT_COLOR(SetMarkerContourColor, GetMarkerContourColor, IsMarker, m_markerSettings, markers, contour)
NORV_OBJECT_COLOR(SetMarkerContourFillColor, GetMarkerContourFillColor, IsMarker, m_markerSettings, markers, fill)
#undef NORV_OBJECT_COLOR

bool QVX_SourceProcessor::SetLedCGSentToMmf(int led, bool on)
{
    // With a bad index nothing is stored and the caller gets false; the getter reports false for
    // the same index.
    if (!IsLed(led))
        return false;
    Held hold(m_lock);
    m_ledSettings.cgSentToMmf[static_cast<std::size_t>(led)] = Flag(on);
    return true;
}
bool QVX_SourceProcessor::IsLedCGSentToMmf(int led) const
{
    Held hold(m_lock);
    return IsLed(led) && m_ledSettings.cgSentToMmf[static_cast<std::size_t>(led)] != 0;
}
// The selection is part of the tracked animal, not of m_ledSettings. ResetTrackedObjectsToDefaults
// therefore clears it, while ResetTrackerSettingsToDefaults leaves it standing.
bool QVX_SourceProcessor::SetLedInAvCG(int led, bool on)
{
    if (!IsLed(led))
        return false;
    Held hold(m_lock);
    m_animal.avcg.ledSelected[static_cast<std::size_t>(led)] = Flag(on);
    return true;
}
bool QVX_SourceProcessor::IsLedInAvCG(int led) const
{
    Held hold(m_lock);
    return IsLed(led) && m_animal.avcg.ledSelected[static_cast<std::size_t>(led)] != 0;
}
// Splits each LED's target colour into a length and a direction, so that the hue can be compared
// apart from the brightness. A target of (30, 40, 0) has length 50 and unit colour (0.6, 0.8, 0).
void QVX_SourceProcessor::UpdateLedColorVectors()
{
    Held hold(m_lock);
    for (QVX_LED& led : m_animal.leds) {
        // The bytes become floats before they are squared and divided; integer division by the
        // length would cut the unit components down to 0 or 1.
        const float r = led.targetColor[0], g = led.targetColor[1], b = led.targetColor[2];
        led.targetLength = std::sqrt(r * r + g * g + b * b);
        // A black target has no direction; its unit colour stays zero so that it matches nothing.
        led.targetUnit = led.targetLength > 0.0f
                             ? std::array<float, 3>{r / led.targetLength, g / led.targetLength, b / led.targetLength}
                             : std::array<float, 3>{0.0f, 0.0f, 0.0f};
    }
}

// ---- colour-marker tracker ----------------------------------------------------------------------------

void QVX_SourceProcessor::SetAutoMarkerColors(bool on) { Held hold(m_lock); m_markerSettings.autoColors = Flag(on); }
bool QVX_SourceProcessor::IsAutoMarkerColors() const { Held hold(m_lock); return m_markerSettings.autoColors != 0; }
void QVX_SourceProcessor::SetMarkerDetailFilter(int level) { Held hold(m_lock); m_markerSettings.detailFilter = level; }
int QVX_SourceProcessor::GetMarkerDetailFilter() const { Held hold(m_lock); return m_markerSettings.detailFilter; }
// The outer hold spans the loop, so another thread that takes the lock sees either the old or the
// new limit on all markers, not a mixture. SetMarkerMinArea takes the lock again inside it, which
// needs the recursive lock.
void QVX_SourceProcessor::SetAllMarkersMinArea(int area)
{
    Held hold(m_lock);
    for (int i = 0; i < QVX_MarkerTrackerSettings::kMarkers; ++i)
        SetMarkerMinArea(i, area);
}
void QVX_SourceProcessor::SetAllMarkersMaxArea(int area)
{
    Held hold(m_lock);
    for (int i = 0; i < QVX_MarkerTrackerSettings::kMarkers; ++i)
        SetMarkerMaxArea(i, area);
}
bool QVX_SourceProcessor::SetMarkerMinArea(int marker, int area)
{
    if (!IsMarker(marker))
        return false;
    Held hold(m_lock);
    const auto k = static_cast<std::size_t>(marker);
    m_markerSettings.minArea[k] = area;
    // Both limits are passed because SetAreas writes both; the maximum comes from the settings
    // unchanged. Unlike the LEDs, each marker has a pair of limits of its own.
    SetAreas(m_animal.markers[k], m_markerSettings.minArea[k], m_markerSettings.maxArea[k]);
    return true;
}
int QVX_SourceProcessor::GetMarkerMinArea(int marker) const
{
    Held hold(m_lock);
    // A bad marker index gives -1 and leaves the array unread.
    return IsMarker(marker) ? m_markerSettings.minArea[static_cast<std::size_t>(marker)] : -1;
}
bool QVX_SourceProcessor::SetMarkerMaxArea(int marker, int area)
{
    if (!IsMarker(marker))
        return false;
    Held hold(m_lock);
    const auto k = static_cast<std::size_t>(marker);
    m_markerSettings.maxArea[k] = area;
    SetAreas(m_animal.markers[k], m_markerSettings.minArea[k], m_markerSettings.maxArea[k]);
    return true;
}
int QVX_SourceProcessor::GetMarkerMaxArea(int marker) const
{
    Held hold(m_lock);
    return IsMarker(marker) ? m_markerSettings.maxArea[static_cast<std::size_t>(marker)] : -1;
}
bool QVX_SourceProcessor::SetMarkerActive(int marker, bool on)
{
    if (!IsMarker(marker))
        return false;
    Held hold(m_lock);
    m_animal.markers[static_cast<std::size_t>(marker)].active = Flag(on);
    return true;
}
bool QVX_SourceProcessor::IsMarkerActive(int marker) const
{
    Held hold(m_lock);
    return IsMarker(marker) && m_animal.markers[static_cast<std::size_t>(marker)].active != 0;
}
int QVX_SourceProcessor::CountActiveMarkers() const
{
    Held hold(m_lock);
    return static_cast<int>(std::count_if(m_animal.markers.begin(), m_animal.markers.end(),
                                          [](const QVX_Marker& m) { return m.active != 0; }));
}
// Sets the colour and the HSV values that follow from it in one step. The length and direction of
// the colour are the business of UpdateMarkerColorVector, which is a separate call.
bool QVX_SourceProcessor::SetMarkerTargetColor(int marker, int r, int g, int b)
{
    if (!IsMarker(marker))
        return false;
    Held hold(m_lock);
    QVX_Marker& m = m_animal.markers[static_cast<std::size_t>(marker)];
    m.targetColor = {Byte(r), Byte(g), Byte(b)};
    // The HSV target and its three ranges follow the new colour.
    m.UpdateHsvFromTargetColor();
    return true;
}
QVX_Rgb QVX_SourceProcessor::GetMarkerTargetColor(int marker) const
{
    Held hold(m_lock);
    if (!IsMarker(marker))
        return {};
    const auto& c = m_animal.markers[static_cast<std::size_t>(marker)].targetColor;
    return QVX_Rgb{c[0], c[1], c[2]};
}

// Integer fields of a marker with a range; the HSV ones rebuild the marker's range after.
#define NORV_MARKER_INT(Setter, Getter, field, low, high, after)                               \
    bool QVX_SourceProcessor::Setter(int marker, int v)                                        \
    {                                                                                          \
        if (!IsMarker(marker) || v < (low) || v > (high))                                      \
            return false;                                                                      \
        Held hold(m_lock);                                                                     \
        QVX_Marker& m = m_animal.markers[static_cast<std::size_t>(marker)];                    \
        m.field = static_cast<decltype(m.field)>(v);                                           \
        after;                                                                                 \
        return true;                                                                           \
    }                                                                                          \
    int QVX_SourceProcessor::Getter(int marker) const                                          \
    {                                                                                          \
        Held hold(m_lock);                                                                     \
        return IsMarker(marker) ? static_cast<int>(m_animal.markers[static_cast<std::size_t>(marker)].field) : -1; \
    }

// Out-of-range input is refused, not clamped: SetMarkerHue(0, 361) returns false and the old hue
// stays, while 360 is still accepted. A new hue, saturation, value or tolerance also rebuilds the
// range made from it, so the range never lags behind its two inputs here. The two thresholds have
// no derived range and pass an empty statement. The getters return -1 for a bad index, a value
// that none of these ranges contains.
NORV_MARKER_INT(SetMarkerThreshold, GetMarkerThreshold, markerThreshold, 0, 255, (void)0)
NORV_MARKER_INT(SetMarkerSensitivity, GetMarkerSensitivity, sensitivityThreshold, 0, 255, (void)0)
NORV_MARKER_INT(SetMarkerHue, GetMarkerHue, hue, 0, 360, m.UpdateHueRange())
NORV_MARKER_INT(SetMarkerHueTolerance, GetMarkerHueTolerance, hueTolerance, 0, 255, m.UpdateHueRange())
NORV_MARKER_INT(SetMarkerSaturation, GetMarkerSaturation, saturation, 0, 255, m.UpdateSaturationRange())
NORV_MARKER_INT(SetMarkerSaturationTolerance, GetMarkerSaturationTolerance, saturationTolerance, 0, 255,
                m.UpdateSaturationRange())
NORV_MARKER_INT(SetMarkerValue, GetMarkerValue, value, 0, 255, m.UpdateValueRange())
NORV_MARKER_INT(SetMarkerValueTolerance, GetMarkerValueTolerance, valueTolerance, 0, 255, m.UpdateValueRange())
#undef NORV_MARKER_INT

bool QVX_SourceProcessor::SetMarkerCGSentToMmf(int marker, bool on)
{
    if (!IsMarker(marker))
        return false;
    Held hold(m_lock);
    m_markerSettings.cgSentToMmf[static_cast<std::size_t>(marker)] = Flag(on);
    return true;
}
bool QVX_SourceProcessor::IsMarkerCGSentToMmf(int marker) const
{
    Held hold(m_lock);
    return IsMarker(marker) && m_markerSettings.cgSentToMmf[static_cast<std::size_t>(marker)] != 0;
}
bool QVX_SourceProcessor::SetMarkerInAvCG(int marker, bool on)
{
    if (!IsMarker(marker))
        return false;
    Held hold(m_lock);
    m_animal.avcg.markerSelected[static_cast<std::size_t>(marker)] = Flag(on);
    return true;
}
bool QVX_SourceProcessor::IsMarkerInAvCG(int marker) const
{
    Held hold(m_lock);
    return IsMarker(marker) && m_animal.avcg.markerSelected[static_cast<std::size_t>(marker)] != 0;
}
// Brings a marker's derived colour data up to date with its target colour, in the form that the
// tracking mode needs. It returns false just for a bad index.
bool QVX_SourceProcessor::UpdateMarkerColorVector(int marker)
{
    if (!IsMarker(marker))
        return false;
    Held hold(m_lock);
    QVX_Marker& m = m_animal.markers[static_cast<std::size_t>(marker)];
    // In mode 3 the marker tracker does the work itself, through a temporary object that is gone
    // after the call; the result stays in m_animal. In the other modes the plain length and
    // direction below are enough.
    if (GetTrackingMode() == 3) {
        // The tracker's table builder needs no tracker state.
        QVX_TrackingFunctionMarkers().UpdateColorVector(m_animal, marker);
        return true;
    }
    // The same derivation as for the LEDs: (0, 0, 200) gives length 200 and unit colour (0, 0, 1),
    // and a black target gets zeros instead of a division by zero.
    const float r = m.targetColor[0], g = m.targetColor[1], b = m.targetColor[2];
    m.targetLength = std::sqrt(r * r + g * g + b * b);
    m.targetUnit = m.targetLength > 0.0f ? std::array<float, 3>{r / m.targetLength, g / m.targetLength, b / m.targetLength}
                                         : std::array<float, 3>{0.0f, 0.0f, 0.0f};
    return true;
}
// This switch goes to the LED tracker; the marker tracker has one of its own, set by
// SetMarkerMultipleAnimals. Both reach the trackers through CopyTrackerSettingsTo.
void QVX_SourceProcessor::SetMultipleAnimals(bool on) { Held hold(m_lock); m_sourceOptions.multipleAnimals = Flag(on); }
bool QVX_SourceProcessor::IsMultipleAnimals() const { Held hold(m_lock); return m_sourceOptions.multipleAnimals != 0; }
void QVX_SourceProcessor::SetMarkerMultipleAnimals(bool on) { Held hold(m_lock); m_sourceOptions.markerMultipleAnimals = Flag(on); }
bool QVX_SourceProcessor::IsMarkerMultipleAnimals() const { Held hold(m_lock); return m_sourceOptions.markerMultipleAnimals != 0; }

// Hands the settings to the trackers that are passed in; a null pointer skips that tracker. Most
// values are copied, so a later change of a setting needs another call to reach the tracker. The
// area limits go to the tracked objects instead, which hold them.
void QVX_SourceProcessor::CopyTrackerSettingsTo(QVX_TrackingFunctionBody* body, QVX_TrackingFunctionLED* leds,
                                                QVX_TrackingFunctionMarkers* markers)
{
    Held hold(m_lock);
    if (body) {
        body->objectBackgroundType = m_bodySettings.objectBackgroundType;
        body->contourTreatment = m_bodySettings.contourTreatment;
        body->detailFilter = m_bodySettings.detailFilter;
        body->closeContourLevel = m_bodySettings.closeContourLevel;
        body->motionMeasureOn = m_bodySettings.motionMeasureOn;
        body->useBackground = m_bodySettings.useBackground;
        // The background segmentation runs only once the background image has been taken.
        body->setUpComputed = m_trackerSetUp ? 1 : 0;
    }
    if (leds) {
        leds->useAutoColors = m_ledSettings.autoColors;
        leds->detailFilter = m_ledSettings.detailFilter;
        // The tracker keeps the opposite sense of the option: with multipleAnimals at 0 it gets
        // singleAnimal 1.
        leds->singleAnimal = m_sourceOptions.multipleAnimals ? 0 : 1;
        // A pointer to the processor's own member, not a copy. The tracker sees later changes of
        // the connections through it, and must not use it after the processor is gone.
        leds->connections = &m_ledConnections;
        // The settings are written over whatever limits the LEDs hold, so the objects agree with
        // the settings from here on even if something else changed them in between.
        for (QVX_LED& led : m_animal.leds)
            SetAreas(led, m_ledSettings.minArea, m_ledSettings.maxArea);
    }
    if (markers) {
        markers->useAutoColors = m_markerSettings.autoColors;
        markers->detailFilterLevel = m_markerSettings.detailFilter;
        markers->singleAnimal = m_sourceOptions.markerMultipleAnimals ? 0 : 1;
        markers->connections = &m_markerConnections;
        // One index runs through the markers and both limit arrays, so all three need the same
        // length.
        for (std::size_t k = 0; k < m_animal.markers.size(); ++k)
            SetAreas(m_animal.markers[k], m_markerSettings.minArea[k], m_markerSettings.maxArea[k]);
    }
}

// ---- tracking visualisation of the view -------------------------------------------------------------


#define NORV_VIS_FLAG(Setter, Getter, field)                                                    \
    void QVX_SourceProcessor::Setter(bool on) { Held hold(m_lock); VisOf(m_view).field = Flag(on); } \
    bool QVX_SourceProcessor::Getter() const { Held hold(m_lock); return VisOf(m_view).field != 0; }

// These flags belong to the view's entry in the global array, not to the processor. The entry is
// looked up on each call, so after m_view changes the same getter answers from another entry.
NORV_VIS_FLAG(SetTrackConnected, IsTrackShown, connectTrackPoints)
NORV_VIS_FLAG(SetWholeTrackShown, IsWholeTrackShown, showWholeTrack)
NORV_VIS_FLAG(SetTrackPointsShown, AreTrackPointsShown, showTrackPoints)
NORV_VIS_FLAG(SetConnectionsShown, AreConnectionsShown, showConnections)
NORV_VIS_FLAG(SetCGShown, IsCGShown, showCenterOfGravity)
NORV_VIS_FLAG(SetTrackingWindowShown, IsTrackingWindowShown, showTrackingWindow)
NORV_VIS_FLAG(SetNoseShown, IsNoseShown, showNose)
NORV_VIS_FLAG(SetTailShown, IsTailShown, showTail)
NORV_VIS_FLAG(SetContourShown, IsContourShown, showContour)
NORV_VIS_FLAG(SetContourFilled, IsContourFilled, fillContour)
NORV_VIS_FLAG(SetAllContoursFilled, AreAllContoursFilled, fillAllContours)
NORV_VIS_FLAG(SetTrackColoredByZone, IsTrackColoredByZone, colorTrackByZone)
#undef NORV_VIS_FLAG

bool QVX_SourceProcessor::SetTrackPointCount(int count)
{
    // At least one point is required; zero and negative counts are refused and the earlier count
    // stays.
    if (count < 1)
        return false;
    Held hold(m_lock);
    VisOf(m_view).trackPointCount = count;
    return true;
}
int QVX_SourceProcessor::GetTrackPointCount() const { Held hold(m_lock); return VisOf(m_view).trackPointCount; }
bool QVX_SourceProcessor::SetCGShape(int shape)
{
    if (shape < 0 || shape > 4)
        return false;
    Held hold(m_lock);
    VisOf(m_view).cgShape = shape;
    return true;
}
int QVX_SourceProcessor::GetCGShape() const { Held hold(m_lock); return VisOf(m_view).cgShape; }
void QVX_SourceProcessor::SetCGSize(int size) { Held hold(m_lock); VisOf(m_view).cgSize = size; }
int QVX_SourceProcessor::GetCGSize() const { Held hold(m_lock); return VisOf(m_view).cgSize; }
// Whether the average CG is drawn is kept with the tracked animal, unlike the other display
// switches, which belong to the view. Its colour is held in m_sourceOptions.
void QVX_SourceProcessor::SetAvCGShown(bool on) { Held hold(m_lock); m_animal.avcg.show = Flag(on); }
bool QVX_SourceProcessor::IsAvCGShown() const { Held hold(m_lock); return m_animal.avcg.show != 0; }
void QVX_SourceProcessor::SetAvCGColor(int r, int g, int b) { Held hold(m_lock); m_sourceOptions.avCGColor = Rgb(r, g, b); }
QVX_Rgb QVX_SourceProcessor::GetAvCGColor() const { Held hold(m_lock); return m_sourceOptions.avCGColor; }
void QVX_SourceProcessor::SetTrackingWindowColor(int r, int g, int b)
{
    Held hold(m_lock);
    VisOf(m_view).SetTrackingWindowColor(Byte(r), Byte(g), Byte(b));
    // Must follow the write to the view's settings, since it reads the colour back from there
    // before copying it to the objects.
    ApplyTrackingWindowColorToObjects();
}
QVX_Rgb QVX_SourceProcessor::GetTrackingWindowColor() const
{
    Held hold(m_lock);
    return FromVis(&QVX_VisualizStruct::GetTrackingWindowColor, VisOf(m_view));
}
// The nose and tail colours belong to the processor, whereas their show flags and the common point
// size belong to the view and are shared with whatever uses the same entry.
void QVX_SourceProcessor::SetNoseColor(int r, int g, int b) { Held hold(m_lock); m_sourceOptions.noseColor = Rgb(r, g, b); }
QVX_Rgb QVX_SourceProcessor::GetNoseColor() const { Held hold(m_lock); return m_sourceOptions.noseColor; }
void QVX_SourceProcessor::SetTailColor(int r, int g, int b) { Held hold(m_lock); m_sourceOptions.tailColor = Rgb(r, g, b); }
QVX_Rgb QVX_SourceProcessor::GetTailColor() const { Held hold(m_lock); return m_sourceOptions.tailColor; }
void QVX_SourceProcessor::SetNoseTailPointSize(int size) { Held hold(m_lock); VisOf(m_view).noseTailPointSize = size; }
int QVX_SourceProcessor::GetNoseTailPointSize() const { Held hold(m_lock); return VisOf(m_view).noseTailPointSize; }
void QVX_SourceProcessor::SetFillAllContoursColor(int r, int g, int b)
{
    Held hold(m_lock);
    VisOf(m_view).SetFillAllColor(Byte(r), Byte(g), Byte(b));
}
QVX_Rgb QVX_SourceProcessor::GetFillAllContoursColor() const
{
    Held hold(m_lock);
    return FromVis(&QVX_VisualizStruct::GetFillAllColor, VisOf(m_view));
}
float QVX_SourceProcessor::GetContourTransparency() const { Held hold(m_lock); return VisOf(m_view).contourTransparency; }
float QVX_SourceProcessor::GetTrackTransparency() const { Held hold(m_lock); return VisOf(m_view).trackTransparency; }
void QVX_SourceProcessor::SetContourTransparencyOfAllViews(float transparency)
{
    // Runs over the whole global array and ignores m_view, so the transparency getter of any
    // processor returns the new value afterwards.
    for (QVX_VisualizStruct& v : g_VisualizStruct)
        v.contourTransparency = transparency;
}
void QVX_SourceProcessor::SetTrackTransparencyOfAllViews(float transparency)
{
    for (QVX_VisualizStruct& v : g_VisualizStruct)
        v.trackTransparency = transparency;
}
// Returns a copy; editing it has no effect until it goes back through SetPhotoVisualiz.
QVX_VisualizPhotoStruct QVX_SourceProcessor::GetPhotoVisualiz() const
{
    Held hold(m_lock);
    return g_VisualizPhotoStruct[std::clamp(m_view, 0, kVisualizViewCount - 1)];
}
// Replaces the whole structure. To change one field, get the settings, alter the copy and set it
// again, holding the lock around both calls if other threads may write in between.
void QVX_SourceProcessor::SetPhotoVisualiz(const QVX_VisualizPhotoStruct& settings)
{
    Held hold(m_lock);
    g_VisualizPhotoStruct[std::clamp(m_view, 0, kVisualizViewCount - 1)] = settings;
}

// ---- recording options -------------------------------------------------------------------------------

QVX_DvrOptions QVX_SourceProcessor::GetDvrOptions() const { Held hold(m_lock); return m_dvr; }

// For options that stay in m_dvr. They are not among the values PushRecordingOptions hands to the
// recorder, so no push follows the change.
#define NORV_DVR_FLAG(Setter, Getter, field)                                                    \
    void QVX_SourceProcessor::Setter(bool on) { Held hold(m_lock); m_dvr.field = Flag(on); }     \
    bool QVX_SourceProcessor::Getter() const { Held hold(m_lock); return m_dvr.field != 0; }
#define NORV_DVR_INT(Setter, Getter, field)                                                     \
    void QVX_SourceProcessor::Setter(int v) { Held hold(m_lock); m_dvr.field = v; }              \
    int QVX_SourceProcessor::Getter() const { Held hold(m_lock); return m_dvr.field; }
// The setter goes through VisibleRgb, so black set here reads back as (1, 1, 1).
#define NORV_DVR_COLOR(Setter, Getter, field)                                                   \
    void QVX_SourceProcessor::Setter(int r, int g, int b) { Held hold(m_lock); m_dvr.field = VisibleRgb(r, g, b); } \
    QVX_Rgb QVX_SourceProcessor::Getter() const { Held hold(m_lock); return m_dvr.field; }

// The output choices live here; the recorder holds a copy that every change refreshes, so the
// files a recording opens are the ones the panes and the settings files chose.
#define NORV_DVR_OUTPUT(Setter, Getter, field)                                                  \
    void QVX_SourceProcessor::Setter(bool on) { Held hold(m_lock); m_dvr.field = Flag(on); PushRecordingOptions(); } \
    bool QVX_SourceProcessor::Getter() const { Held hold(m_lock); return m_dvr.field != 0; }

// These three are read by PushRecordingOptions and so use the variant that calls it. With the
// plain flag macro the recorder would keep the former choice until some other setting caused a
// push.
NORV_DVR_OUTPUT(SetAviOutput, IsAviOutputOn, aviOutput)
NORV_DVR_OUTPUT(SetDvtOutput, IsDvtOutputOn, dvtOutput)
NORV_DVR_OUTPUT(SetCoordinateFileForAnalysis, IsCoordinateFileForAnalysis, coordinateFileForAnalysis)
#undef NORV_DVR_OUTPUT
NORV_DVR_FLAG(SetTimecodeVisible, IsTimecodeVisible, timecodeVisible)
NORV_DVR_FLAG(SetFrameNumberVisible, IsFrameNumberVisible, frameNumberVisible)
NORV_DVR_FLAG(SetFilenameVisible, IsFilenameVisible, filenameVisible)
NORV_DVR_FLAG(SetNthFrameMarkVisible, IsNthFrameMarkVisible, nthFrameVisible)
NORV_DVR_INT(SetTimecodeLocation, GetTimecodeLocation, timecodeLocation)
NORV_DVR_INT(SetTimecodeFormat, GetTimecodeFormat, timecodeFormat)
NORV_DVR_INT(SetFilenameLocation, GetFilenameLocation, filenameLocation)
NORV_DVR_INT(SetNthFrameLocation, GetNthFrameLocation, nthFrameLocation)
NORV_DVR_COLOR(SetTimecodeColor, GetTimecodeColor, timecodeColor)
NORV_DVR_COLOR(SetFilenameColor, GetFilenameColor, filenameColor)
NORV_DVR_COLOR(SetNthFrameColor, GetNthFrameColor, nthFrameColor)
#undef NORV_DVR_FLAG
#undef NORV_DVR_INT
#undef NORV_DVR_COLOR

bool QVX_SourceProcessor::SetCoordinateFileKind(int kind)
{
    if (kind != 0 && kind != 1)
        return false;
    Held hold(m_lock);
    m_dvr.coordinateFileKind = kind;
    // Comes after the assignment, because the push reads the kind from m_dvr.
    PushRecordingOptions();
    return true;
}
int QVX_SourceProcessor::GetCoordinateFileKind() const { Held hold(m_lock); return m_dvr.coordinateFileKind; }

// ---- per-source options --------------------------------------------------------------------------------

void QVX_SourceProcessor::SetMpegQuality(int quality)
{
    Held hold(m_lock);
    // Kept as passed; the upper limit is applied when the bit rate is worked out. After a call
    // with 12 the getter returns 12, while the writer's rate is the one for 10.
    m_sourceOptions.mpegQuality = quality;
    PushRecordingOptions();
}

// Under the processor's lock. A recording already open keeps the files it opened; the copy is
// read when the next one opens its files. The MPEG quality (1 to 10) becomes the writer's bit
// rate, quality x 500000 capped at 5000000; the photometry views keep their fixed rate.
void QVX_SourceProcessor::PushRecordingOptions()
{
    // Without a recorder there is nothing to refresh, and the choices just stay in the settings.
    CVideoRecorder* r = m_videoRecorder.get();
    if (!r)
        return;
    r->SetOutputAvi(m_dvr.aviOutput != 0);
    r->SetOutputDvt(m_dvr.dvtOutput != 0);
    r->SetCoordinateFileOn(m_dvr.coordinateFileForAnalysis != 0);
    r->SetCoordinateFileKind(m_dvr.coordinateFileKind);
    // A quality below 1 leaves the writer's bit rate as it was, and so do system types 7 and 8.
    // Otherwise quality 3 gives 1500000, and 12 is cut to 10 and gives 5000000.
    if (m_systemType != 7 && m_systemType != 8 && m_sourceOptions.mpegQuality >= 1)
        r->SetWriterBitRate(std::min(m_sourceOptions.mpegQuality, 10) * 500000);
}
int QVX_SourceProcessor::GetMpegQuality() const { Held hold(m_lock); return m_sourceOptions.mpegQuality; }
bool QVX_SourceProcessor::SetSendCoordsMode(int mode)
{
    if (mode < 0 || mode > 3)
        return false;
    Held hold(m_lock);
    m_sourceOptions.sendCoordsMode = mode;
    return true;
}
int QVX_SourceProcessor::GetSendCoordsMode() const { Held hold(m_lock); return m_sourceOptions.sendCoordsMode; }
// A shown frame of a played file is processed again with the new coefficient.
void QVX_SourceProcessor::SetBrightness(float brightness)
{
    Held hold(m_lock);
    m_sourceOptions.brightness = brightness;
    // Other sources get no mark, so for them the new value applies to frames processed from now
    // on.
    if (IsFileSource())
        MarkShownFrameStale();
}
float QVX_SourceProcessor::GetBrightness() const { Held hold(m_lock); return m_sourceOptions.brightness; }
// Restores more than the speed: brightness and contrast return to 1.0, and the working rate
// becomes that of the file. Without an open file all of them keep their values.
void QVX_SourceProcessor::ResetFilePlaySpeed()
{
    Held hold(m_lock);
    if (!IsVideoFileOpen())
        return;
    m_sourceOptions.brightness = 1.0f;
    m_sourceOptions.contrast = 1.0f;
    // The working rate is a whole number, so the file's rate is rounded to the nearest one: 29.97
    // becomes 30, where a plain cast would give 29.
    SetWorkingFrameRate(static_cast<int>(std::lround(m_fileFrameRate)));
    MarkShownFrameStale();
}
void QVX_SourceProcessor::SetContrast(float contrast)
{
    Held hold(m_lock);
    m_sourceOptions.contrast = contrast;
    if (IsFileSource())
        MarkShownFrameStale();
}
float QVX_SourceProcessor::GetContrast() const { Held hold(m_lock); return m_sourceOptions.contrast; }
// The option is the filter flag of every object of the tracked animal: the body, the LEDs and the markers.
void QVX_SourceProcessor::SetJitterDetection(bool on)
{
    Held hold(m_lock);
    m_sourceOptions.jitterDetection = Flag(on);
    ApplyJitterDetectionToObjects();
}
// Copies the stored option to the objects, so it can be called by itself to bring their flags back
// into line. The option has to be stored first, as SetJitterDetection does.
void QVX_SourceProcessor::ApplyJitterDetectionToObjects()
{
    Held hold(m_lock);
    const std::uint8_t flag = m_sourceOptions.jitterDetection;
    m_animal.body.jitterFilter = flag;
    for (QVX_LED& o : m_animal.leds)
        o.jitterFilter = flag;
    for (QVX_Marker& o : m_animal.markers)
        o.jitterFilter = flag;
}
bool QVX_SourceProcessor::IsJitterDetectionOn() const { Held hold(m_lock); return m_sourceOptions.jitterDetection != 0; }
bool QVX_SourceProcessor::SetSpeedWindow(double seconds)
{
    // NaN has to be stopped here: std::max below would return it unchanged, because any comparison
    // with it is false, and the window would be stored as NaN. An infinite span is refused as
    // well.
    if (!std::isfinite(seconds))
        return false;
    Held hold(m_lock);
    // At least one frame period of the working rate: 0 (or less) asks for instant speeds, the
    // smallest window, and must not leave the previous averaging in place.
    const double period = 1.0 / static_cast<double>(std::max(1, m_frameRate));
    // At 30 frames per second a request of 0 is stored as 1/30 s, about 0.033, so the getter
    // returns that and not 0. The step to frames below then raises it to the minimum of two.
    m_sourceOptions.speedWindow = std::max(seconds, period);
    ApplySpeedWindowToObjects();
    return true;
}
// The window in frames is ceil(size / period), at least 2, at the working rate; a rate change
// derives it again so that speeds keep being measured over the chosen time span.
void QVX_SourceProcessor::ApplySpeedWindowToObjects()
{
    Held hold(m_lock);
    // The max keeps a rate of zero or less from dividing by zero or giving a negative period; such
    // a rate counts as one frame per second.
    const double period = 1.0 / static_cast<double>(std::max(1, m_frameRate));
    // The small allowance keeps 0.5 s at 30 frames per second at 15 frames, not 16.
    const double frames = std::ceil(m_sourceOptions.speedWindow / period - 1e-9);
    // Limiting the value while it is still a double keeps the conversion to int in range, however
    // long the span is.
    const int n = static_cast<int>(std::clamp(frames, 2.0, 10000.0));
    auto apply = [&](QVX_TrackObject& o) {
        // Written even if the window stays the same, because two rates can share one: a span of
        // 0.01 s gives 2 frames at both 30 and 60 frames per second, but the time between frames
        // differs.
        o.frameInterval = period;
        if (o.speedWindow != n)
            o.SetSpeedWindow(n);
    };
    for (QVX_LED& o : m_animal.leds)
        apply(o);
    for (QVX_Marker& o : m_animal.markers)
        apply(o);
    apply(m_animal.body);
}
double QVX_SourceProcessor::GetSpeedWindow() const { Held hold(m_lock); return m_sourceOptions.speedWindow; }
void QVX_SourceProcessor::SetNthFrameInterval(int frames)
{
    Held hold(m_lock);
    // The interval is held in syncPulseInterval and read back by GetSyncPulseInterval. Values
    // outside 0 to 10 are clamped, so 25 is stored as 10.
    m_sourceOptions.syncPulseInterval = std::clamp(frames, 0, 10);
}
int QVX_SourceProcessor::GetSyncPulseInterval() const { Held hold(m_lock); return m_sourceOptions.syncPulseInterval; }

// ---- stored camera settings ------------------------------------------------------------------------------

void QVX_SourceProcessor::SetStoredCameraSettings(const QVX_StoredCameraSettings& settings)
{
    Held hold(m_lock);
    m_storedCamera = settings;
    // The flag, not the contents, tells that settings are stored, so a structure full of defaults
    // still counts once it has been set.
    m_hasStoredCamera = true;
}
bool QVX_SourceProcessor::GetStoredCameraSettings(QVX_StoredCameraSettings& settings) const
{
    Held hold(m_lock);
    // With nothing stored the caller's structure is left as it was and false is returned, so a
    // caller may fill in its own defaults beforehand.
    if (m_hasStoredCamera)
        settings = m_storedCamera;
    return m_hasStoredCamera;
}
bool QVX_SourceProcessor::HasStoredCameraSettings() const { Held hold(m_lock); return m_hasStoredCamera; }
void QVX_SourceProcessor::ClearStoredCameraSettings()
{
    Held hold(m_lock);
    m_hasStoredCamera = false;
    m_storedCamera = QVX_StoredCameraSettings{};
}

// ---- scale calibration --------------------------------------------------------------------------------------

void QVX_SourceProcessor::ResetScaleCalibration()
{
    Held hold(m_lock);
    m_calibration = DefaultScaleCalibration(m_frame.width, m_frame.height);
}
SessionScaleCalibration QVX_SourceProcessor::GetScaleCalibration() const { Held hold(m_lock); return m_calibration; }
void QVX_SourceProcessor::SetScaleCalibration(const SessionScaleCalibration& c)
{
    Held hold(m_lock);
    // The calibration is taken over as a whole and an unknown unit or type is then set to 0.
    // SetCalibrationUnits and SetCalibrationType instead refuse such a value and keep the old one.
    m_calibration = c;
    if (m_calibration.units != 0 && m_calibration.units != 1)
        m_calibration.units = 0;
    if (m_calibration.type < 0 || m_calibration.type > 2)
        m_calibration.type = 0;
    // Runs after the corrections, so it is given the calibration that is really in force.
    scalebars::ReportBarWithoutLength(m_view, m_calibration);
}
void QVX_SourceProcessor::SetCalibrationChanged(bool changed) { Held hold(m_lock); m_calibrationChanged = changed; }
bool QVX_SourceProcessor::IsCalibrationChanged() const { Held hold(m_lock); return m_calibrationChanged; }
void QVX_SourceProcessor::SetScaleCalibrationUsed(bool on) { Held hold(m_lock); m_calibration.used = Flag(on); }
bool QVX_SourceProcessor::IsScaleCalibrationUsed() const { Held hold(m_lock); return m_calibration.used != 0; }
bool QVX_SourceProcessor::SetCalibrationUnits(int units)
{
    if (units != 0 && units != 1)
        return false;
    Held hold(m_lock);
    // The bars keep their real lengths in the new unit.
    m_calibration = CalibrationInUnits(m_calibration, units);
    // Set after the conversion, which has to be handed the calibration while it still carries its
    // old unit. Assigned first, the old unit would be lost and the lengths could not be converted.
    m_calibration.units = units;
    return true;
}
int QVX_SourceProcessor::GetCalibrationUnits() const { Held hold(m_lock); return m_calibration.units; }
// The type selects the bars behind the factors: 0 uses one bar for both axes, 1 a horizontal and a
// vertical bar, and 2 no bar at all, with a factor of 1.0. The data of the bars not in use is
// kept, so switching back restores them.
bool QVX_SourceProcessor::SetCalibrationType(int type)
{
    if (type < 0 || type > 2)
        return false;
    Held hold(m_lock);
    m_calibration.type = type;
    scalebars::ReportBarWithoutLength(m_view, m_calibration);
    return true;
}
int QVX_SourceProcessor::GetCalibrationType() const { Held hold(m_lock); return m_calibration.type; }
void QVX_SourceProcessor::SetCalibrationBarColor(int r, int g, int b)
{
    Held hold(m_lock);
    m_calibration.barColor = QVX_MakeColorRef(Byte(r), Byte(g), Byte(b));
}
COLORREF QVX_SourceProcessor::GetCalibrationBarColor() const { Held hold(m_lock); return m_calibration.barColor; }
bool QVX_SourceProcessor::SetOneBarEnds(int x1, int y1, int x2, int y2)
{
    // Ends that fail the check are refused as a group, so a bar never has some old and some new
    // coordinates.
    if (!plausible::BarEnds(x1, y1, x2, y2))
        return false;
    Held hold(m_lock);
    m_calibration.oneBarEnds = {x1, y1, x2, y2};
    scalebars::ReportBarWithoutLength(m_view, m_calibration);
    return true;
}
std::array<int, 4> QVX_SourceProcessor::GetOneBarEnds() const { Held hold(m_lock); return m_calibration.oneBarEnds; }
// The factors are worked out from length and ends on each request, so nothing needs refreshing for
// them. The scaled thresholds of the speed events are stored, however, and follow when
// UpdateScaledSpeedThresholds is called.
void QVX_SourceProcessor::SetOneBarLength(double units) { Held hold(m_lock); m_calibration.oneBarLength = units; }
double QVX_SourceProcessor::GetOneBarLength() const { Held hold(m_lock); return m_calibration.oneBarLength; }
bool QVX_SourceProcessor::SetHorizontalBarEnds(int x1, int y1, int x2, int y2)
{
    if (!plausible::BarEnds(x1, y1, x2, y2))
        return false;
    Held hold(m_lock);
    m_calibration.horizBarEnds = {x1, y1, x2, y2};
    scalebars::ReportBarWithoutLength(m_view, m_calibration);
    return true;
}
std::array<int, 4> QVX_SourceProcessor::GetHorizontalBarEnds() const { Held hold(m_lock); return m_calibration.horizBarEnds; }
void QVX_SourceProcessor::SetHorizontalBarLength(double units) { Held hold(m_lock); m_calibration.horizBarLength = units; }
double QVX_SourceProcessor::GetHorizontalBarLength() const { Held hold(m_lock); return m_calibration.horizBarLength; }
bool QVX_SourceProcessor::SetVerticalBarEnds(int x1, int y1, int x2, int y2)
{
    if (!plausible::BarEnds(x1, y1, x2, y2))
        return false;
    Held hold(m_lock);
    m_calibration.vertBarEnds = {x1, y1, x2, y2};
    scalebars::ReportBarWithoutLength(m_view, m_calibration);
    return true;
}
std::array<int, 4> QVX_SourceProcessor::GetVerticalBarEnds() const { Held hold(m_lock); return m_calibration.vertBarEnds; }
void QVX_SourceProcessor::SetVerticalBarLength(double units) { Held hold(m_lock); m_calibration.vertBarLength = units; }
double QVX_SourceProcessor::GetVerticalBarLength() const { Held hold(m_lock); return m_calibration.vertBarLength; }

// Gives the real units that one pixel stands for along x. It does not look at the "used" flag;
// callers such as ScaledDistance decide whether the factor applies.
double QVX_SourceProcessor::GetUnitsPerPixelX() const
{
    Held hold(m_lock);
    const SessionScaleCalibration& c = m_calibration;
    if (c.type == 0)
        return scalebars::UnitsPerPixel(c.oneBarLength, scalebars::OneBarPixels(c.oneBarEnds));
    if (c.type == 1)
        return scalebars::UnitsPerPixel(c.horizBarLength, scalebars::HorizontalBarPixels(c.horizBarEnds));
    // Type 2 is the case that is left: without bars one pixel counts as one unit.
    return 1.0;
}

// Differs from the x factor for type 1 alone, where the vertical bar is used. With a single bar
// both axes share the same factor.
double QVX_SourceProcessor::GetUnitsPerPixelY() const
{
    Held hold(m_lock);
    const SessionScaleCalibration& c = m_calibration;
    if (c.type == 0)
        return scalebars::UnitsPerPixel(c.oneBarLength, scalebars::OneBarPixels(c.oneBarEnds));
    if (c.type == 1)
        return scalebars::UnitsPerPixel(c.vertBarLength, scalebars::VerticalBarPixels(c.vertBarEnds));
    return 1.0;
}

double QVX_SourceProcessor::GetMeanUnitsPerPixel() const
{
    Held hold(m_lock);
    // A plain average for quantities without a direction, such as a speed threshold: factors of
    // 0.2 and 0.3 give 0.25. The lock covers both calls, so both factors come from the same
    // calibration.
    return (GetUnitsPerPixelX() + GetUnitsPerPixelY()) / 2.0;
}

// Each axis is scaled before the two are combined, because the factors may differ. With factors
// 0.5 and 0.25 a move of (30, 40) becomes (15, 10), a distance of about 18.03; with the
// calibration off it is 50 pixels.
double QVX_SourceProcessor::ScaledDistance(double dx, double dy) const
{
    Held hold(m_lock);
    if (m_calibration.used == 0)
        return std::hypot(dx, dy);
    // An axis without movement adds nothing, even under the infinite factor of a bar without
    // length.
    const double x = dx == 0.0 ? 0.0 : dx * GetUnitsPerPixelX();
    // Zero times infinity is NaN, so without the test a purely horizontal move could lose its
    // valid distance to an unusable vertical factor.
    const double y = dy == 0.0 ? 0.0 : dy * GetUnitsPerPixelY();
    return std::hypot(x, y);
}

bool QVX_SourceProcessor::SetEventScaledSpeedThreshold(int i, double threshold)
{
    // Taken before the event is looked up and kept until the write is done, so the pointer is used
    // under the same hold that found it.
    Held hold(m_lock);
    QVX_TrackEvent* e = Event(i);
    if (!e)
        return false;
    // Sets the calibrated form alone and leaves the pixel threshold as it is. The next
    // UpdateScaledSpeedThresholds works the value out again from the pixel threshold and
    // overwrites this one for a speed event.
    e->scaledThreshold = threshold;
    return true;
}
double QVX_SourceProcessor::GetEventScaledSpeedThreshold(int i) const
{
    Held hold(m_lock);
    const QVX_TrackEvent* e = Event(i);
    // A missing event gives 0.0, which an existing event may hold as well, so the result does not
    // tell the two apart.
    return e ? e->scaledThreshold : 0.0;
}
// Derives the scaled thresholds anew from the pixel ones, so it has to run after a change of the
// calibration for them to match it. Since it starts from the unscaled value each time, repeated
// calls do not multiply the factor up.
void QVX_SourceProcessor::UpdateScaledSpeedThresholds()
{
    Held hold(m_lock);
    // The threshold is kept in pixels per second; its calibrated form is in real units per
    // second (times units per pixel), which the events pane shows and edits.
    const double k = GetMeanUnitsPerPixel();
    // With a factor of 0.25 a threshold of 100 pixels per second becomes 25 units per second. With
    // the calibration off the scaled form is simply 100 again. Events that do not watch the speed
    // are passed over.
    const bool used = IsScaleCalibrationUsed();
    for (int i = 0; i < GetEventCount(); ++i)
        if (QVX_TrackEvent* e = Event(i); e && e->target == QVX_EventSpeed)
            e->scaledThreshold = used ? e->threshold * k : e->threshold;
}
