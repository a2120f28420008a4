/*
 * Holds the program-wide table of video sources and answers questions about them by view number.
 * Slots are filled and emptied under a table lock, and objects taken out are destroyed after that
 * lock is released. The view-role functions map the edition to fixed view numbers for each
 * wavelength, and the queries combine those roles with the video configuration and the processors'
 * state. Lookups accept an out-of-range number and answer null, and searches answer -1 when
 * nothing fits, so their results can be chained.
 */
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/currentedition.h"
#include "vantor3/processing/ledtracker.h"
#include "vantor3/processing/markertracker.h"

#include "vantor3/core/vantorapp.h"
#include "vantor3/model/eventlists.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <shared_mutex>

namespace {

// A function-local static is built on first use, so code running during static initialisation can
// already reach the table.
std::array<std::unique_ptr<QVX_Source>, kMaxVideoSources>& Table()
{
    static std::array<std::unique_ptr<QVX_Source>, kMaxVideoSources> table;
    return table;
}

// Starts as the built-in edition. SetSourceEdition assigns into this same object, so references
// handed out by SourceEdition stay valid and show the new edition.
CVantorEdition& EditionValue()
{
    static CVantorEdition edition = CVantorEdition::BuiltIn();
    return edition;
}

// Taken to change a slot, and by the result thread to read one (GetResultNoticeWindow).
std::shared_mutex& TableLock()
{
    static std::shared_mutex lock;
    return lock;
}

std::atomic<int> g_resultSource{-1};

// Checked before an index is cast to size_t, where -1 would become a huge number.
bool InRange(int i)
{
    return i >= 0 && i < kMaxVideoSources;
}

// The single events and combinations of every source, for the name and output-line checks of
// the global event lists.
class SourceEventDirectory : public QVX_EventDirectory {
public:
    // The full table size is reported, not the number of sources in use; an empty slot simply
    // reports zero events and zero combinations.
    int GetSourceCount() const override { return kMaxVideoSources; }
    int GetEventCount(int source) const override
    {
        const QVX_SourceProcessor* p = GetSourceProcessor(source);
        return p != nullptr ? p->PeekEventCount() : 0;
    }
    const QVX_TrackEventBasic* GetEvent(int source, int index) const override
    {
        const QVX_SourceProcessor* p = GetSourceProcessor(source);
        return p != nullptr ? p->PeekEvent(index) : nullptr;
    }
    int GetCombinationCount(int source) const override
    {
        const QVX_SourceProcessor* p = GetSourceProcessor(source);
        return p != nullptr ? p->PeekCombinationCount() : 0;
    }
    const QVX_TrackEventBasic* GetCombination(int source, int index) const override
    {
        const QVX_SourceProcessor* p = GetSourceProcessor(source);
        return p != nullptr ? p->PeekCombination(index) : nullptr;
    }
};

// The directory is static because the event lists are given its address; call_once keeps the
// installation to a single time however many sources are made.
void InstallDirectoryOnce()
{
    static SourceEventDirectory directory;
    static std::once_flag once;
    std::call_once(once, [] { GlobalEventLists().SetEventDirectory(&directory); });
}

} // namespace

// ---- the table ---------------------------------------------------------------------------------

QVX_Source* GetSource(int i)
{
    // The table keeps ownership: the pointer is dead once the slot is destroyed or created again.
    return InRange(i) ? Table()[static_cast<std::size_t>(i)].get() : nullptr;
}

QVX_SourceProcessor* GetSourceProcessor(int i)
{
    QVX_Source* s = GetSource(i);
    return s != nullptr ? s->GetProcessor() : nullptr;
}

QVX_Source* CreateSource(int i)
{
    if (!InRange(i))
        return nullptr;
    InstallDirectoryOnce();
    auto& slot = Table()[static_cast<std::size_t>(i)];
    // Must run before the lock below is taken, since DestroySource takes the same non-recursive
    // mutex. It also closes the old source's event handle before the new source creates an event
    // of the same name.
    DestroySource(i);
    auto made = std::make_unique<QVX_Source>(i);
    QVX_Source* source = made.get();
    std::unique_lock lock(TableLock());
    slot = std::move(made);
    return source;
}

void DestroySource(int i)
{
    if (!InRange(i))
        return;
    std::unique_ptr<QVX_Source> old;
    {
        std::unique_lock lock(TableLock());
        // Moving out leaves the slot null, so the next reader that takes the lock finds it empty.
        old = std::move(Table()[static_cast<std::size_t>(i)]);
    }
    // Destroyed outside the lock: the source's own teardown may wait for threads that read it.
}

// The slot belongs to a QVX_Source, yet the table's lock guards it too, because
// GetResultNoticeWindow goes through the table to the processor under that one lock. After the
// swap `made` holds the former processor, or null on a first call, and the caller destroys it.
std::unique_ptr<QVX_SourceProcessor> InstallUnderTableLock(std::unique_ptr<QVX_SourceProcessor>& slot,
                                                           std::unique_ptr<QVX_SourceProcessor> made)
{
    std::unique_lock lock(TableLock());
    std::swap(slot, made);
    return made;
}

HWND GetResultNoticeWindow(int i)
{
    if (!InRange(i))
        return nullptr;
    // Held until the return, so the processor cannot be replaced or freed between the lookup and
    // the calls on it. Readers share the lock and do not block one another.
    std::shared_lock lock(TableLock());
    const QVX_Source* s = Table()[static_cast<std::size_t>(i)].get();
    const QVX_SourceProcessor* p = s != nullptr ? s->GetProcessor() : nullptr;
    return p != nullptr && p->IsEventStatViewOpen() ? p->GetNotifyWindow() : nullptr;
}

void DestroyAllSources()
{
    for (int i = kMaxVideoSources - 1; i >= 0; --i)
        DestroySource(i);
}

const CVantorEdition& SourceEdition()
{
    return EditionValue();
}

void SetSourceEdition(const CVantorEdition& edition)
{
    EditionValue() = edition;
}

// The application's edition comes first; the source edition serves when there is no application
// object. The view-role functions below read SourceEdition directly.
const CVantorEdition& CurrentEdition()
{
    if (CVantorApp* app = GetVantorApp())
        return app->GetEdition();
    return SourceEdition();
}

// ---- loading flags --------------------------------------------------------------------------------

std::array<std::atomic<std::uint8_t>, kMaxVideoSources>& SourceLoadingFlags()
{
    static std::array<std::atomic<std::uint8_t>, kMaxVideoSources> flags{};
    return flags;
}

// A number outside the table counts as not loading, and SetSourceLoading ignores it.
bool IsSourceLoading(int i)
{
    return InRange(i) && SourceLoadingFlags()[static_cast<std::size_t>(i)].load() != 0;
}

void SetSourceLoading(int i, bool loading)
{
    if (InRange(i))
        SourceLoadingFlags()[static_cast<std::size_t>(i)].store(loading ? 1 : 0);
}

QVX_EventGlobal& GlobalEventSettings()
{
    return GlobalEventLists().eventOptions;
}

// An out-of-range number is stored as -1, so GetResultSource yields either a valid view number or
// -1.
void SetResultSource(int i)
{
    g_resultSource = InRange(i) ? i : -1;
}

int GetResultSource()
{
    return g_resultSource.load();
}

// ---- view roles -------------------------------------------------------------------------------------

int View465Index()
{
    const CVantorEdition& e = SourceEdition();
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry() ? 1 : -1;
}

int View410Index()
{
    // The 410 nm view is the split-channel view after the Grasshopper3 views: 3 beside the
    // 465 and 560 nm cameras, 2 beside the single 465 nm camera.
    const CVantorEdition& e = SourceEdition();
    if (e.IsThreeWavelengthPhotometry())
        return 3;
    return e.IsTwoWavelengthPhotometry() ? 2 : -1;
}

int View560Index()
{
    return SourceEdition().IsThreeWavelengthPhotometry() ? 2 : -1;
}

// With three wavelengths, views 1, 2 and 3 give 465, 560 and 410, and view 0 gives 0.
int PhotometryViewWavelength(int view)
{
    // Needed because the role functions return -1 for a view the edition lacks: without this test,
    // view -1 would match such a role and be given a wavelength.
    if (view < 0)
        return 0;
    if (view == View465Index())
        return 465;
    if (view == View410Index())
        return 410;
    if (view == View560Index())
        return 560;
    return 0;
}

// ---- queries ------------------------------------------------------------------------------------------

namespace {

bool IsMultiWavelengthEdition()
{
    const CVantorEdition& e = SourceEdition();
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry();
}

// Without a processor the result is 0, which matches neither view type, so an empty slot is
// neither behaviour nor photometry.
int ViewTypeOf(int i)
{
    const QVX_SourceProcessor* p = GetSourceProcessor(i);
    return p != nullptr ? p->GetViewType() : 0;
}

} // namespace

int GetFirstActiveSource()
{
    // The configuration is copied once, so the whole search works on one state.
    const VideoConfigState config = TheVideoConfig();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (config.IsSourceActive(i))
            return i;
    }
    return -1;
}

// Goes by the file flag alone; GetLastFileSource also requires that the source object exists.
int GetFirstFileSource()
{
    const VideoConfigState config = TheVideoConfig();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        if (config.fileOn[static_cast<std::size_t>(i)])
            return i;
    }
    return -1;
}

int GetFirstCameraSource()
{
    const VideoConfigState config = TheVideoConfig();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (config.cameraOn[static_cast<std::size_t>(i)])
            return i;
    return -1;
}

namespace {

std::atomic<int> g_firstCameraCoordinates{0};

} // namespace

// Counts two values, x and y, per tracked point of the first camera source: three active LEDs give
// 6. Each count made with cameras is stored, and that stored number is the answer while the
// configuration is not one of cameras.
int GetFirstCameraCoordinateCount()
{
    if (!TheVideoConfig().IsCameras())
        return g_firstCameraCoordinates.load();
    int count = 0;
    // With no camera switched on the index is -1, the processor null, and a count of 0 is stored.
    if (QVX_SourceProcessor* p = GetSourceProcessor(GetFirstCameraSource())) {
        QVX_ProcessorLock lock(*p);
        switch (p->GetTrackingMode()) {
        case 1: count = 2; break;
        case 2:
            for (int i = 0; i < QVX_TrackingFunctionLED::kLedCount; ++i)
                count += p->IsLedActive(i) ? 2 : 0;
            break;
        case 3:
        case 4:
            for (int i = 0; i < QVX_TrackingFunctionMarkers::kMarkerCount; ++i)
                count += p->IsMarkerActive(i) ? 2 : 0;
            break;
        default: break;
        }
    }
    g_firstCameraCoordinates = count;
    return count;
}

// Returns the last count made without looking at the configuration or taking a processor lock; 0
// until the first count.
int GetStoredCoordinateCount() { return g_firstCameraCoordinates.load(); }

int GetLastCameraSource()
{
    const VideoConfigState config = TheVideoConfig();
    for (int i = kMaxVideoSources - 1; i >= 0; --i)
        if (config.cameraOn[static_cast<std::size_t>(i)])
            return i;
    return -1;
}

int GetLastFileSource()
{
    const VideoConfigState config = TheVideoConfig();
    for (int i = kMaxVideoSources - 1; i >= 0; --i)
        if (config.fileOn[static_cast<std::size_t>(i)] && GetSource(i) != nullptr)
            return i;
    return -1;
}

namespace {

// View i has its file flag set and its processor's video file open.
bool IsOpenFileView(const VideoConfigState& config, int i)
{
    // Accepts any index, but the flag array below does not, so callers keep i within the table.
    const QVX_SourceProcessor* p = GetSourceProcessor(i);
    return config.fileOn[static_cast<std::size_t>(i)] && p != nullptr && p->IsVideoFileOpen();
}

} // namespace

// Looks at views 0 to count - 1, cut to the table size; a count of zero or less gives -1.
int GetFirstOpenFileSourceInRange(int count)
{
    const VideoConfigState config = TheVideoConfig();
    for (int i = 0; i < std::min(count, kMaxVideoSources); ++i)
        if (IsOpenFileView(config, i))
            return i;
    return -1;
}

int GetFirstOpenFileSource() { return GetFirstOpenFileSourceInRange(kMaxVideoSources); }

int GetLastOpenFileSource()
{
    const VideoConfigState config = TheVideoConfig();
    for (int i = kMaxVideoSources - 1; i >= 0; --i)
        if (IsOpenFileView(config, i))
            return i;
    return -1;
}

// Sources without events are passed over and the counts are not added up: active sources with 0, 3
// and 5 events give 3.
int GetFirstSourceEventCount()
{
    const VideoConfigState config = TheVideoConfig();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        const QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (config.IsSourceActive(i) && p != nullptr && p->GetEventCount() > 0)
            return p->GetEventCount();
    }
    return 0;
}

bool IsAnyFileSourceOpen()
{
    const VideoConfigState config = TheVideoConfig();
    // The configuration must be one of files as well; the open-file searches above do not ask for
    // that.
    if (!config.IsFiles())
        return false;
    for (int i = 0; i < kMaxVideoSources; ++i) {
        const QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (config.fileOn[static_cast<std::size_t>(i)] && p != nullptr && p->IsVideoFileOpen())
            return true;
    }
    return false;
}

bool HasAnySingleEvent()
{
    // Equivalent to asking every active source, because the count is 0 only when none of them has
    // an event.
    return GetFirstSourceEventCount() > 0;
}

bool IsBehavioralSource(int i)
{
    return ViewTypeOf(i) == kViewTypeBehaviour;
}

// Both conditions are needed: a processor set to the photometry view type does not count in an
// edition without several wavelengths.
bool IsPhotometrySource(int i)
{
    return IsMultiWavelengthEdition() && ViewTypeOf(i) == kViewTypePhotometry;
}

bool IsPhotometryFiberSource(int i)
{
    return IsPhotometrySource(i);
}

// In other editions the answer is true for any number, even an empty slot; IsBehavioralSource
// requires a processor of that view type in every edition.
bool IsBehaviorTrackingSource(int i)
{
    if (!IsMultiWavelengthEdition())
        return true;
    return ViewTypeOf(i) == kViewTypeBehaviour;
}

bool IsSourceLoaded(int i)
{
    return TheVideoConfig().IsSourceActive(i);
}

// Examines the views numbered below the active count, so it relies on active sources filling the
// table from view 0 without gaps. Three active views of types behaviour, photometry, photometry
// give 2.
int CountPhotometryViews()
{
    if (!IsMultiWavelengthEdition())
        return 0;
    const int count = TheVideoConfig().GetActiveSourceCount();
    int n = 0;
    for (int i = 0; i < count && i < kMaxVideoSources; ++i)
        n += ViewTypeOf(i) == kViewTypePhotometry ? 1 : 0;
    return n;
}

// Numbers shown to the user start at 1, so view 0 is "Source 1". A view without a wavelength role,
// such as view 4 with three wavelengths, also gets the numbered form.
std::string GetSourceDisplayName(int i)
{
    if (IsMultiWavelengthEdition()) {
        if (i == 0)
            return "Behavioral Source";
        switch (PhotometryViewWavelength(i)) {
        case 465:
            return "465nm Source";
        case 410:
            return "410nm Source";
        case 560:
            return "560nm Source";
        default:
            break;
        }
    }
    char text[32];
    std::snprintf(text, sizeof text, "Source %d", i + 1);
    return text;
}
