// The model side of the Scene and zone-sequence panes: the edition and lock queries the panes
// test, the pane-refresh guard, the creation of static zones, fibers and dynamic zones with
// their names, numbers and colours, the default fiber circle, the colour setters, the name
// checks and the object-choice rules of dynamic zones.
//
// UI thread. Every change of a source's arena is made under that source's processor lock
// (QVX_ProcessorLock); no message box is shown while a lock is held.
#pragma once

#include "vantor3/model/polygonclip.h"
#include "vantor3/panes/propbase/panekinds.h"
#include "vantor3/panes/propbase/panelocks.h"

#include <cstdint>
#include <functional>
#include <string>

class QVX_Arena;
class QVX_BasicZOI;
class QVX_SourceProcessor;
class QVX_TrackEvent;

// ---- edition and run state ----
// (IsOverlayEdition and the edit, workflow, playback and file locks are the frame's, panelocks.h.)
bool IsWavelengthEdition();  // three- or two-wavelength photometry
int SceneTrackingMode();     // the run-state object's mode, 0 without one
bool SceneIsArmed();
bool SceneAllActiveRecording();
// A recording holds the source's rows (IsSourceHeldByRecording, panelocks.h).
bool SceneHeldByRecording(int source);
bool SceneSourceSettingsLocked(int source);
bool SceneIsFilesConfiguration();
bool PlaybackOrAnalyzeLock();  // Files and View Sessions As Recorded or Analyze
bool JobLock();                // a session-update job is running

// The experiment list's pane-refresh guard for one command: raised on construction in the
// overlay editions (nothing elsewhere), and always lowered again at the end of the scope, also
// when the like sources were left different (then nothing was written; the guard no longer
// stays up and silently swallows later records).
class ScenePaneRefreshGuard {
public:
    explicit ScenePaneRefreshGuard(bool raise = true);
    ~ScenePaneRefreshGuard();
    ScenePaneRefreshGuard(const ScenePaneRefreshGuard&) = delete;
    ScenePaneRefreshGuard& operator=(const ScenePaneRefreshGuard&) = delete;
    // Lowers it now (before the records are written).
    void Lower();
    bool IsRaised() const { return raised_; }

private:
    bool raised_ = false;
    bool previous_ = false;
};

// ---- colours ----
// Outline and fill colours as the zones store them: pure black becomes red 1, opacity 255.
void SetZoneOutlineColor(QVX_BasicZOI& zone, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void SetZoneFillColor(QVX_BasicZOI& zone, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// ---- creation (Scene element creation) ----
// Number and position of a new fiber among the fibers of the arena (zone numbers in list order):
// the lowest free number at its place in the list.
struct FiberPlace {
    int number = 0;
    int position = 0;
};
FiberPlace PlaceNewFiber(const QVX_Arena* arena);
// Centre of the default circle of fiber 0 to 3 in a frame of width x height with canvas extent e.
QVX_PolyPoint DefaultFiberCircleCentre(int fiber, int width, int height, int extent);

// Appends a static zone to the source's arena (made when missing) and returns its index; the
// other views and panes of the source are told. -1 without a processor.
int AddStaticZone(int source, bool copyColors, const QVX_BasicZOI* templ);
// Inserts a fiber at the position of its number and returns its index (-1 without a processor).
int AddFiberZone(int source, bool copyColors, const QVX_BasicZOI* templ);
// The one fiber insertion that every command adding a fiber goes through: a new fiber with the
// lowest free number (its names "Fiber %d", "F%d" and its label), inserted at its place among
// the fibers; the events that name the fibers behind it by position follow them; the fiber gets
// its photometry chain and each open photometry graph of the source its series. `dress` gives the
// new fiber its colours, flags and shapes; it runs under the source's processor lock once the
// fiber sits at `position` in the arena. The position, -1 without a processor.
using FiberDress = std::function<void(QVX_SourceProcessor& p, QVX_Arena& arena, QVX_BasicZOI& fiber, int position)>;
int InsertFiberZone(int source, const FiberDress& dress);
// Appends a dynamic zone with its circle; returns its index (-1 without a processor).
int AddDynamicZone(int source, bool copyColors, const QVX_BasicZOI* templ);
// The first shape of fiber 0 to 3: a circle of radius 45 around one of four places near the
// frame centre (defined with the Scene window, whose pixel-count row it updates).
void AddDefaultFiberCircle(int source, int fiber);

// ---- checks ----
// True when `name` equals (exactly) the name of another zone of any behavioural source with a
// processor (`source`'s own zone `zone` excepted).
bool IsZoneNameTaken(int source, int zone, const std::string& name);
// True when `name` equals the name of another sequence of `source` or of any sequence of
// another behavioural source.
bool IsSequenceNameTaken(int source, int sequence, const std::string& name);

// ---- object choices of dynamic zones ----
// The tracking event of the source that uses zone z's object `object` (an LED in LED mode, a
// marker in the marker modes): target Zone, zone z, position of the object rather than the
// averaged centre; -1 when none.
int FindEventUsingZoneObject(const QVX_SourceProcessor& p, int zone, int object, bool markers);
