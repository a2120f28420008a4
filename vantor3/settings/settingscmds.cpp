/*
 * Saves the program's settings, either as a whole text or binary file or by updating single
 * records of an overlay's store in place, and resets everything to factory defaults. An edit
 * handler first checks whether auto-saving is blocked, then either rewrites the whole file
 * (experiments older than 4.1.3) or passes one record after another to UpdateStore. The in-place
 * path depends on index_ describing the file named by indexPath_; an empty or different indexPath_
 * forces a rebuild from the file before anything is updated. Files are made writable for a write
 * and set read-only again afterwards. Scene data is read under the lock of the source's processor,
 * while the update of the store runs after the handler has released it.
 */
#include "vantor3/settings/settingscmds.h"

#include "platform/win/files.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/paths.h"
#include "vantor3/devices/mrkconnect.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/clearscene.h"
#include "vantor3/settings/processorrecords.h"
#include "vantor3/settings/savesettings.h"
#include "vantor3/settings/settingsrecordbuilder.h"
#include "vantor3/settings/settingstextexport.h"
#include "vantor3/settings/storewriter.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using settings::ByteWriter;

namespace {

// The text goes in as an argument of "%s" and never as the format itself, so a percent sign in a
// path or an overlay name is printed as it stands.
void LogCoded(int line, const char* code, const std::string& text)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, line, 0);
    log.LogCode(code, "%s", text.c_str());
}

// The error_code overload keeps an unreachable path from throwing: it simply counts as no file. An
// empty path and a folder also give false.
bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(fs::path(path), ec);
}

// Archive clears a read-only attribute before a write; read-only is set again afterwards.
void MakeWritable(const std::string& path)
{
    // SetFileAttributesA replaces the whole attribute set, so this both clears read-only and drops
    // other settable attributes such as hidden. A missing file is left alone, since the first save
    // of a path has nothing to unlock.
    if (FileExists(path))
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
}
void MakeReadOnly(const std::string& path)
{
    if (FileExists(path))
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
}

// On Windows the read-only attribute shows up in the standard library as missing write
// permissions, so testing owner_write is enough. A path whose status cannot be read counts as not
// read-only.
bool IsReadOnlyFile(const std::string& path)
{
    std::error_code ec;
    const fs::file_status st = fs::status(fs::path(path), ec);
    return !ec && fs::is_regular_file(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none;
}

// Replaces the last cut characters of the path by the one-based source number and the new
// extension: "cage.ktst" with cut 5 and source 0 gives "cage1.ktbg". The cut goes by length alone,
// without looking for a dot. A negative source, or a path with nothing left after the cut, gives
// an empty name, which callers treat as "no image file".
std::string NumberedName(const std::string& path, size_t cut, int source, const char* extension)
{
    if (source < 0 || path.size() <= cut)
        return {};
    return path.substr(0, path.size() - cut) + std::to_string(source + 1) + extension;
}

// An experiment's store is never written relative to the current folder: without an absolute
// data root folder the save is refused and logged.
void RefuseStoreWithoutRoot(int line, const OverlayState& o)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, line, 0);
    log.Log("The settings of experiment \"%s\" are not saved: its data folder \"%s\" is not an absolute folder",
            o.experimentName.c_str(), o.root.c_str());
}

bool IsMultiWavelength(const CVantorEdition& e)
{
    return e.IsThreeWavelengthPhotometry() || e.IsTwoWavelengthPhotometry();
}

}  // namespace

// ---- background images -------------------------------------------------------------------------

std::string MakeBackgroundImageName(const std::string& settingsPath, int source)
{
    // The cut of 5 is the length of ".ktst", so this form expects the path of a store.
    return NumberedName(settingsPath, 5, source, ".ktbg");
}

std::string MakeBinBackgroundImageName(const std::string& settingsPath, int source)
{
    // The cut of 4 fits a dot and a three-letter extension: "cage.txt" and source 1 give
    // "cage2.bin".
    return NumberedName(settingsPath, 4, source, ".bin");
}

std::string BackgroundImageName(const std::string& settingsPath, int source, bool storeEdition)
{
    return storeEdition ? MakeBackgroundImageName(settingsPath, source) : MakeBinBackgroundImageName(settingsPath, source);
}

// Works in two passes: the first loads what it can and remembers the outcome per source, the
// second reports that outcome to the image owner. The result is the number of images loaded, so 0
// covers both "no image owner" and "no image found".
int LoadBackgroundImages(IBackgroundImages* images, const std::string& settingsPath, int count, bool storeEdition)
{
    if (!images)
        return 0;
    // The clamp also keeps i inside the loaded array, which has kMaxVideoSources entries.
    count = std::clamp(count, 0, kMaxVideoSources);
    std::array<bool, kMaxVideoSources> loaded{};
    int taken = 0;
    for (int i = 0; i < count; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        const std::string name = BackgroundImageName(settingsPath, i, storeEdition);
        if (!p || name.empty())
            continue;
        {
            // The lock is held for one source at a time and released before logging, so other
            // sources are not held up by this file access.
            QVX_ProcessorLock lock(*p);
            loaded[static_cast<size_t>(i)] = images->LoadStrict(i, name);
        }
        if (loaded[static_cast<size_t>(i)]) {
            ++taken;
            LogCoded(__LINE__, "C115", "Background image loaded from \"" + name + "\"");
        }
    }
    // AfterLoad is called for sources without an image too, with false, and only once every load
    // attempt has been made. A source skipped above because its name was empty is therefore still
    // told.
    for (int i = 0; i < count; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock lock(*p);
            images->AfterLoad(i, loaded[static_cast<size_t>(i)]);
        }
    return taken;
}

// ---- context ---------------------------------------------------------------------------------------

SettingsCommandContext CurrentSettingsCommandContext(bool layoutRebuild)
{
    // Only the edition, configuration, trigger box, source count and overlay state are filled in
    // here. The values, backgrounds, prompts, title and status callback keep their defaults until
    // the caller sets them.
    SettingsCommandContext c;
    c.edition = SourceEdition();
    c.configuration = TheVideoConfig().configuration;
    c.trigBoxOpen = g_pTrigBox != nullptr && g_pTrigBox->IsOpen();
    // At least one source is reported even when none is active, so the per-source loops of a save
    // still visit source 0.
    c.sourceCount = std::max(1, GetActiveSourceCount());
    QVX_ExperimentList& list = MainExperimentList();
    OverlayState& o = c.overlay;
    o.root = list.m_rootFolder;
    // Any one of these states marks the overlay as guarded, which makes AutoSaveBlocked hold back
    // edits that are raised while settings are being loaded or panes rebuilt.
    o.guarded = layoutRebuild || list.IsLoadingSettings() || list.IsSwitchingTrackingMode() || list.IsRefreshingPanes();
    if (const QVX_Experiment* e = list.GetCurrentExperiment()) {
        o.hasExperiment = true;
        o.experimentName = e->m_name;
        o.atLeast412 = e->IsVersionAtLeast_4_1_2();
        o.atLeast413 = e->IsVersionAtLeast_4_1_3();
        o.hasRecordedSessions = e->HasRecordedSessions();
        const int overlay = list.GetCurrentOverlayIndex();
        // The current overlay index can be out of range for the list, for instance negative; the
        // overlay fields are then left untouched and only the experiment fields are set.
        if (overlay >= 0 && overlay < static_cast<int>(e->m_overlays.size())) {
            o.hasOverlay = true;
            o.overlayId = e->m_overlays[static_cast<size_t>(overlay)].GetId();
            o.overlayName = e->m_overlays[static_cast<size_t>(overlay)].GetName();
        }
    }
    return c;
}

std::string OverlayStorePath(const OverlayState& o, bool overlayFolderForm)
{
    if (!o.hasExperiment || o.root.empty() || fs::path(o.root).is_relative())
        return {};
    if (o.atLeast412 || overlayFolderForm)
        return JoinPath(o.root, o.experimentName, "Overlays", std::to_string(o.overlayId), o.experimentName + ".ktst");
    return JoinPath(o.root, o.experimentName, o.experimentName + ".ktst");
}

// ---- whole files ---------------------------------------------------------------------------------

bool SettingsCommands::WriteTextSettings(const std::string& path, const SettingsCommandContext& c, std::string* error)
{
    SettingsTextExporter exporter;
    // The processors' own records (the LED schedule among them) first, then the frame's owners.
    ProcessorRecordValues values(GetRecordingValuesProvider());
    // The flag uses the same three conditions under which WriteBinarySettings stores the
    // photometry LEDs: a multi-wavelength edition, camera input and an open trigger box.
    exporter.SetValues(&values, IsMultiWavelength(c.edition) && c.configuration == VideoConfiguration::Cameras && c.trigBoxOpen);
    const std::string text = exporter.BuildText(c.sourceCount, c.edition);
    return WriteFileReplacing(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                              error);
}

// Builds the complete store in memory, writes it in one go and replaces index_ only when the write
// succeeded. The record order in the file is the call order here: store-wide records, then each
// source's block, then the global lists. A source without a processor contributes no records.
bool SettingsCommands::WriteBinarySettings(const std::string& path, const SettingsCommandContext& c, std::string* error)
{
    const CVantorEdition& ed = c.edition;
    const bool store = c.IsStoreEdition();
    const int n = std::clamp(c.sourceCount, 0, kMaxVideoSources);
    // The writer works with this separate index, so index_ is not disturbed until the new file is
    // really in place.
    SettingsIndex fresh;
    SettingsStoreWriter w(fresh, c.values);
    ByteWriter out;

    w.WriteCommonSettings(out);
    for (uint16_t t : {10095, 10037, 10003, 10094, 10085})
        w.WriteRecord(out, t, 0);
    // An experiment edition checks an experiment's frame size against the cameras' before it
    // loads it: without the first source's size (which only a video file's opening records
    // otherwise) an experiment made in Cameras could never be loaded. The wavelength editions
    // keep the per-source sizes below instead.
    if ((ed.HasEditionFlagIOnly() || ed.IsPhotometrySystem()) && !IsMultiWavelength(ed) &&
        c.configuration == VideoConfiguration::Cameras)
        w.WriteRecord(out, 10039, 0);
    if (IsMultiWavelength(ed) && c.configuration == VideoConfiguration::Cameras && c.trigBoxOpen)
        w.WritePhotometryLeds(out);
    for (int i = 0; i < n; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p)
            continue;
        bool behaviour = false, photometry = false, arena = false, shapes = false, zones = false;
        {
            // Only five booleans leave this block. No pointer to the arena is kept, because the
            // scene may change as soon as the lock is released.
            QVX_ProcessorLock lock(*p);
            behaviour = p->IsBehaviourView();
            photometry = p->IsPhotometryView();
            if (const QVX_Arena* a = p->GetArena()) {
                arena = true;
                shapes = a->GetShapeCount() > 0;
                zones = a->GetZoneCount() > 0;
            }
        }
        w.WriteRecord(out, 10112, i);
        for (uint16_t t : {10079, 10081, 10108})
            w.WriteRecord(out, t, i);
        w.WriteRecord(out, 10008, i);
        w.WriteRecord(out, 10111, i);
        // A behaviour view gets the full tracking and scene block, a photometry view in a
        // multi-wavelength edition the shorter one below. A source that is neither gets just the
        // common records above and the event records after the branches.
        if (behaviour) {
            if (ed.IsPhotometrySystem() || ed.HasEditionFlagFOrI())
                w.WriteRecord(out, 10041, i);
            if (ed.HasEditionFlagDOrJ() || ed.IsOrbinLinked() || ed.HasEditionFlagFOrI() || ed.IsPhotometrySystem())
                for (uint16_t t : {10010, 10011, 10012})
                    w.WriteRecord(out, t, i);
            w.WriteRecord(out, 10087, i);
            w.WriteRecord(out, 10072, i);
            // Records 10034, 10032 and 10033 are written only in the block of source 0, in between
            // its per-source records, so they are missing when source 0 has no processor or is not
            // a behaviour view.
            if (i == 0)
                w.WriteRecord(out, 10034, i);
            w.WriteRecord(out, 10073, i);
            w.WriteRecord(out, 10016, i);
            if (i == 0)
                w.WriteRecord(out, 10032, i);
            w.WriteLedConnections(out, i);
            w.WriteRecord(out, 10092, i);
            w.WriteRecord(out, 10018, i);
            w.WriteRecord(out, 10043, i);
            w.WriteRecord(out, 10065, i);
            w.WriteRecord(out, 10093, i);
            if (i == 0)
                w.WriteRecord(out, 10033, i);
            w.WriteMarkerConnections(out, i);
            w.WriteRecord(out, 10102, i);
            w.WriteRecord(out, 10020, i);
            w.WriteRecord(out, 10021, i);
            if (arena) {
                w.WriteRecord(out, 10022, i);
                if (shapes)
                    w.WriteArenaShapes(out, i);
                if (zones)
                    w.WriteZones(out, i);
                // Called for every arena, with or without zones. The photometry branch writes no
                // sequences.
                w.WriteZoneSequences(out, i);
            }
        } else if (photometry && IsMultiWavelength(ed)) {
            w.WriteRecord(out, 10113, i);
            if (arena) {
                w.WriteRecord(out, 10022, i);
                if (shapes)
                    w.WriteArenaShapes(out, i);
                if (zones)
                    w.WriteZones(out, i);
            }
            w.WriteRecord(out, 10104, i);
        }
        w.WriteTrackingEvents(out, i);
        if (store)
            w.WriteEventCombinations(out, i);
    }
    w.WriteGlobalEventCombinations(out);
    // In store editions, event combinations per source and record 10091 are written; in the
    // others, the 3D, 10060 and 10075 records take their place.
    if (!store) {
        if (ed.Has3DFeatures()) {
            w.WriteRecord(out, 10071, -1);
            w.Write3DConnections(out);
        }
        if (ed.HasEditionFlagFOrI())
            w.WriteRecord(out, 10060, -1);
        w.WriteRecord(out, 10075, -1);
    }
    w.WriteInputEvents(out);
    if (store)
        w.WriteRecord(out, 10091, -1);

    // On failure the index is rebuilt from the file still on disk, so later in-place updates find
    // its records. If that file is absent, cannot be opened or is damaged, indexPath_ stays empty
    // and UpdateStore builds the index again before its next update.
    if (!SettingsStoreWriter::WriteStoreFile(path, out, error)) {
        // The old file stays; the index goes on describing it.
        index_.Clear();
        indexPath_.clear();
        if (FileExists(path)) {
            SettingsStoreFile old;
            if (old.Open(path) && !index_.Build(old).damaged)
                indexPath_ = path;
        }
        return false;
    }
    fresh.Sort();
    index_ = fresh;
    indexPath_ = path;
    return true;
}

// Sources whose tracker is not set up have no background to save and are skipped. The outcome is
// logged only outside the store editions.
void SettingsCommands::SaveBackgroundImages(const std::string& settingsPath, const SettingsCommandContext& c)
{
    if (!c.backgrounds)
        return;
    const bool store = c.IsStoreEdition();
    for (int i = 0; i < std::clamp(c.sourceCount, 0, kMaxVideoSources); ++i) {
        if (!GetSourceProcessor(i) || !c.backgrounds->IsTrackerSetUp(i))
            continue;
        const std::string name = BackgroundImageName(settingsPath, i, store);
        if (name.empty())
            continue;
        const bool ok = c.backgrounds->Save(i, name);
        if (store)
            continue;
        if (ok)
            LogCoded(__LINE__, "C117", "Background image stored in the file \"" + name + "\"");
        else
            LogCoded(__LINE__, "C993", "Unable to write file \"" + name + "\". Possible read-only.");
    }
}

// Makes an existing file writable, picks the format, writes, saves the background images beside it
// and sets read-only again. The result speaks for the settings file only, not for the images.
bool SettingsCommands::SaveSettingsToFile(const std::string& path, const SettingsCommandContext& c)
{
    const bool existed = FileExists(path);
    if (existed)
        MakeWritable(path);
    std::string error;
    bool ok = false;
    std::string status;
    if (!c.IsStoreEdition()) {
        ok = WriteTextSettings(path, c, &error);
        if (ok) {
            status = path;
            LogCoded(__LINE__, "C116", "Settings stored in the file \"" + path + "\"");
        }
    } else {
        // A store edition writes the binary form, except for an experiment older than 4.1.3, which
        // gets the text form under the same path.
        if (!c.overlay.hasExperiment || c.overlay.atLeast413)
            ok = WriteBinarySettings(path, c, &error);
        else
            ok = WriteTextSettings(path, c, &error);
        // Saving outside an experiment leaves status empty, so a store edition then shows no
        // status line.
        if (ok && c.overlay.hasExperiment && c.overlay.hasOverlay) {
            status = "Current Overlay: " + c.overlay.overlayName;
            LogCoded(__LINE__, "C116", "Overlay \"" + c.overlay.overlayName + "\" has been saved");
        }
    }
    // A failed save is reported in every edition: the old file was kept.
    if (!ok) {
        lastError_ = error;
        LogCoded(__LINE__, "C993", "Unable to write file \"" + path + "\". Possible read-only.");
    }
    SaveBackgroundImages(path, c);
    // Runs after a failed save as well, because the old file was made writable above and must get
    // its protection back.
    MakeReadOnly(path);
    // The file is left read-only, so that an editor refuses to change it behind the program's
    // back: the status line says so, for the user who opens it in one.
    if (!status.empty() && c.showStatus)
        c.showStatus(IsReadOnlyFile(path) ? status + " (saved read-only)" : status);
    return ok;
}

// ---- overlay auto-save -------------------------------------------------------------------------------

bool SettingsCommands::AutoSaveBlocked(const SettingsCommandContext& c) const
{
    // Callers test this before FellBackToWholeFile, since that one already saves; with the order
    // reversed a guarded edit would reach the whole-file path.
    return !c.overlay.hasExperiment || c.overlay.guarded;
}

// This test has a side effect: for an experiment older than 4.1.3 it saves the whole file itself.
// True tells the caller that the edit has been dealt with this way and that no record may be
// updated; it does not say that the save succeeded.
bool SettingsCommands::FellBackToWholeFile(const SettingsCommandContext& c)
{
    if (c.overlay.atLeast413)
        return false;
    SaveOverlaySettings(c);
    return true;
}

bool SettingsCommands::SaveOverlaySettings(const SettingsCommandContext& c)
{
    if (AutoSaveBlocked(c))
        return false;
    const std::string path = OverlayStorePath(c.overlay, false);
    if (path.empty()) {
        RefuseStoreWithoutRoot(__LINE__, c.overlay);
        return false;
    }
    std::error_code ec;
    // The error is not examined here: if the folder is still missing, the write that follows fails
    // and is reported by SaveSettingsToFile.
    fs::create_directories(fs::path(path).parent_path(), ec);
    return SaveSettingsToFile(path, c);
}

// Unlike SaveOverlaySettings this ignores the guard, so it also saves during a layout rebuild or a
// load. It returns 1 once the file is written, even if indexing it afterwards fails; that problem
// is left in lastError_.
int SettingsCommands::SaveCurrentOverlaySettings(const SettingsCommandContext& c)
{
    if (!c.IsStoreEdition() || !c.overlay.hasExperiment)
        return 0;
    const std::string path = OverlayStorePath(c.overlay, false);
    if (path.empty()) {
        RefuseStoreWithoutRoot(__LINE__, c.overlay);
        return 0;
    }
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (!SaveSettingsToFile(path, c))
        return 0;
    if (c.overlay.atLeast412) {
        index_.Clear();
        indexPath_.clear();
        // The store is read-only now: it is read, not opened for update.
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that could not be opened also ends up here, because its stream yields no bytes.
        // indexPath_ then stays empty, which makes the next UpdateStore index the file afresh.
        if (in.bad() || bytes.empty()) {
            lastError_ = "cannot read " + path;
        } else if (const settings::StoreScan scan = index_.Build(bytes); scan.damaged) {
            lastError_ = scan.problem;
        } else {
            indexPath_ = path;
        }
    }
    return 1;
}

// The updates of one edit: a failure is reported for the first record only.
class SettingsCommands::CommandScope {
public:
    // Scopes nest, and only the outermost clears the flag. When OnArenaAdded updates two records,
    // its own scope takes the depth to 1 and each UpdateStore to 2, so a failure of both records
    // gives one warning. A lone UpdateStore is the outermost scope and reports for itself.
    explicit CommandScope(SettingsCommands& s) : s_(s)
    {
        if (s_.commandDepth_++ == 0)
            s_.failureReported_ = false;
    }
    ~CommandScope() { --s_.commandDepth_; }
    // A copy would lower the depth a second time when destroyed and upset the nesting.
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    SettingsCommands& s_;
};

// Expects lastError_ to be set already and a CommandScope to be open, since the scope is what
// clears failureReported_ for the next edit. Without prompts the failure is only logged.
void SettingsCommands::ReportFailedUpdate(const SettingsCommandContext& c, const std::string& path)
{
    if (failureReported_)
        return;
    failureReported_ = true;
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, __LINE__, 0);
    log.Log("The overlay's settings file %s could not be updated (%s); the edit is not saved in the overlay",
            path.c_str(), lastError_.c_str());
    if (c.prompts)
        c.prompts->ShowWarning(c.appTitle, "The change could not be saved in the overlay's settings file:\n" + path +
                                               "\n" + lastError_ + "\nThe edit is not saved.");
}

// Runs one update on the overlay's store: unlock the file, open it, make sure the index belongs to
// it, call update, lock it again. Every return after MakeWritable has to call MakeReadOnly first,
// or the store would stay writable.
StoreUpdate SettingsCommands::UpdateStore(const SettingsCommandContext& c,
                                          const std::function<StoreUpdate(SettingsStoreFile&, std::string*)>& update)
{
    const std::string path = OverlayStorePath(c.overlay, true);
    if (!FileExists(path))
        return StoreUpdate::Unchanged;  // nothing to update in place; the whole save makes it
    CommandScope scope(*this);
    MakeWritable(path);
    StoreUpdate result = StoreUpdate::Failed;
    {
        SettingsStoreFile file;
        if (!file.Open(path)) {
            lastError_ = "cannot open " + path;
            MakeReadOnly(path);
            ReportFailedUpdate(c, path);
            return StoreUpdate::Failed;
        }
        // The index must describe this store: one that describes another file (or none) is
        // built from this one first, so an update never appends a second copy of a record.
        if (indexPath_ != path) {
            index_.Clear();
            const settings::StoreScan scan = index_.Build(file);
            if (scan.damaged) {
                lastError_ = scan.problem;
                MakeReadOnly(path);
                ReportFailedUpdate(c, path);
                return StoreUpdate::Failed;
            }
            indexPath_ = path;
        }
        std::string message;
        result = update(file, &message);
        if (result == StoreUpdate::Failed) {
            lastError_ = message;
            // After a failed update the index and the file may no longer agree. Forgetting the
            // path forces a rebuild from the file before the next update.
            indexPath_.clear();
        }
    }
    MakeReadOnly(path);
    if (result == StoreUpdate::Failed)
        ReportFailedUpdate(c, path);
    return result;
}

// The callers here pass the source as key1, the zone as key2 and the shape as key3, with -1 for a
// key the record does not use. Unchanged is also returned when auto-saving is blocked or the whole
// file was saved instead, so it does not prove that nothing was written.
StoreUpdate SettingsCommands::UpdateOverlaySettingsRecord(const SettingsCommandContext& c, uint16_t type,
                                                          int32_t key1, int32_t key2, int32_t key3)
{
    if (AutoSaveBlocked(c) || FellBackToWholeFile(c))
        return StoreUpdate::Unchanged;
    SettingsStoreWriter writer(index_, c.values);
    return UpdateStore(c, [&](SettingsStoreFile& f, std::string* m) {
        return index_.UpdateRecord(f, writer, type, key1, key2, key3, m);
    });
}

// Passes the same gate as a single record update, but leaves it to UpdateMpegQuality to work out
// what to change in the store.
StoreUpdate SettingsCommands::OnMpegQualityChanged(const SettingsCommandContext& c)
{
    if (AutoSaveBlocked(c) || FellBackToWholeFile(c))
        return StoreUpdate::Unchanged;
    SettingsStoreWriter writer(index_, c.values);
    return UpdateStore(c, [&](SettingsStoreFile& f, std::string* m) { return index_.UpdateMpegQuality(f, writer, m); });
}

void SettingsCommands::OnArenaAdded(const SettingsCommandContext& c)
{
    // The scope is opened before the loop so that all updates of this edit share one failure
    // report. Each update repeats the gate, but beyond this point the experiment is at least
    // 4.1.3, so no whole-file save can be triggered again.
    CommandScope scope(*this);
    if (AutoSaveBlocked(c) || FellBackToWholeFile(c))
        return;
    for (int i = 0; i < std::clamp(c.sourceCount, 0, kMaxVideoSources); ++i)
        if (GetSourceProcessor(i) && IsBehavioralSource(i)) {
            UpdateOverlaySettingsRecord(c, 10022, i, -1, -1);
            UpdateOverlaySettingsRecord(c, 10103, i, -1, -1);
        }
}

void SettingsCommands::OnArenaShapeAdded(const SettingsCommandContext& c)
{
    CommandScope scope(*this);
    if (AutoSaveBlocked(c) || FellBackToWholeFile(c))
        return;
    for (int i = 0; i < std::clamp(c.sourceCount, 0, kMaxVideoSources); ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p || !IsBehavioralSource(i))
            continue;
        uint16_t type = 0;
        int last = -1;
        {
            QVX_ProcessorLock lock(*p);
            const QVX_Arena* a = p->GetArena();
            if (!a || a->GetShapeCount() == 0)
                continue;
            // The shape just added is the last one: with three shapes, index 2 is stored. This
            // must therefore run right after the addition, before another shape is added or
            // removed.
            last = a->GetShapeCount() - 1;
            type = StoreShapeType(a->GetShape(last)->kind);
        }
        // Type 0 means there is no shape record to write for this kind; the arena record is still
        // updated.
        if (type != 0)
            UpdateOverlaySettingsRecord(c, type, i, -1, last);
        UpdateOverlaySettingsRecord(c, 10022, i, -1, -1);
    }
}

void SettingsCommands::OnZoneShapeChanged(const SettingsCommandContext& c, int zone, int shape, bool behaviour)
{
    CommandScope scope(*this);
    if (AutoSaveBlocked(c) || FellBackToWholeFile(c))
        return;
    for (int i = 0; i < std::clamp(c.sourceCount, 0, kMaxVideoSources); ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        // The behaviour flag selects which sources follow the edit: the behavioural ones when
        // true, all others when false.
        if (!p || IsBehavioralSource(i) != behaviour)
            continue;
        uint16_t type = 0;
        {
            QVX_ProcessorLock lock(*p);
            const QVX_BasicZOI* z = p->GetZone(zone);
            if (!z)
                continue;
            const QVX_Shape* s = z->GetShape(shape);
            // A behavioural source uses the record type of the shape's kind, or none if the zone
            // has no such shape. Other sources use 10025 whatever the kind. The zone record 10076
            // follows in either case.
            type = behaviour ? (s ? StoreShapeType(s->kind) : 0) : 10025;
        }
        if (type != 0)
            UpdateOverlaySettingsRecord(c, type, i, zone, shape);
        UpdateOverlaySettingsRecord(c, 10076, i, zone, -1);
    }
}

// The dynamic-zone argument is ignored; the kind is read from the zone itself, for each source.
// With four zones the new one is index 3: a dynamic zone of a behavioural source updates 10077 and
// 10025 (shape 0), a static one 10076, and a zone of another source 10076 and 10098. The arena
// record comes last in all cases.
void SettingsCommands::OnZoneAdded(const SettingsCommandContext& c, bool /*dynamicZone*/, bool behaviour)
{
    CommandScope scope(*this);
    if (AutoSaveBlocked(c) || FellBackToWholeFile(c))
        return;
    for (int i = 0; i < std::clamp(c.sourceCount, 0, kMaxVideoSources); ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p || IsBehavioralSource(i) != behaviour)
            continue;
        int z = -1;
        bool dynamic = false;
        {
            QVX_ProcessorLock lock(*p);
            const QVX_Arena* a = p->GetArena();
            if (!a || a->GetZoneCount() == 0)
                continue;
            z = a->GetZoneCount() - 1;
            dynamic = a->GetZone(z)->kind == QVX_ZoneDynamic;
        }
        if (behaviour && dynamic) {
            UpdateOverlaySettingsRecord(c, 10077, i, z, -1);
            UpdateOverlaySettingsRecord(c, 10025, i, z, 0);
        } else {
            UpdateOverlaySettingsRecord(c, 10076, i, z, -1);
            if (!behaviour)
                UpdateOverlaySettingsRecord(c, 10098, i, z, -1);
        }
        UpdateOverlaySettingsRecord(c, 10022, i, -1, -1);
    }
}

// This does not ask AutoSaveBlocked, so an image is saved even while the overlay is guarded.
// Without a usable store path the name comes out empty and nothing is saved.
void SettingsCommands::OnBackgroundImageReady(const SettingsCommandContext& c, int source)
{
    if (!c.IsStoreEdition() || !c.overlay.hasExperiment || !c.overlay.hasOverlay || !c.backgrounds)
        return;
    const std::string name = MakeBackgroundImageName(OverlayStorePath(c.overlay, true), source);
    if (!name.empty() && GetSourceProcessor(source))
        c.backgrounds->Save(source, name);
}

// ---- Save Settings ------------------------------------------------------------------------------------

void RunSaveSettings(SettingsCommands& commands, const SettingsCommandContext& c, const std::string& currentFile,
                     ISaveSettingsUi& ui, const std::function<void()>& saveSettingsAs)
{
    // With an experiment open, a store edition saves straight to the overlay's path without a
    // question; without one it goes to Save As. An empty saveSettingsAs makes that step do
    // nothing.
    if (c.IsStoreEdition()) {
        if (!c.overlay.hasExperiment) {
            if (saveSettingsAs)
                saveSettingsAs();
            return;
        }
        const std::string path = OverlayStorePath(c.overlay, false);
        if (path.empty()) {
            RefuseStoreWithoutRoot(__LINE__, c.overlay);
            return;
        }
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        commands.SaveSettingsToFile(path, c);
        return;
    }
    if (!FileExists(currentFile)) {
        if (saveSettingsAs)
            saveSettingsAs();
        return;
    }
    // Declining to overwrite leads to Save As rather than ending the command.
    if (ui.AskYesNo(c.appTitle, "File " + currentFile + " exists. Overwrite it?"))
        commands.SaveSettingsToFile(currentFile, c);
    else if (saveSettingsAs)
        saveSettingsAs();
}

// ---- factory defaults -------------------------------------------------------------------------------

void ResetEngineSourceSettings(int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p)
        return;
    // Takes the processor's lock for the whole reset, so a thread that needs this lock sees the
    // source either before or after it, not halfway. Callers release their own lock on the source
    // before calling.
    QVX_ProcessorLock lock(*p);
    // The source's own scene; the global lists are the whole reset's business.
    p->DeleteAllEvents();
    p->ResetAllEventStates(false);
    p->DeleteAllCombinations();
    p->DeleteAllSequences();
    p->DeleteArena();
    if (IsPhotometrySource(source)) {
        p->ResetArena();
        p->RemoveAllFibers();
    }
    p->ResetTrackerSettingsToDefaults();
    p->GetLedConnections().RemoveAll();
    p->GetMarkerConnections().RemoveAll();
    // The photometry LED is switched by hand again, with the schedule's default times.
    p->SetLedMode(0);
    p->SetLedTimeOn(1.0f);
    p->SetLedTimeOff(1.0f);
    p->ResetTrackedObjectsToDefaults();
    // The objects' filter flags follow the source's jitter option again, as the pane shows it.
    p->SetJitterDetection(p->IsJitterDetectionOn());
    // The display arrays have their own size, while callers pass any source up to
    // kMaxVideoSources, so the index is checked separately here.
    if (source >= 0 && source < kVisualizViewCount) {
        g_VisualizStruct[source].SetDefaults();
        g_VisualizPhotoStruct[source].SetDefaults();
    }
}

namespace {

// Setting the flag under the processor's lock waits for any work that holds that lock to finish
// first. A source without a processor is skipped.
void SetResetFlag(int source, bool on)
{
    if (QVX_SourceProcessor* p = GetSourceProcessor(source)) {
        QVX_ProcessorLock lock(*p);
        SetSourceLoading(source, on);
    }
}

void ResetEventOptions()
{
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::scoped_lock lock(lists.GetLock());
    // The current options are read, three of them changed and the set written back under one lock,
    // so the other options keep their values and no change made in between is lost.
    QVX_EventGlobal o = lists.GetEventOptions();
    o.computeWhenArmed = 0;
    o.interruptOnDisappear = 1;
    o.maxWaitTime = 5.0;
    lists.SetEventOptions(o);
}

}  // namespace

// Silences the sources first, resets trackers, engine settings and scene, and only then refreshes
// the panes and lets frames through again. The flags and engine settings cover all
// kMaxVideoSources slots, not just the sources in use.
void LoadFactoryDefaults(const SettingsCommandContext& c, bool resetExperiment, IFactoryDefaultsSteps& h,
                         std::string& currentFile)
{
    const bool cameras = c.configuration == VideoConfiguration::Cameras;
    // The frame threads skip frames while the sources are reset.
    for (int i = 0; i < kMaxVideoSources; ++i)
        SetResetFlag(i, true);
    // SuspendSources is called only for camera input, and its answer is kept so that ResumeSources
    // runs at the end only if it returned true.
    const bool resume = cameras && h.SuspendSources();
    h.StopMediaTimer();
    h.SetTrackingMode(0);
    h.DisconnectExternalSender();
    h.Refresh3DSetup();
    h.ResetStartStopConditions();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i)) {
            QVX_ProcessorLock lock(*p);
            h.ResetTracker(i);
        }
    if (cameras && c.trigBoxOpen)
        h.ResetTrigBoxConfiguration();
    h.SwitchFileMode();
    for (int i = 0; i < kMaxVideoSources; ++i) {
        ResetEngineSourceSettings(i);
        h.ResetSourceSettings(i);
    }
    // The scene of every source with its panes, display tiles and graphs, the global lists,
    // the 3D reconstruction and the calibration engine.
    ClearScene(std::clamp(c.sourceCount, 0, kMaxVideoSources), true);
    if (c.IsStoreEdition())
        h.CloseAllVideoFiles();
    h.ApplyKeptFrameSize();
    ResetEventOptions();
    if (c.IsStoreEdition() && resetExperiment)
        h.DeselectExperiment();
    h.RefreshPanes(-1);
    // The flags are cleared after the panes are refreshed and before the sources resume, so the
    // first new frame meets a scene that is completely reset.
    for (int i = 0; i < kMaxVideoSources; ++i)
        SetResetFlag(i, false);
    if (resume)
        h.ResumeSources();
    // With an empty name RunSaveSettings finds no file outside the store editions and goes to Save
    // As, so the defaults do not overwrite the file used before.
    currentFile.clear();
    h.StartMediaTimer();
    LogCoded(__LINE__, "C107", "Factory default settings loaded");
}

// The same sequence for one source, without suspending the cameras or closing files. The event
// options are global, so they return to their defaults for the other sources too. A source number
// out of range changes nothing.
void LoadSourceFactoryDefaults(const SettingsCommandContext& /*c*/, int source, IFactoryDefaultsSteps& h)
{
    if (source < 0 || source >= kMaxVideoSources)
        return;
    SetResetFlag(source, true);
    h.StopMediaTimer();
    if (QVX_SourceProcessor* p = GetSourceProcessor(source)) {
        QVX_ProcessorLock lock(*p);
        h.ResetTracker(source);
    }
    ResetEngineSourceSettings(source);
    ClearSourceScene(source);
    h.ResetSourceSettings(source);
    h.ApplyKeptFrameSize();
    ResetEventOptions();
    h.RefreshPanes(source);
    SetResetFlag(source, false);
    h.StartMediaTimer();
}
