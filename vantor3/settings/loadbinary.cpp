/*
 * Loads a binary settings store into the live sources, or only checks whether it would fit them.
 * LoadBinarySettingsFile reads the bytes, verifies the header and then either runs a compatibility
 * check or hands the store to ApplyBinarySettings, which clears the scene, applies the records and
 * adapts them to the frame sizes. ReloadBinarySettings takes a shorter way to the same apply step,
 * without prompts or adaptation. The passes share one SettingsBinaryReader: it is reset before
 * each, and its checkOnly flag must be off again before records are applied.
 */
#include "vantor3/settings/loadbinary.h"


#include "vantor3/core/norvlog.h"
#include "vantor3/core/plausible.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/clearscene.h"
#include "vantor3/settings/loadedsettings.h"
#include "vantor3/settings/settingscmds.h"
#include "vantor3/formats/storerecords.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

using namespace settings;

namespace {

// A loader called without the main frame's steps is a programming fault: it is logged and the
// load refused, never run with the frame's part skipped.
bool MissingSteps(const char* load)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, __LINE__, 0);
    log.Log("A %s was refused: no main-frame steps were given", load);
    return false;
}

constexpr const char* kHeaderTexts[] = {"Kortana Application Settings", "Mireval Application Settings"};
// Inclusive: a first record of version 30 is accepted, one of version 29 is reported as damaged.
constexpr int32_t kLowestLoadableVersion = 30;

void Show(const BinarySettingsLoadOptions& o, const std::string& text)
{
    // Prompts are optional; the log below gets the text either way, so a quiet load still leaves a
    // trace.
    if (o.prompts)
        o.prompts->ShowWarning(o.appTitle, text);
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, __LINE__, 0);
    log.Log("%s", text.c_str());
}

// The first text while an overlay is being loaded, the second otherwise.
void Show2(const BinarySettingsLoadOptions& o, const char* overlay, const char* file)
{
    Show(o, o.loadingOverlay ? overlay : file);
}

void ShowMissing(const BinarySettingsLoadOptions& o)
{
    Show2(o, "Cannot apply selected overlay, since some of its files are missing",
          "Cannot apply Master overlay, since some of its files are missing");
}

void ShowDamaged(const BinarySettingsLoadOptions& o)
{
    Show2(o, "Problem loading selected overlay. Some of its files may be damaged.",
          "Problem loading Master overlay of the experiment. Some of its files may be damaged.");
}

std::string Format(const char* format, int a, int b, int c, int d)
{
    char text[512];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

void LiveSize(int source, int& w, int& h)
{
    // A slot without a processor gives 0 x 0. Both values are read under one lock so that they
    // belong together.
    w = h = 0;
    if (QVX_SourceProcessor* p = GetSourceProcessor(source)) {
        QVX_ProcessorLock lock(*p);
        w = p->GetFrameWidth();
        h = p->GetFrameHeight();
    }
}

int ModeForEdition(const CVantorEdition& edition, int mode)
{
    // Photometry systems turn a stored mode 3 into 4; other modes and other editions pass
    // unchanged. In the overlay check a stored 3 therefore matches a current mode of 4.
    return edition.IsPhotometrySystem() && mode == 3 ? 4 : mode;
}

// Reset, check-only, header: the start of every check pass.
ByteReader CheckPass(SettingsBinaryReader& reader, std::span<const uint8_t> store, int& sources, int& mode)
{
    // Each pass needs a new cursor at the start of the store. The one returned stands behind the
    // header, ready for the record checks. checkOnly stays on, so the caller has to turn it off
    // when its pass is done.
    ByteReader r(store);
    reader.Reset();
    reader.checkOnly = true;
    reader.ReadHeader(r, sources, mode);
    return r;
}

void ShowFrameSizeResult(const BinarySettingsLoadOptions& o, SettingsBinaryReader& reader, int result,
                         bool supported, int source = 0)
{
    // Result 1 means that the store holds no frame size, so there are no numbers to print. For the
    // others the stored size comes from the reader's last pass, so the reader must not be reset
    // before this call.
    if (result == 1) {
        Show2(o, "Cannot use this overlay, since it doesn't contain information about frame resolution.",
              "Cannot use this settings file, since it doesn't contain information about frame resolution.");
        return;
    }
    int w = 0, h = 0;
    LiveSize(source, w, h);
    Show(o, FrameResolutionRefusalText(o.loadingOverlay, supported, reader.StoredFrameWidth(source),
                                       reader.StoredFrameHeight(source), w, h));
}

bool IsMultiWavelength(const CVantorEdition& e) { return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry(); }

// The loaded scene is fitted to the sources' frames (rescaled, or the frame size imposed): a
// stored frame size that no camera or file of the configuration could have (16 x 16 for
// 640 x 480 files) is refused before anything is applied, with the frame-size check's message.
bool StoredFrameSizesFit(SettingsBinaryReader& reader, std::span<const uint8_t> store, const BinarySettingsLoadOptions& o)
{
    const bool cameras = o.configuration == VideoConfiguration::Cameras;
    if (!cameras && o.configuration != VideoConfiguration::Files)
        return true;
    int sources = 0, mode = 0;
    ByteReader r = CheckPass(reader, store, sources, mode);
    reader.ApplyAll(r);  // check-only: takes the frame sizes, applies nothing
    reader.checkOnly = false;
    sources = std::clamp(sources, 0, kMaxVideoSources);
    for (int i = 0; i < sources; ++i) {
        const int sw = reader.StoredFrameWidth(i), sh = reader.StoredFrameHeight(i);
        int w = 0, h = 0;
        LiveSize(i, w, h);
        // Only a known, different size that SceneFits rejects is refused. A slot without a
        // processor, a stored size of 0 and an identical size are passed over. The first misfit
        // ends the check, with that source's sizes in the message.
        if (!GetSourceProcessor(i) || sw <= 0 || sh <= 0 || (sw == w && sh == h) || plausible::SceneFits(sw, sh, w, h))
            continue;
        ShowFrameSizeResult(o, reader, 2, cameras, i);
        return false;
    }
    return true;
}

}  // namespace

std::string FrameResolutionRefusalText(bool overlay, bool cameras, int storedW, int storedH, int liveW, int liveH)
{
    if (cameras)
        return Format(overlay ? "Cannot use this overlay, since it has been created for a frame resolution "
                                "(%dx%d) not supported by currently connected camera(s) (%dx%d)."
                              : "Cannot use this settings file, since it has been created for a frame "
                                "resolution (%dx%d) not supported by currently connected camera(s) (%dx%d).",
                      storedW, storedH, liveW, liveH);
    return Format(overlay ? "Cannot use this overlay, since it has been created for a different frame "
                            "resolution (%dx%d) than currently selected experiment (%dx%d)."
                          : "Cannot use this settings file, since it has been created for a different "
                            "frame resolution (%dx%d) than currently selected experiment (%dx%d).",
                  storedW, storedH, liveW, liveH);
}

BinarySettingsLoadOptions CurrentBinaryLoadOptions(bool startup)
{
    // The sizes are a snapshot and do not follow later changes. The steps pointer is not set here,
    // and a load is refused while it is null.
    BinarySettingsLoadOptions o;
    o.edition = SourceEdition();
    o.sourceCount = GetActiveSourceCount();
    o.configuration = TheVideoConfig().configuration;
    o.startup = startup;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock lock(*p);
            o.frameWidth[i] = p->GetFrameWidth();
            o.frameHeight[i] = p->GetFrameHeight();
        }
    return o;
}

BinaryReaderOptions ReaderOptionsFor(const BinarySettingsLoadOptions& options)
{
    BinaryReaderOptions r;
    r.edition = options.edition;
    r.systemSources = kMaxVideoSources;
    r.triggerBoxOpen = options.triggerBoxOpen;
    r.cameraMaxFrameRate = options.cameraMaxFrameRate;
    r.target = options.target;
    return r;
}

bool CheckOverlayCompatibility(SettingsBinaryReader& reader, std::span<const uint8_t> store,
                               const BinarySettingsLoadOptions& o)
{
    // The checks run in the order mode, monochrome cameras, tracker settings, frame sizes, frame
    // rate; the first failure shows its message and ends the run. A pass that reads further
    // records starts over with CheckPass. checkOnly is off again on every return path, so the
    // reader can go on to a real load.
    int sources = 0, mode = 0;
    CheckPass(reader, store, sources, mode);
    reader.checkOnly = false;
    if (ModeForEdition(o.edition, mode) != o.currentTrackingMode) {
        Show2(o, "Cannot use this overlay, since tracking mode defined there is different from the one in the "
                 "currently selected experiment.",
              "Cannot use this settings file, since tracking mode defined in this file is different from the one in "
              "the currently selected experiment.");
        return false;
    }

    ByteReader second = CheckPass(reader, store, sources, mode);
    // One monochrome camera is enough to refuse the stored modes 2, 3 and 4. This mode is the
    // header's value, without the edition's conversion.
    if (o.monochromeFireflyCount > 0 && mode >= 2 && mode <= 4) {
        reader.checkOnly = false;
        Show2(o, "Cannot use this overlay, since it is created for tracking mode incompatible with monochrome camera.",
              "Cannot use this settings file, since it is created for tracking mode incompatible with monochrome "
              "camera.");
        return false;
    }
    const int tracker = reader.CheckTrackerSettings(second, mode);
    reader.checkOnly = false;
    if (tracker == 1) {
        Show2(o, "Cannot use this overlay, since its tracking settings are different from the ones in the currently "
                 "selected experiment.",
              "Cannot use this settings file, since its tracking settings are different from the ones in the "
              "currently selected experiment.");
        return false;
    }
    if (tracker == 2) {
        Show2(o, "Cannot use this overlay. The tracking mode is the same as in the currently selected experiment, but "
                 "some tracking settings are missing in this overlay.",
              "Cannot use this settings file. The tracking mode is the same as in the currently selected experiment, "
              "but some tracking settings are missing in this settings file.");
        return false;
    }
    if (tracker == 3) {
        Show2(o, "Cannot use this overlay. Motion measure wasn't recorded in the currently selected experiment, but it "
                 "is selected for recording in this overlay.",
              "Cannot use this settings file. Motion measure wasn't recorded in the currently selected experiment, "
              "but it is selected for recording in this settings file.");
        return false;
    }

    ByteReader third = CheckPass(reader, store, sources, mode);
    int sizes = 0;
    // Multi-wavelength editions have size checks of their own, chosen by experimentIsPhotometryV2.
    // In each case 0 means accepted.
    if (IsMultiWavelength(o.edition))
        sizes = o.experimentIsPhotometryV2 ? reader.CheckPhotometryFrameSizes(third)
                                           : reader.CheckFirstSourceIs640x480(third);
    else
        sizes = reader.CheckFrameSizes(third);
    reader.checkOnly = false;
    if (sizes != 0) {
        ShowFrameSizeResult(o, reader, sizes, false);
        return false;
    }

    ByteReader fourth(store);
    const int rate = SettingsBinaryReader::ReadStoredFrameRate(fourth);
    // Without a source 0 the live rate stays 0, so a store with any other rate is refused.
    int live = 0;
    if (QVX_SourceProcessor* p = GetSourceProcessor(0))
        live = p->GetFrameRate();
    if (rate != live) {
        Show2(o, "Cannot use this overlay, since it has been created for a different framerate than currently "
                 "selected experiment.",
              "Cannot use this settings file, since it has been created for a different framerate than currently "
              "selected experiment.");
        return false;
    }
    return true;
}

bool CheckSettingsFileCompatibility(SettingsBinaryReader& reader, std::span<const uint8_t> store,
                                    const BinarySettingsLoadOptions& o)
{
    // Outside the multi-wavelength editions only a camera configuration is checked; the others
    // pass without the store being read.
    if (!IsMultiWavelength(o.edition) && o.configuration != VideoConfiguration::Cameras)
        return true;
    int sources = 0, mode = 0;
    ByteReader r = CheckPass(reader, store, sources, mode);
    const int sizes = IsMultiWavelength(o.edition) ? reader.CheckPhotometryFrameSizes(r) : reader.CheckFrameSizes(r);
    reader.checkOnly = false;
    if (sizes == 0)
        return true;
    ShowFrameSizeResult(o, reader, sizes, true);
    return false;
}

void ApplyBinarySettings(SettingsBinaryReader& reader, ByteReader& store, int sourceCount, int trackingMode,
                         const BinarySettingsLoadOptions& o, BinarySettingsLoadResult* result)
{
    // Tested before any source is marked as loading: a return after that point would leave the
    // sources marked.
    if (!o.steps) {
        MissingSteps("settings store load");
        return;
    }
    // The store's cursor must already be behind the header, with checkOnly off. Two counts are at
    // work: the tracking mode goes to the o.sourceCount live sources, while the clearing, the
    // loading marks and the adaptation cover the store's sourceCount. With 3 live sources and a
    // store of 1, all three take the mode but only source 0 is cleared.
    sourceCount = std::clamp(sourceCount, 0, kMaxVideoSources);
    for (int i = 0; i < o.sourceCount && i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock lock(*p);
            p->SetTrackingMode(trackingMode);
        }
    for (int i = 0; i < sourceCount; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock lock(*p);
            SetSourceLoading(i, true);
        }
    // The old scene has to go before the records arrive, or its elements would mix with the loaded
    // ones. The calibration engine is left alone, as resetCalibration keeps its default of false.
    ClearScene(sourceCount);
    // The analysis elements follow the cleared scene: one global element is left.
    if (o.edition.IsPhotometrySystem() || o.edition.HasEditionFlagIOnly())
        GlobalAnalElemList().Rebuild(0, 0);

    // The store-wide records reach the sources the store counts: those cleared and blocked above.
    if (StoreRecordTarget* target = reader.Options().target)
        target->SetStoreSourceCount(sourceCount);
    reader.ApplyAll(store);
    // Has to follow ApplyAll, so that the zones the store brought are the ones activated.
    if (o.edition.HasEditionFlagB()) {
        ActivateLedsOfDynamicZones();
        ActivateMarkersOfDynamicZones();
    }
    // The events of every source follow the zone counts the store left.
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_Source* s = GetSource(i))
            s->ResizeEventZoneStates();

    // Frame-size adaptation against the main frame's current sizes.
    bool adapted = false;
    for (int i = 0; i < sourceCount; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p)
            continue;
        // The stored size is compared with the one in the options, not with the processor's
        // present size. For video files a difference rescales the scene, or with loadingSettings
        // makes the source take the stored size. A stored width or height of 0 neither rescales
        // nor imposes anything.
        const int sw = reader.StoredFrameWidth(i), sh = reader.StoredFrameHeight(i);
        const int cw = o.frameWidth[i], ch = o.frameHeight[i];
        const bool differs = sw != cw || sh != ch;
        if (o.configuration == VideoConfiguration::Files) {
            if (!o.loadingSettings && differs && sw > 0 && sh > 0) {
                QVX_ProcessorLock lock(*p);
                // The present size goes first and the stored size second: a 640 x 480 store on a
                // 1280 x 960 video calls RescaleScene(1280, 960, 640, 480).
                p->RescaleScene(p->GetFrameWidth(), p->GetFrameHeight(), sw, sh);
                adapted = true;
            } else if (o.loadingSettings && !differs) {
                o.steps->ApplyVideoFileGeometry(i);
            } else if (o.loadingSettings && sw > 0 && sh > 0) {
                // An experiment's settings: the source takes the stored size.
                o.steps->ImposeSourceFrameSize(i, sw, sh);
                // The lock is taken only after the frame's step has returned; the arena's bounding
                // rectangle then follows the new size.
                QVX_ProcessorLock lock(*p);
                if (QVX_Arena* a = p->GetArena())
                    a->UpdateBoundingRect(p->GetFrameWidth(), p->GetFrameHeight());
            }
        } else if (o.configuration == VideoConfiguration::Cameras && differs && sw > 0 && sh > 0) {
            o.steps->ImposeFrameSize(sw, sh);
        }
    }
    // The sizes after the adaptation: a size imposed above is the one the sources now have.
    if (o.configuration == VideoConfiguration::Files)
        for (int i = 0; i < o.sourceCount && i < kMaxVideoSources; ++i)
            if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
                QVX_ProcessorLock lock(*p);
                p->SetReferenceFrameWidth(p->GetFrameWidth());
                p->SetReferenceFrameHeight(p->GetFrameHeight());
            }
    int firstWidth = o.frameWidth[0], firstHeight = o.frameHeight[0];
    // The size of source 0 goes to g_pTavima below, whichever source the loop is at. The options'
    // size is only the fallback for a missing source 0.
    if (QVX_SourceProcessor* first = GetSourceProcessor(0)) {
        QVX_ProcessorLock lock(*first);
        firstWidth = first->GetFrameWidth();
        firstHeight = first->GetFrameHeight();
    }
    for (int i = 0; i < sourceCount; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p)
            continue;
        o.steps->RefreshSourceViews(i);
        if (g_pTavima) {
            g_pTavima->SetFrameWidth(firstWidth);
            g_pTavima->SetFrameHeight(firstHeight);
        }
        QVX_ProcessorLock lock(*p);
        // One fiber per zone; fibers the store's constants were read into are kept.
        if (IsPhotometrySource(i)) {
            // A missing arena counts as no zones. With 4 zones and 4 fibers the loaded fibers
            // stay; with 4 zones and no fibers InitPhotometryFunction runs. The mask pixels are
            // counted after that, on the fibers that remain.
            if (p->GetFiberCount() != (p->GetArena() ? p->GetArena()->GetZoneCount() : 0))
                p->InitPhotometryFunction();
            p->CountFiberMaskPixels();
            p->RefreshPhotometryArena();
        }
        // The tracked objects take the loaded tracking region.
        p->ApplyTrackingRegion();
        p->ResetAllEventStates(false);
    }

    // adapted is set only by rescaling, so a size imposed on a source or camera brings no message.
    if (adapted && IsAnyFileSourceOpen()) {
        if (o.prompts)
            o.prompts->ShowWarning(o.appTitle, "C112 Loaded settings were created for a different resolution. Arena, "
                                               "zones and calibration (if present) are properly resized.");
        NorvLog& log = TheNorvLog();
        log.SetLocation(__FILE__, __LINE__, 0);
        log.LogCode("C112", "Loaded settings were created for a different resolution. Arena, zones and calibration "
                            "(if present) are properly resized");
    }
    if (reader.Damaged()) {
        // What was read before the damage stays applied; the user learns that the rest is missing.
        NorvLog& log = TheNorvLog();
        log.SetLocation(__FILE__, __LINE__, 0);
        log.Log("Settings store damaged: %s", reader.Problem().c_str());
        ShowDamaged(o);
    }

    ResetGlobalCombStates(true);
    if (GetFirstSourceEventCount() > 0 && !o.triggerBoxOpen) {
        NorvLog& log = TheNorvLog();
        log.SetLocation(__FILE__, __LINE__, 0);
        log.LogCode("C178", "Output lines for the loaded tracking events ignored since no digital output device found");
    }

    // The marks are lifted last, after the views, fibers, tracking region and event states have
    // been brought up to date. The range is the one marked above, so no source stays marked.
    for (int i = 0; i < sourceCount; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock lock(*p);
            SetSourceLoading(i, false);
        }
    if (result) {
        result->adapted = adapted;
        result->damaged = reader.Damaged();
    }
}

bool IsSettingsStoreFile(const std::string& path)
{
    std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char head[kStoreHeaderSize] = {};
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // A file shorter than the header field cannot be a store. Only the header text is tested here,
    // so a file that passes can still be refused on loading, for instance for its version.
    if (n != sizeof head)
        return false;
    for (const char* text : kHeaderTexts)
        if (std::strncmp(head, text, kStoreHeaderSize) == 0)
            return true;
    return false;
}

bool LoadBinarySettingsFile(SettingsBinaryReader& reader, const std::string& path,
                            const BinarySettingsLoadOptions& o, std::string& currentFile,
                            BinarySettingsLoadResult* result)
{
    if (!o.steps)
        return MissingSteps("settings store load");
    std::optional<std::vector<uint8_t>> bytes;
    if (!path.empty())
        bytes = ReadStoreFile(path);
    // A file that cannot be read is always reported. Only a named settings file also falls back:
    // the current file name is cleared and the factory defaults are loaded, yet the call still
    // returns false. An overlay or an empty path leaves the scene alone.
    if (!bytes) {
        ShowMissing(o);
        if (!path.empty() && !o.loadingOverlay) {
            currentFile.clear();
            o.steps->LoadFactoryDefaults();
        }
        return false;
    }
    const std::vector<uint8_t>& store = *bytes;
    // The header text, the first record's type and its version.
    bool headerOk = false;
    // Keeps strncmp within the bytes read; a shorter store is treated as one with a bad header.
    if (store.size() >= kStoreHeaderSize) {
        for (const char* text : kHeaderTexts)
            headerOk = headerOk || std::strncmp(reinterpret_cast<const char*>(store.data()), text, kStoreHeaderSize) == 0;
    }
    if (headerOk) {
        ByteReader r(store);
        r.Skip(kStoreHeaderSize + 4);
        const uint16_t type = r.U16();
        Store10000 head;
        // The order counts: the record is read only when its type is 10000, and its version is
        // looked at only when that read succeeded. Nothing live has been touched yet, so a bad
        // header costs no more than the message.
        headerOk = !r.Failed() && type == 10000 && head.Read(r) && head.version >= kLowestLoadableVersion;
    }
    if (!headerOk) {
        ShowDamaged(o);
        return false;
    }
    // The store becomes the current settings file only when it was loaded or passed the check
    // asked for: a refused store leaves the previous one current.
    reader.SetOptions(ReaderOptionsFor(o));
    // Either check ends the call: true then means that the store is compatible, not that it was
    // applied, and result is not written. A settings test takes precedence. The overlay check
    // needs recorded sessions and an overlay being loaded or applied, with neither loadingSettings
    // nor upgradingExperiment set.
    if (o.settingsTest || (o.experimentHasRecordedSessions && !o.loadingSettings && !o.upgradingExperiment &&
                           (o.applyingOverlay || o.loadingOverlay))) {
        const bool passed = o.settingsTest ? CheckSettingsFileCompatibility(reader, store, o)
                                           : CheckOverlayCompatibility(reader, store, o);
        // A store only tested (the new-experiment picker's) loaded nothing: the current
        // settings file stays the one the live scene came from, so no overlay save writes the
        // live scene into the tested store of another experiment.
        if (passed && !o.settingsTest)
            currentFile = path;
        return passed;
    }

    if (!StoredFrameSizesFit(reader, store, o))
        return false;
    ByteReader r(store);
    // The size check above may have run the reader through the whole store, so loading starts over
    // with a reset reader and a new cursor.
    reader.Reset();
    int sourceCount = 0;
    int mode = o.currentTrackingMode;  // kept when the store names no source
    reader.ReadHeader(r, sourceCount, mode);
    // The edition, not the store, sets these switches, and they must be in place before ApplyAll
    // runs. Without trackingSettings the stored mode is replaced by 0; with it a photometry system
    // loads a stored 3 as 4.
    reader.trackingSettings = o.edition.HasEditionFlagB();
    reader.behaviorSettings = o.edition.HasBehaviorFeatures();
    reader.threeDSettings = o.edition.Has3DFeatures();
    reader.behaviorDefinitions = o.edition.HasEditionFlagH();
    reader.photometrySystem = o.edition.IsPhotometrySystem();
    reader.multiWavelength = IsMultiWavelength(o.edition);
    if (!reader.trackingSettings)
        mode = 0;
    else
        mode = ModeForEdition(o.edition, mode);
    o.steps->SetTrackingMode(mode);

    BinarySettingsLoadResult local;
    // The timer is started again below. No return lies between, and one added there would have to
    // start it too.
    o.steps->StopMediaTimer();
    ApplyBinarySettings(reader, r, sourceCount, mode, o, &local);
    // A store found damaged while its records were applied still becomes the current file, and the
    // call returns true; the damaged field of the result tells the caller the difference.
    currentFile = path;
    local.applied = true;
    local.sourceCount = sourceCount;
    local.trackingMode = mode;

    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, __LINE__, 0);
    if (o.startup)
        log.LogCode("C113", "Startup settings loaded from \"%s\"", path.c_str());
    else
        log.LogCode("C114", "Settings loaded from \"%s\"", path.c_str());
    if (o.sortIndex)
        reader.GetIndex().Sort();
    // The background images named after the store, with the tracking settings.
    if (reader.trackingSettings && !path.empty())
        LoadBackgroundImages(o.backgroundImages, path, sourceCount, true);
    o.steps->StartMediaTimer();
    o.steps->ShowSettingsFile(path);
    o.steps->RefreshPanesAfterLoad();
    if (result)
        *result = local;
    return true;
}

void ReloadBinarySettings(SettingsBinaryReader& reader, const std::string& path,
                          const BinarySettingsLoadOptions& o, std::string& currentFile)
{
    if (!o.steps) {
        MissingSteps("settings store load");
        return;
    }
    // The path becomes current before the file is read, and the header and compatibility tests of
    // LoadBinarySettingsFile are not run. If the file or its header cannot be read, the call ends
    // with the scene untouched.
    currentFile = path;
    std::optional<std::vector<uint8_t>> bytes = ReadStoreFile(path);
    if (!bytes)
        return;
    reader.SetOptions(ReaderOptionsFor(o));
    reader.Reset();
    ByteReader r(*bytes);
    int sourceCount = 0;
    int mode = o.currentTrackingMode;
    if (!reader.ReadHeader(r, sourceCount, mode))
        return;
    // Set without asking the edition; the stored mode is likewise used unconverted.
    reader.trackingSettings = true;
    reader.behaviorSettings = true;
    o.steps->SetTrackingMode(mode);
    // Works on a copy, so the caller's options keep their prompts and configuration. Without
    // prompts a damaged store is only logged.
    BinarySettingsLoadOptions quiet = o;
    quiet.prompts = nullptr;
    quiet.configuration = VideoConfiguration::None;  // no frame-size adaptation
    ApplyBinarySettings(reader, r, sourceCount, mode, quiet);
}
