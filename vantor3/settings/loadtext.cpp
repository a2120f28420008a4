#include "vantor3/settings/loadtext.h"

#include "vantor3/settings/loadbinary.h"
#include "vantor3/settings/settingscmds.h"

#include "vantor3/core/linereaders.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/plausible.h"
#include "vantor3/core/tessivlog.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/clearscene.h"
#include "vantor3/settings/loadedsettings.h"


#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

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

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr Open(const std::string& path) { return FilePtr(path.empty() ? nullptr : std::fopen(path.c_str(), "rb")); }

void Show(const TextSettingsLoadOptions& o, const std::string& text)
{
    if (o.prompts)
        o.prompts->ShowWarning(o.appTitle, text);
}

// "Cannot use this overlay, ..." or "Cannot use this settings file, ...".
void ShowRefusal(const TextSettingsLoadOptions& o, const char* overlayText, const char* fileText)
{
    Show(o, o.loadingOverlay ? overlayText : fileText);
}

// A coded log line, repeated in the capture log when there is one.
void LogCoded(TessivLog* capture, const char* code, const char* format, ...) __attribute__((format(printf, 3, 4)));
void LogCoded(TessivLog* capture, const char* code, const char* format, ...)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, __LINE__, 0);
    va_list args;
    va_start(args, format);
    log.LogCodeV(code, format, args);
    va_end(args);
    if (capture) {
        va_start(args, format);
        capture->PrintfV(code, format, args);
        va_end(args);
    }
}

void LogPath(const char* code, const char* format, const std::string& path, TessivLog* capture = nullptr)
    __attribute__((format(printf, 2, 0)));
void LogPath(const char* code, const char* format, const std::string& path, TessivLog* capture)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, __LINE__, 0);
    log.LogCode(code, format, path.c_str());
    if (capture)
        capture->Printf(code, format, path.c_str());
}

bool IsAcceptedHeader(const char* line)
{
    char w1[50] = {}, w2[50] = {}, w3[50] = {};
    char c1 = 0, c2 = 0;
    if (std::sscanf(line, "%49s%c%49s%c%49s", w1, &c1, w2, &c2, w3) != 5)
        return false;
    const std::string a = w1, b = w2, c = w3;
    return (a == "//Taviscan" && b == "Vantor" && c == "Settings") ||
           (a == "//Kortana" && b == "Application" && c == "Settings");
}

// 0 accepted, 1 bad header line, 2 bad version.
int CheckHeader(std::FILE* f)
{
    char line[50] = {};
    if (!std::fgets(line, sizeof line, f) || !IsAcceptedHeader(line))
        return 1;
    if (!std::strchr(line, '\n')) {  // the rest of a long first line
        int ch;
        while ((ch = std::fgetc(f)) != EOF && ch != '\n') {
        }
    }
    const int key = ReadTypeTagLine(f);
    const int version = ReadIntLine(f);
    return (key == 1000 && version > 29) ? 0 : 2;
}

// The scene is fitted to the sources' frames after the blocks (rescaled in the Files
// configuration, the cameras switched in the Cameras one): a file's frame size that no camera
// or file of the configuration could have (16 x 16 for 640 x 480 files) is refused before
// anything is applied, with the frame-size check's message.
bool FrameSizeFits(const SettingsTextReader& reader, const TextSettingsLoadOptions& o, int sourceCount)
{
    if (reader.FrameSizeRefused())
        return true;  // not taken: the sources keep their sizes
    const bool cameras = o.configuration == VideoConfiguration::Cameras;
    const int w = reader.frameWidth, h = reader.frameHeight;
    for (int i = 0; i < sourceCount && i < kMaxVideoSources; ++i) {
        if (cameras && i != GetFirstActiveSource())
            continue;
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p)
            continue;
        int cw = 0, ch = 0;
        {
            QVX_ProcessorLock hold(*p);
            cw = p->GetFrameWidth();
            ch = p->GetFrameHeight();
        }
        if ((cw == w && ch == h) || plausible::SceneFits(w, h, cw, ch))
            continue;
        const std::string text = FrameResolutionRefusalText(o.loadingOverlay, cameras, w, h, cw, ch);
        Show(o, text);
        NorvLog& log = TheNorvLog();
        log.SetLocation(__FILE__, __LINE__, 0);
        log.Log("Settings file refused, nothing applied: %s", text.c_str());
        return false;
    }
    return true;
}

void SetLoading(int n, bool on)
{
    for (int i = 0; i < n && i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p)
            continue;
        QVX_ProcessorLock hold(*p);
        SetSourceLoading(i, on);
    }
}

void PrepareReader(SettingsTextReader& reader, const TextSettingsLoadOptions& o)
{
    reader.Reset();
    reader.SetEdition(o.edition);
    reader.SetSlotCount(o.slotCount);
    reader.SetTriggerBoxOpen(o.triggerBoxOpen);
}

}  // namespace

TextSettingsLoadOptions CurrentLoadOptions(bool startup)
{
    TextSettingsLoadOptions o;
    o.edition = SourceEdition();
    o.slotCount = GetActiveSourceCount();
    o.configuration = TheVideoConfig().configuration;
    o.startup = startup;
    return o;
}

namespace {

// Clears the loading flags of the file's sources when the apply ends, also by an exception.
struct LoadingGuard {
    int n;
    ~LoadingGuard() { SetLoading(n, false); }
};

// Tracking mode to every processor, loading flags of the file's sources, ClearScene, the blocks.
// edition: the analysis elements and the LEDs and markers that dynamic zones follow are brought in
// line with the loaded scene (none: the scene alone).
void ReadScene(SettingsTextReader& reader, std::FILE* file, int sourceCount, int trackingMode,
               const CVantorEdition* edition = nullptr)
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock hold(*p);
            p->SetTrackingMode(trackingMode);
        }
    SetLoading(sourceCount, true);
    ClearScene(sourceCount);
    // Blocks of sources beyond the header's count would reach sources that were neither
    // cleared nor marked as loading: they are read without effect.
    reader.SetSlotCount(std::min(reader.GetSlotCount(), sourceCount));
    // The analysis elements follow the cleared scene, so none of the previous scene survives.
    if (edition && (edition->IsPhotometrySystem() || edition->HasEditionFlagIOnly()))
        GlobalAnalElemList().Rebuild(0, 0);
    reader.ReadBlocks(file);
    // A dynamic zone follows its LED or marker at once, also one the file switched off.
    if (edition) {
        ActivateLedsOfDynamicZones();
        ActivateMarkersOfDynamicZones();
    }
    // Values out of range were not applied: the log says which.
    for (const std::string& line : reader.Refused()) {
        NorvLog& log = TheNorvLog();
        log.SetLocation(__FILE__, __LINE__, 0);
        log.Log("Settings file damaged: %s; the value is not applied", line.c_str());
    }
}

}  // namespace

void ApplyTextSettings(SettingsTextReader& reader, std::FILE* file, int sourceCount, int trackingMode)
{
    LoadingGuard guard{sourceCount};
    ReadScene(reader, file, sourceCount, trackingMode);
}

void ApplyTextSettings(SettingsTextReader& reader, std::FILE* file, int sourceCount, int trackingMode,
                       const TextSettingsLoadOptions& o)
{
    if (!o.steps) {
        MissingSteps("text settings load");
        return;
    }
    // The sources stay marked as loading until the scene fits the frames.
    LoadingGuard guard{sourceCount};
    ReadScene(reader, file, sourceCount, trackingMode, &o.edition);

    const int w = reader.frameWidth, h = reader.frameHeight;
    bool resized = false;
    if (reader.FrameSizeRefused()) {
        // The file's frame size is out of range: the sources keep theirs and the scene is
        // neither rescaled nor announced for a frame that cannot exist.
    } else if (o.configuration == VideoConfiguration::Cameras) {
        const int first = GetFirstActiveSource();
        QVX_SourceProcessor* p = first >= 0 ? GetSourceProcessor(first) : nullptr;
        if (!p || p->GetFrameWidth() != w || p->GetFrameHeight() != h)
            o.steps->FrameResolutionChanged(-1, w, h, 0);
    } else {
        for (int i = 0; i < sourceCount && i < kMaxVideoSources; ++i) {
            QVX_SourceProcessor* p = GetSourceProcessor(i);
            if (!p)
                continue;
            const int cw = p->GetFrameWidth(), ch = p->GetFrameHeight();
            if (cw == w && ch == h) {
                // An experiment's settings of the played file's size: the source takes the
                // file's geometry again (its buffers are made anew for it).
                if (o.loadingSettings)
                    o.steps->ApplyVideoFileGeometry(i);
                continue;
            }
            if (o.loadingSettings) {
                // The played file takes the settings' size; the arena follows it.
                o.steps->FrameResolutionChanged(i, w, h, 1);
                QVX_ProcessorLock hold(*p);
                if (QVX_Arena* a = p->GetArena())
                    a->UpdateBoundingRect(w, h);
            } else {
                QVX_ProcessorLock hold(*p);
                p->RescaleScene(cw, ch, w, h);
                resized = true;
            }
        }
    }

    // The calibration engine works on the first source's frames, at the size they now have.
    if (g_pTavima)
        if (QVX_SourceProcessor* first = GetSourceProcessor(0)) {
            int fw = 0, fh = 0;
            {
                QVX_ProcessorLock hold(*first);
                fw = first->GetFrameWidth();
                fh = first->GetFrameHeight();
            }
            g_pTavima->SetFrameWidth(fw);
            g_pTavima->SetFrameHeight(fh);
        }
    // Per loaded source: the masks, fibers and tracking region follow the loaded scene, then its
    // views and graphs show it.
    for (int i = 0; i < sourceCount && i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p)
            continue;
        {
            QVX_ProcessorLock hold(*p);
            p->RedrawZoneMasks();
            if (IsPhotometrySource(i)) {
                // One fiber per zone; fibers the file's constants were read into are kept.
                if (p->GetFiberCount() != (p->GetArena() ? p->GetArena()->GetZoneCount() : 0))
                    p->InitPhotometryFunction();
                p->CountFiberMaskPixels();
                p->RefreshPhotometryArena();
            }
            p->ApplyTrackingRegion();
        }
        o.steps->RefreshSourceViews(i);
    }
    ResetGlobalCombStates(false);
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock hold(*p);
            p->ResetAllEventStates(false);
        }

    if (resized && (o.configuration != VideoConfiguration::Files || IsAnyFileSourceOpen())) {
        Show(o, "C112 Loaded settings were created for a different resolution. Arena, zones and calibration (if "
                "present) are properly resized.");
        LogCoded(o.captureLog, "112",
                 "Loaded settings were created for a different resolution. Arena, zones and calibration (if present) "
                 "are properly resized");
    }
    if (GetFirstSourceEventCount() > 0 && !o.triggerBoxOpen)
        LogCoded(o.captureLog, "C178", "Output lines for the loaded tracking events ignored since no digital output device found");
}

bool LoadTextSettingsFile(SettingsTextReader& reader, const std::string& path, const TextSettingsLoadOptions& o,
                          std::string& currentFile, TextSettingsLoadResult* result)
{
    if (result)
        *result = {};
    if (!o.steps)
        return MissingSteps("text settings load");
    FilePtr f = Open(path);
    if (!f) {
        if (path.empty()) {
            LogCoded(o.captureLog, "C965", "No settings file to load. Factory default settings have been applied.");
        } else if (o.startup) {
            LogPath("C963",
                    "Loading last saved settings file \"%s\" failed because the file is missing. Factory default settings "
                    "have been applied.",
                    path, o.captureLog);
        } else {
            LogPath("C964", "Settings loading failed because file \"%s\" is missing.  Factory default settings have been applied.",
                    path, o.captureLog);
        }
        if (!path.empty() && o.loadingOverlay) {
            Show(o, "Cannot apply selected overlay, since its settings file \"" + path + "\" is missing");
        } else {
            currentFile.clear();
            o.steps->LoadFactoryDefaults();
        }
        return false;
    }

    const int header = CheckHeader(f.get());
    f.reset();
    if (header != 0) {
        Show(o, header == 1 ? "C904 Current Taviscan does not support this version of settings file. Try to read another file."
                            : "C962 Current Taviscan does not support this version of settings file. Try to read another file.");
        if (o.startup)
            LogPath("C961",
                    "Loading startup settings from \"%s\" failed because this version of settings file is not supported by "
                    "Current version of Taviscan",
                    path, o.captureLog);
        else
            LogPath("C962",
                    "Loading settings from \"%s\" failed because this version of settings file is not supported by Current "
                    "version of Taviscan",
                    path, o.captureLog);
        return false;
    }
    // The file becomes the current settings file only when it was loaded (or passed the check
    // asked for): a refused file leaves the previous one current.
    if (o.checkOnly) {
        if (o.configuration != VideoConfiguration::Cameras) {
            currentFile = path;
            return true;
        }
        FilePtr c = Open(path);
        if (!c)
            return false;
        PrepareReader(reader, o);
        reader.checkPass = 1;
        int n = 0, m = 0;
        reader.ReadHeader(c.get(), n, m);
        const int r = reader.CheckFrameSizeOrScaled(c.get());
        reader.checkPass = 0;
        if (r == 2)
            ShowRefusal(o,
                        "Cannot use this overlay, since it has been created for a frame resolution not supported by currently "
                        "connected camera(s).",
                        "Cannot use this settings file, since it has been created for a frame resolution not supported by "
                        "currently connected camera(s).");
        else if (r == 1)
            ShowRefusal(o, "Cannot use this overlay, since it doesn't contain information about frame resolution.",
                        "Cannot use this settings file, since it doesn't contain information about frame resolution.");
        if (r == 0)
            currentFile = path;
        return r == 0;
    }

    if (o.experimentHasRecordedSessions && o.applyingOverlay && !o.loadingSettings && !o.upgradingExperiment) {
        const bool compatible = CheckTextSettingsCompatibility(reader, path, o);
        if (compatible)
            currentFile = path;
        return compatible;
    }

    // A strict check pass first: a line that is not the number or block line its place
    // expects (a line lost or doubled shifts every later value) refuses the whole file before
    // anything is applied.
    {
        FilePtr c = Open(path);
        if (!c)
            return false;
        PrepareReader(reader, o);
        reader.checkPass = 1;
        LineCheck check(c.get());
        int n = 0, mode = 0;
        reader.ReadHeader(c.get(), n, mode);
        reader.ReadBlocks(c.get());
        reader.checkPass = 0;
        if (check.Failed()) {
            const std::string where = check.Message();
            Show(o, "Settings file \"" + path + "\" is damaged (" + where + "). No setting of it has been applied.");
            NorvLog& log = TheNorvLog();
            log.SetLocation(__FILE__, __LINE__, 0);
            log.Log("Settings file \"%s\" refused, nothing applied: %s", path.c_str(), where.c_str());
            return false;
        }
        if (!FrameSizeFits(reader, o, std::clamp(n, 0, kMaxVideoSources)))
            return false;
    }
    f = Open(path);
    if (!f)
        return false;  // nothing was applied: not "loaded"
    PrepareReader(reader, o);
    int n = 0, mode = 0;
    reader.ReadHeader(f.get(), n, mode);
    reader.applyScene = o.edition.HasEditionFlagB();
    reader.applyBehavior = o.edition.HasBehaviorFeatures();
    reader.apply3D = o.edition.Has3DFeatures();
    reader.applyInputEvents = o.edition.IsPhotometrySystem() || o.edition.HasEditionFlagIOnly();
    reader.applyPhotometryEvents = o.edition.IsThreeWavelengthPhotometry() || o.edition.IsTwoWavelengthPhotometry();
    if (!reader.applyScene)
        mode = 0;
    else if (o.edition.IsPhotometrySystem() && mode == 3)
        mode = 4;
    o.steps->SetTrackingMode(mode);
    o.steps->StopMediaTimer();
    ApplyTextSettings(reader, f.get(), n, mode, o);
    o.steps->StartMediaTimer();
    currentFile = path;
    if (o.startup)
        LogPath("C113", "Startup settings loaded from \"%s\"", path, o.captureLog);
    else
        LogPath("C114", "Settings loaded from \"%s\"", path, o.captureLog);
    // The background images named after the file, with the scene.
    if (reader.applyScene && !path.empty())
        LoadBackgroundImages(o.backgroundImages, path, n,
                             o.edition.IsPhotometrySystem() || o.edition.HasEditionFlagIOnly());
    o.steps->ShowSettingsFile(path);
    o.steps->RefreshPanesAfterLoad();
    if (result) {
        result->applied = true;
        result->sourceCount = n;
        result->trackingMode = mode;
    }
    return true;
}

bool CheckTextSettingsCompatibility(SettingsTextReader& reader, const std::string& path, const TextSettingsLoadOptions& o)
{
    int n = 0, mode = 0;
    auto pass = [&]() {
        FilePtr f = Open(path);
        if (f) {
            PrepareReader(reader, o);
            reader.checkPass = 1;
            reader.ReadHeader(f.get(), n, mode);
        }
        return f;
    };
    {
        FilePtr f = pass();
        if (!f)
            return false;
        reader.checkPass = 0;
        if (mode != o.currentTrackingMode) {
            ShowRefusal(o,
                        "Cannot use this overlay, since tracking mode defined there is different from the one in the currently "
                        "selected experiment.",
                        "Cannot use this settings file, since tracking mode defined in this file is different from the one in "
                        "the currently selected experiment.");
            return false;
        }
    }
    {
        FilePtr f = pass();
        if (!f)
            return false;
        if (o.monochromeFireflyCount >= 1 && mode >= 2 && mode <= 4) {
            reader.checkPass = 0;
            ShowRefusal(o,
                        "Cannot use this overlay, since it is created for tracking mode incompatible with monochrome camera.",
                        "Cannot use this settings file, since it is created for tracking mode incompatible with monochrome "
                        "camera.");
            return false;
        }
        const int r = reader.CheckTrackingSettings(f.get(), mode);
        reader.checkPass = 0;
        if (r == 1) {
            ShowRefusal(o,
                        "Cannot use this overlay, since its tracking settings are different from the ones in the currently "
                        "selected experiment.",
                        "Cannot use this settings file, since its tracking settings are different from the ones in the "
                        "currently selected experiment.");
            return false;
        }
        if (r == 2) {
            ShowRefusal(o,
                        "Cannot use this overlay. The tracking mode is the same as in the currently selected experiment, but "
                        "some tracking settings are missing in this overlay.",
                        "Cannot use this settings file. The tracking mode is the same as in the currently selected "
                        "experiment, but some tracking settings are missing in this settings file.");
            return false;
        }
    }
    {
        FilePtr f = pass();
        if (!f)
            return false;
        const int r = reader.CheckFrameSize(f.get());
        reader.checkPass = 0;
        if (r == 2) {
            ShowRefusal(o,
                        "Cannot use this overlay, since it has been created for a different frame resolution than currently "
                        "selected experiment.",
                        "Cannot use this settings file, since it has been created for a different frame resolution than "
                        "currently selected experiment.");
            return false;
        }
        if (r == 1) {
            ShowRefusal(o, "Cannot use this overlay, since it doesn't contain information about frame resolution.",
                        "Cannot use this settings file, since it doesn't contain information about frame resolution.");
            return false;
        }
    }
    FilePtr f = Open(path);
    if (!f)
        return false;
    PrepareReader(reader, o);
    reader.checkPass = 1;
    const int fps = reader.ReadHeaderFrameRate(f.get());
    reader.checkPass = 0;
    QVX_SourceProcessor* p0 = GetSourceProcessor(0);
    if (p0 && fps == p0->GetFrameRate())
        return true;
    ShowRefusal(o,
                "Cannot use this overlay, since it has been created for a different framerate than currently selected "
                "experiment.",
                "Cannot use this settings file, since it has been created for a different framerate than currently selected "
                "experiment.");
    return false;
}
