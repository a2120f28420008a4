/*
 * Walks a binary settings store record by record, checks its structure and puts its values into
 * the live sources, event lists and display settings, while noting payload positions in an index.
 * Control runs from the record type through the payload to the apply step; records this class does
 * not handle itself go to a target object. Seeking and applying share that path, so a seek can
 * change live state unless checkOnly is set. The first damage found stops further record reading.
 * The header has to be read first, since it sets the version and source count later steps use.
 */
#include "vantor3/settings/settingsbinaryreader.h"

#include "vantor3/core/plausible.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/expervisualiz.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/loadrecordset.h"
#include "vantor3/settings/reconstruction.h"
#include "vantor3/settings/trackertables.h"
#include "vantor3/formats/storerecords.h"
#include "vantor3/formats/storerecordsb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <mutex>
#include <stdexcept>

using namespace settings;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Arena and zone colours are held blue, green, red, alpha 255; pure black marks an empty
// pixel of the drawing layers, so a stored black becomes red 1.
QVX_ZoneColor ZoneColour(const Rgb& c)
{
    Rgb v = c;
    if (v.r == 0 && v.g == 0 && v.b == 0)
        v.r = 1;
    return QVX_ZoneColor{v.b, v.g, v.r, 255};
}

// Packs the colour as COLORREF wants it, red in the lowest byte: red 255, green 128, blue 0 gives
// 255 + 128 * 256 = 33023.
COLORREF RefColour(const Rgb& c)
{
    return static_cast<COLORREF>(c.r) | (static_cast<COLORREF>(c.g) << 8) | (static_cast<COLORREF>(c.b) << 16);
}


// A false from the layout's Read makes the apply methods drop the record before they touch live
// state.
template <class R> bool Decode(std::span<const uint8_t> payload, R& record)
{
    ByteReader r(payload);
    return record.Read(r);
}

// Takes the first key of a record from the place the type table gives for it, or -1 for a type the
// table does not know. ApplyRecord passes it on as the source.
int32_t SourceKeyOf(uint16_t type, std::span<const uint8_t> payload)
{
    const StoreTypeInfo* info = FindStoreType(type);
    if (!info)
        return -1;
    return StoreRecordKeys(*info, payload)[0];
}

// Operations run from 0 to 3. The callers decide what another value means: a shape falls back to
// 0, a combination keeps the operation it was created with.
bool ValidOperation(int op) { return op >= 0 && op <= 3; }


// The types whose reader consumes the record while seeking (10112 is read by the frame-size
// checks and the apply loop only; 10091 by the apply loop).
constexpr uint16_t kSeekReadTypes[] = {
    10001, 10003, 10004, 10007, 10008, 10009, 10010, 10011, 10012, 10016, 10018, 10020, 10021, 10022,
    10025, 10026, 10027, 10028, 10030, 10032, 10033, 10034, 10035, 10037, 10039, 10040, 10041, 10043,
    10048, 10055, 10060, 10061, 10062, 10063, 10065, 10071, 10072, 10073, 10074, 10075, 10076, 10077,
    10079, 10081, 10083, 10084, 10085, 10086, 10087, 10089, 10090, 10092, 10093, 10094, 10095, 10096,
    10097, 10098, 10099, 10100, 10101, 10102, 10103, 10104, 10105, 10106, 10107, 10108, 10109, 10110,
    10111, 10113,
};

// SeekRecord uses this to choose between reading a passed record in full and stepping over its
// payload, so adding a type to the table lets a seek change live state for it.
bool HasSeekReader(uint16_t type)
{
    return std::find(std::begin(kSeekReadTypes), std::end(kSeekReadTypes), type) != std::end(kSeekReadTypes);
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadStoreFile(const std::filesystem::path& path, std::string* error)
{
    // The error_code overload keeps a missing file from throwing; it becomes an empty result with
    // a message, like the other failures here.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        if (error)
            *error = "cannot open " + path.string();
        return std::nullopt;
    }
    // Tested before the buffer is allocated, so that an oversized file costs no memory. A store of
    // exactly kMaxStoreSize bytes is still accepted.
    if (size > SettingsBinaryReader::kMaxStoreSize) {
        if (error)
            *error = "store larger than " + std::to_string(SettingsBinaryReader::kMaxStoreSize) + " bytes";
        return std::nullopt;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error)
            *error = "cannot open " + path.string();
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // An empty file skips the read and gives an empty vector, which is not the same as nullopt:
    // the file could be opened, and it is ReadHeader that turns it down as too short.
    if (size > 0 && !f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        if (error)
            *error = "cannot read " + path.string();
        return std::nullopt;
    }
    return bytes;
}

SettingsBinaryReader::SettingsBinaryReader(SettingsIndex& index, BinaryReaderOptions options)
    : m_index(index), m_options(options)
{
    Reset();
}

// Brings back the state of a new reader; the constructor relies on it too. It also clears
// checkOnly and the feature flags, so a caller has to set them after construction or reset. With
// the flags left false, tracking, behavior and 3D records are read past without being applied.
void SettingsBinaryReader::Reset()
{
    trackingSettings = behaviorSettings = threeDSettings = false;
    behaviorDefinitions = photometrySystem = multiWavelength = false;
    checkOnly = false;
    m_sourceCount = 0;
    // These counts stand until a table record brings its own: a 10020 record that comes before an
    // LED table sets at most 3 LEDs, a 10021 record before a marker table at most 12 markers.
    m_ledCount = 3;
    m_markerCount = 12;
    m_arenaShapeCount = m_arenaZoneCount = m_zoneShapeCount = 0;
    m_sequenceCount = m_eventCount = 0;
    m_version = 0;
    m_storedWidth.fill(0);
    m_storedHeight.fill(0);
    // Slots of the system's sources start at 640 x 480, the slots beyond them stay at 0 until a
    // record gives a size.
    for (int i = 0; i < m_options.systemSources && i < kMaxVideoSources; ++i) {
        m_storedWidth[i] = 640;
        m_storedHeight[i] = 480;
    }
    m_damaged = false;
    m_damageOffset = 0;
    m_problem.clear();
}

void SettingsBinaryReader::MarkDamaged(size_t offset, std::string problem)
{
    // The first problem wins. Damage reported later may be a mere consequence of it, and offset
    // and text must keep naming the place where things first went wrong.
    if (m_damaged)
        return;
    m_damaged = true;
    m_damageOffset = offset;
    m_problem = std::move(problem);
}

// Reads one record head and returns its type, leaving the store at the payload. A 0 ends the walk
// and has several causes: the end of the store, earlier damage, a stored type of 0, a head cut
// short or an unknown type. The last two also mark damage, so a normal end and a failure are told
// apart by the damage state, not by the return value.
uint16_t SettingsBinaryReader::ReadType(ByteReader& store)
{
    if (m_damaged || store.AtEnd())
        return 0;
    const size_t at = store.Position();
    if (store.Remaining() < kStoreRecordHeadSize) {
        MarkDamaged(at, "record header cut short at offset " + std::to_string(at));
        store.Seek(store.Size());
        return 0;
    }
    store.Skip(4);  // the "QVX_" tag is not examined
    const uint16_t type = store.U16();
    if (type == 0)
        return 0;
    if (!FindStoreType(type)) {
        MarkDamaged(at, "unknown record type " + std::to_string(type) + " at offset " + std::to_string(at));
        // An unknown type cannot be stepped over, because the payload length comes from the type
        // table. Moving to the end makes AtEnd true as well, so loops over the store stop.
        store.Seek(store.Size());
        return 0;
    }
    return type;
}

// Returns the payload as a view and moves the store past it. The view owns nothing, so it must not
// outlive the bytes the store reads from. Nothing is returned when the length cannot be worked out
// or runs past the end, and the store is then marked damaged.
std::optional<std::span<const uint8_t>> SettingsBinaryReader::TakePayload(ByteReader& store, uint16_t type)
{
    const size_t at = store.Position();
    const StoreTypeInfo* info = FindStoreType(type);
    std::optional<size_t> length;
    if (info) {
        // The length is worked out on a second reader, so the store itself still stands at the
        // payload's start when the view is taken below.
        ByteReader probe(store.Bytes(at, store.Remaining()));
        length = StorePayloadLength(*info, probe);
    }
    if (!length || *length > store.Remaining()) {
        // Here at is the start of the payload; taking off the head size gives the record's own
        // offset, the same base ReadType uses in its messages.
        MarkDamaged(at - kStoreRecordHeadSize, "record " + std::to_string(type) + " cut short at offset " +
                                                   std::to_string(at - kStoreRecordHeadSize));
        store.Seek(store.Size());
        return std::nullopt;
    }
    std::span<const uint8_t> payload = store.Bytes(at, *length);
    store.Skip(*length);
    return payload;
}

// Reads the store's fixed head and record 10000 and leaves the store at the record after it. It
// has to run before records are applied or checked, because it clears the index and sets the
// version and source count. With checkOnly set, the index and the live sources stay untouched,
// while the counts and trackingMode are still filled in.
bool SettingsBinaryReader::ReadHeader(ByteReader& store, int& sourceCount, int& trackingMode)
{
    if (!checkOnly)
        m_index.Clear();
    store.Seek(0);
    // The three parts are measured together, so the fixed reads below need no length tests of
    // their own.
    if (store.Remaining() < kStoreHeaderSize + kStoreRecordHeadSize + Store10000::kPayloadSize) {
        MarkDamaged(0, "store shorter than its header and first record");
        store.Seek(store.Size());
        return false;
    }
    store.Skip(kStoreHeaderSize);
    store.Skip(4);
    (void)store.U16();  // the first record's type is checked by the loader
    const size_t position = store.Position();
    // The position is that of the payload, not of the head, as ReadRecord does it for the records
    // that follow. The three keys are -1 because this record has none.
    if (!checkOnly)
        m_index.Add({10000, -1, -1, -1, static_cast<int64_t>(position)});
    Store10000 head;
    head.Read(store);
    m_version = head.version;
    // Limited by the store and by the system: a store of 4 sources on a system with 2 gives 2, and
    // a negative count gives 0.
    m_sourceCount = std::clamp(head.numberOfSources, 0, std::min(m_options.systemSources, kMaxVideoSources));
    sourceCount = m_sourceCount;

    if (!checkOnly) {
        int rate = head.cameraFrameRate;
        // A rate of 0 or below counts as not stored and is passed over quietly. An implausible
        // positive rate marks damage, after which ReadType returns 0 and no further record is
        // read.
        if (rate > 0 && !plausible::FrameRate(rate)) {
            MarkDamaged(position - kStoreRecordHeadSize,
                        "record 10000: the frame rate " + std::to_string(rate) + " is out of range");
            rate = 0;  // the sources keep theirs
        }
        const CVantorEdition& ed = m_options.edition;
        if (!ed.IsThreeWavelengthPhotometry() && !ed.IsTwoWavelengthPhotometry() && rate > 0 &&
            m_options.triggerBoxOpen && m_options.target)
            m_options.target->RequestTriggerBoxFrameRate(rate);
        for (int i = 0; i < m_sourceCount; ++i) {
            QVX_SourceProcessor* p = GetSourceProcessor(i);
            // A played file goes back to its normal playback before the stored rate and speed.
            if (p && p->IsVideoFileOpen()) {
                p->ResetFilePlaySpeed();
                if (m_options.target)
                    m_options.target->SetFilePlaySpeed(i, 0);
            }
            if (!p || rate <= 0)
                continue;
            QVX_ProcessorLock lock(*p);
            if (p->GetSourceType() == kSourceTypeCamera && m_options.cameraMaxFrameRate > 0 &&
                rate > m_options.cameraMaxFrameRate)
                rate = m_options.cameraMaxFrameRate;  // kept for the sources that follow
            // The stored rate is source 0's: each camera takes what it runs at (a fiber camera
            // paced at 15 frames per second keeps 15), and its recorder follows the camera.
            if (QVX_Source* s = GetSource(i)) {
                s->ApplyStoredFrameRate(rate);
            } else {
                p->SetFrameRate(rate);
                p->SetRecordingFrameRate(rate);
            }
        }
        // Speeds 0 to 5 are handed on for every counted source, after the loop above has put open
        // files back to normal playback. A stored 7, for example, leaves things as that loop left
        // them.
        if (m_sourceCount >= 1 && head.filePlaySpeed >= 0 && head.filePlaySpeed <= 5 && m_options.target)
            for (int i = 0; i < m_sourceCount; ++i)
                m_options.target->SetFilePlaySpeed(i, head.filePlaySpeed);
    }
    // With no source the caller's trackingMode keeps its value. A mode outside 1 to 4 becomes 0,
    // for which CheckTrackerSettings compares nothing.
    if (m_sourceCount >= 1)
        trackingMode = head.trackingMode >= 1 && head.trackingMode <= 4 ? head.trackingMode : 0;
    return true;
}

// Peeks at the camera rate in record 10000 without changing the reader's state or a live source.
// It reads from the store's current position, so the store must stand at its beginning. The rate
// comes back as stored, with no range test, and 0 also stands for a store that is too short.
int SettingsBinaryReader::ReadStoredFrameRate(ByteReader& store)
{
    const size_t need = kStoreHeaderSize + kStoreRecordHeadSize + Store10000::kPayloadSize;
    if (store.Remaining() < need)
        return 0;
    store.Skip(kStoreHeaderSize + kStoreRecordHeadSize);
    Store10000 head;
    head.Read(store);
    return head.cameraFrameRate;
}

// Moves forward from the current position to the next record of the wanted type and stops at its
// payload, which the caller then collects with TakePayload. Records passed on the way go through
// ReadRecord if they have a seek reader, so unless checkOnly is set they are indexed and applied
// just as in ApplyAll.
bool SettingsBinaryReader::SeekRecord(ByteReader& store, uint16_t type)
{
    while (!store.AtEnd() && !m_damaged) {
        const uint16_t t = ReadType(store);
        if (t == 0)
            return false;
        // Tested before the payload is consumed, so the wanted record itself is neither indexed
        // nor applied by the seek.
        if (t == type)
            return true;
        if (!HasSeekReader(t)) {
            // Consumed all the same: its length is known, and reading on inside its payload
            // would take payload bytes for record headers.
            if (!TakePayload(store, t))
                return false;
            continue;
        }
        if (!ReadRecord(store, t))
            return false;
    }
    return false;
}

// Reads and applies records from the current position on, so ReadHeader has to have moved past
// record 10000 first. Damage ends the loop, and records applied before that point keep their
// effect.
void SettingsBinaryReader::ApplyAll(ByteReader& store)
{
    while (!store.AtEnd() && !m_damaged) {
        const uint16_t t = ReadType(store);
        if (t == 0)
            return;
        if (!ReadRecord(store, t))
            return;
    }
}

// Files a record under its type and its three keys together with the position of its payload, so
// that a later rewrite can address it. The keys are read from the payload at the places the type
// table gives.
void SettingsBinaryReader::Index(uint16_t type, std::span<const uint8_t> payload, size_t position)
{
    const StoreTypeInfo* info = FindStoreType(type);
    if (!info)
        return;
    const auto keys = StoreRecordKeys(*info, payload);
    m_index.Add({type, keys[0], keys[1], keys[2], static_cast<int64_t>(position)});
}

// Takes one payload, tests its frame size, then indexes and applies it. The payload is consumed
// before anything is decided, so the store stands at the next head even when the record is not
// used. False is returned only after damage has been marked; a payload whose layout cannot be
// decoded is skipped and still returns true.
bool SettingsBinaryReader::ReadRecord(ByteReader& store, uint16_t type)
{
    const size_t position = store.Position();
    std::optional<std::span<const uint8_t>> payload = TakePayload(store, type);
    if (!payload)
        return false;
    if (type == 10039 || type == 10112) {
        // The frame sizes are kept in check-only mode too: the frame-size checks compare them.
        if (type == 10039) {
            Store10039 r;
            if (Decode(*payload, r)) {
                if (!plausible::FrameSize(r.width, r.height))
                    return RefuseFrameSize(position, type, r.width, r.height);
                // A 10039 record has one size for all sources, so it fills every slot; a 10112
                // record that follows replaces just the slot of its own source.
                for (int i = 0; i < kMaxVideoSources; ++i) {
                    m_storedWidth[i] = r.width;
                    m_storedHeight[i] = r.height;
                }
            }
        } else {
            Store10112 r;
            if (Decode(*payload, r) && !plausible::FrameSize(r.frameWidth, r.frameHeight))
                return RefuseFrameSize(position, type, r.frameWidth, r.frameHeight);
            FrameSizeOfRecord(*payload);
        }
    }
    // A check-only pass ends here, with the sizes known and neither the index nor the live objects
    // changed.
    if (checkOnly)
        return true;
    // The legacy layouts 10007, 10040, 10048 and 10096 are read past and never indexed: no
    // rewrite may address them.
    if (type != 10007 && type != 10040 && type != 10048 && type != 10096)
        Index(type, *payload, position);
    // The apply methods throw when a value is out of range, such as a zone number
    // CheckStoredNumber refuses. Catching it around the one call ties the problem to this record
    // and its offset, and ends the walk in the same way as a structural error.
    try {
        ApplyRecord(type, *payload);
    } catch (const std::exception& e) {
        // A value the live objects refuse: the store is treated as damaged at this record.
        MarkDamaged(position - kStoreRecordHeadSize, "record " + std::to_string(type) + " at offset " +
                                                          std::to_string(position - kStoreRecordHeadSize) +
                                                          " could not be applied: " + e.what());
        return false;
    }
    return true;
}

bool SettingsBinaryReader::RefuseFrameSize(size_t position, uint16_t type, long long width, long long height)
{
    // No camera or file delivers such a frame: the scene cannot be fitted to it, and the
    // frame-size checks must not take it for a size.
    MarkDamaged(position - kStoreRecordHeadSize, "record " + std::to_string(type) + " at offset " +
                                                     std::to_string(position - kStoreRecordHeadSize) +
                                                     ": frame size " + std::to_string(width) + " x " +
                                                     std::to_string(height) + " is out of range");
    return false;
}

void SettingsBinaryReader::CheckStoredNumber(const char* what, int32_t index)
{
    // A number beyond any count would overflow in the element's label and be written back into
    // stores and recordings: the store is damaged at this record (before the element is added).
    if (!plausible::Index(index))
        throw std::runtime_error(std::string("the ") + what + " " + std::to_string(index) + " is out of range");
}

// Keeps the record's size for its source and returns that source, or -1 when the layout cannot be
// read. A source outside the slots stores nothing but is still returned, so callers must test the
// number before they use it as an index.
int SettingsBinaryReader::FrameSizeOfRecord(std::span<const uint8_t> payload)
{
    Store10112 r;
    if (!Decode(payload, r))
        return -1;
    if (InSlots(r.source)) {
        m_storedWidth[r.source] = r.frameWidth;
        m_storedHeight[r.source] = r.frameHeight;
    }
    return r.source;
}

// Sends a record to its handler by type. The first switch holds what this class applies itself,
// and each of its cases returns, so those types never reach the target. The remaining types go to
// the target once the source and the feature flags allow it.
void SettingsBinaryReader::ApplyRecord(uint16_t type, std::span<const uint8_t> payload)
{
    switch (type) {
    case 10022: ApplyArena(payload); return;
    case 10025:
    case 10026:
    case 10027:
    case 10028: ApplyShape(type, payload); return;
    case 10076: ApplyStaticZone(payload); return;
    case 10077: ApplyDynamicZone(payload); return;
    case 10030: ApplySequence(payload); return;
    case 10090: ApplySequenceZone(payload); return;
    case 10107: ApplyTrackingEvent(payload); return;
    case 10083:
    case 10105: ApplyOlderTrackingEvent(type, payload); return;
    case 10100:
    case 10101: ApplyCombination(type, payload); return;
    case 10084:
    case 10035: ApplyOlderCombination(type, payload); return;
    case 10004:
    case 10103: ApplyOlderViewInfo(type, payload); return;
    case 10086: ApplyInputEvent(payload); return;
    case 10075:
    case 10094: ApplyEventOptions(type, payload); return;
    case 10016: ApplyLedTable(payload); return;
    case 10018: ApplyMarkerTable(payload); return;
    case 10020:
    case 10021:
    case 10043: ApplyByteArray(type, payload); return;
    case 10065: ApplyMarkerHsv(payload); return;
    case 10093: ApplyMarkerAreas(payload); return;
    case 10112: ApplyViewInfo(payload); return;
    // The frame size: kept above for the frame-size checks, nothing else to apply.
    case 10039: return;
    case 10098: ApplyFiberConstants(payload); return;
    case 10008: ApplyBrightnessContrast(payload); return;
    case 10091:
        // The group track view's options: indexed everywhere, applied where the view exists.
        if (m_options.edition.IsPhotometrySystem() || m_options.edition.HasEditionFlagIOnly()) {
            Store10091 r;
            if (Decode(payload, r)) {
                TheExperVisualiz().groupNamePosition = r.groupNamePosition != 0 ? 1 : 0;
                TheExperVisualiz().background = r.groupBackground != 0 ? 1 : 0;
            }
        }
        return;
    default: break;
    }
    if (!m_options.target)
        return;
    const int32_t source = SourceKeyOf(type, payload);
    const StoreTypeInfo* info = FindStoreType(type);
    // A first key at offset 0 marks a payload that opens with its source number. Records of
    // another shape skip the source test and reach the target with whatever first key SourceKeyOf
    // found.
    const bool perSource = info && info->keyOffsets[0] == 0;
    // A record addressed to one source applies only to a source of the system.
    if (perSource && !IsSystemSource(source))
        return;
    // The 3D, tracker and connection records follow the edition's feature flags: only the 3D
    // marker connections are 3D records; the LED and marker connections belong to the editions
    // that track them.
    switch (type) {
    case 10061:
    case 10071:
        if (!threeDSettings)
            return;
        break;
    case 10062: case 10063:
        if (!m_options.edition.HasEditionFlagDFIOrJ() && !m_options.edition.IsPhotometrySystem())
            return;
        break;
    case 10032: case 10033:
    case 10072: case 10073: case 10074: case 10087: case 10088: case 10092: case 10102:
    case 10055: case 10097: case 10089:
        if (!trackingSettings)
            return;
        break;
    case 10104: case 10113: case 10099:
        // The photometry display and LED schedule exist in the three- and two-wavelength editions.
        if (!multiWavelength)
            return;
        break;
    default:
        break;
    }
    // The payload is handed over undecoded and is still a view into the store's bytes.
    m_options.target->Apply(type, source, payload);
}

void SettingsBinaryReader::ApplyBrightnessContrast(std::span<const uint8_t> payload)
{
    Store10008 r;
    if (!Decode(payload, r) || !IsSystemSource(r.source))
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(r.source);
    if (!p)
        return;
    // Version 420 stores tenths, version 410 whole units; other versions' bytes mean neither.
    float scale = 0;
    // A stored 125 becomes 12.5 in a version 420 store and stays 125 in a version 410 store. The
    // version comes from record 10000; before ReadHeader it is 0, and the record would be ignored.
    if (m_version == 420)
        scale = 10.0f;
    else if (m_version == 410)
        scale = 1.0f;
    else
        return;
    p->SetBrightness(static_cast<float>(r.brightness) / scale);
    p->SetContrast(static_cast<float>(r.contrast) / scale);
}

// ---- the scene ------------------------------------------------------------------------------------

void SettingsBinaryReader::ApplyArena(std::span<const uint8_t> payload)
{
    Store10022 r;
    if (!Decode(payload, r) || !IsSystemSource(r.source))
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(r.source);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    QVX_Arena* arena = p->EnsureArena();
    if (!arena)
        return;
    // The record fills in the arena's own fields only; its shapes arrive as records of their own
    // and are added by ApplyShape.
    arena->index = r.index;
    arena->SetName(r.name);
    arena->outline = r.outline;
    arena->fill = r.fill;
    arena->outlineColor = ZoneColour(r.outlineColor);
    arena->fillColor = ZoneColour(r.fillColor);
    arena->grouped = r.grouped;
    m_arenaShapeCount = std::max(0, r.numShapes);
    m_arenaZoneCount = std::max(0, r.numZones);
}

// Adds one circle, ellipse, rectangle or freehand shape to the arena, or to a zone when the stored
// zone is 0 or higher. The zone is addressed by its position in the source's list, so the zone's
// record has to be applied before those of its shapes; a shape for a position that does not exist
// is dropped.
void SettingsBinaryReader::ApplyShape(uint16_t type, std::span<const uint8_t> payload)
{
    int source = -1, zone = -1, op = 0;
    float x = 0, y = 0, s1 = 0, s2 = 0, angle = 0;
    Store10028 free;
    if (type == 10028) {
        if (!Decode(payload, free))
            return;
        source = free.source;
        zone = free.zone;
        op = free.operation;
        angle = free.angle;
    } else {
        Store10025 r;  // the three kinds share one layout
        if (!Decode(payload, r))
            return;
        source = r.source;
        zone = r.zone;
        op = r.operation;
        x = r.centerX;
        y = r.centerY;
        s1 = r.halfWidth;
        s2 = r.halfHeight;
        angle = r.angle;
    }
    if (!IsSystemSource(source))
        return;
    // A value beyond any frame (or not a number) comes from a damaged record and would overflow
    // the polygon arithmetic.
    bool sane = plausible::Shape(x, y, s1, s2, angle);
    for (const PointF& pt : free.points.points)
        sane = sane && plausible::Point(pt.x, pt.y);
    if (!sane)
        throw std::runtime_error("a shape value is out of range");
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p)
        return;
    // An operation the writer never stores combines as a union.
    if (!ValidOperation(op))
        op = 0;
    // Taken before the zone count is read, so that the zone found here is still the one the shape
    // is added to further down.
    QVX_ProcessorLock lock(*p);
    if (zone >= 0 && zone >= p->GetZoneCount())
        return;
    QVX_Shape* shape = nullptr;
    if (type == 10028) {
        QVX_FreehandShape* f = zone < 0 ? p->AddArenaFreehand(angle, op) : p->AddZoneFreehand(zone, angle, op);
        if (f) {
            for (const PointF& pt : free.points.points)
                f->AddPoint(pt.x, pt.y);
            // Comes after the loop, so that the contour is built from the full set of points.
            f->BuildContour();
        }
        shape = f;
    } else if (zone < 0) {
        shape = type == 10025   ? p->AddArenaCircle(x, y, s1, s2, angle, op)
                : type == 10026 ? p->AddArenaEllipse(x, y, s1, s2, angle, op)
                                : p->AddArenaRectangle(x, y, s1, s2, angle, op);
    } else {
        shape = type == 10025   ? p->AddZoneCircle(zone, x, y, s1, s2, angle, op)
                : type == 10026 ? p->AddZoneEllipse(zone, x, y, s1, s2, angle, op)
                                : p->AddZoneRectangle(zone, x, y, s1, s2, angle, op);
    }
    // A null shape means nothing was added, so the scene needs no rebuild.
    if (shape)
        p->RebuildScene();
}

// The fields a static zone record (10076) and a dynamic zone record (10077) share: code
// ("<prefix><source>.<zone>"), label, name, outline and fill with their colours, and the
// arena's transparency.
template <class ZoneRecord>
static void ApplyZoneCommon(QVX_BasicZOI& zone, const ZoneRecord& r, QVX_SourceProcessor& p,
                            const char* codePrefix)
{
    char text[64];
    zone.index = r.index;
    // Numbers are stored from 0 and shown from 1: source 0 with index 2 and the prefix ZS gives
    // the code ZS1.3 and the label Zone 3. Both callers run CheckStoredNumber first, which keeps
    // the index in a range where adding 1 is harmless.
    std::snprintf(text, sizeof text, "%s%d.%d", codePrefix, r.source + 1, r.index + 1);
    zone.SetCode(text);
    std::snprintf(text, sizeof text, "Zone %d", r.index + 1);
    zone.SetLabel(text);
    zone.SetName(r.name);
    zone.outline = r.outline;
    zone.fill = r.fill;
    zone.transparency = p.GetArenaTransparency();
    zone.outlineColor = ZoneColour(r.outlineColor);
    zone.fillColor = ZoneColour(r.fillColor);
}

// The analysis side of a zone or zone sequence a record adds in the photometry editions and the
// flag-I-only edition: an analysis event of the source for it (averaged centre of gravity) and,
// once every earlier source has it too, the analysis element the Analysis Parameters pane shows.
// Without it a loaded store would leave the pane with the global element only. The caller holds
// the source's processor lock.
static bool HasAnalysisElements(const CVantorEdition& e) { return e.IsPhotometrySystem() || e.HasEditionFlagIOnly(); }

// The position is the zone's place in its source's list. A zone added to source 1 at position 2
// gets its shared element only if source 0 already has at least 3 zones; a zone of source 0 has no
// earlier source to wait for. The analysis event is added in either case.
static void AddZoneAnalysis(QVX_SourceProcessor& p, int source, int position)
{
    if (QVX_TrackEventAnal* e = p.AddAnalysisEvent()) {
        e->SetTarget(QVX_EventZone);
        e->zone = position;
        e->useAveragedCG = 1;
    }
    for (int i = 0; i < source; ++i) {
        QVX_SourceProcessor* q = GetSourceProcessor(i);
        const QVX_Arena* a = q ? q->GetArena() : nullptr;
        if (!a || a->GetZoneCount() <= position)
            return;
    }
    QVX_AnalElemList& list = GlobalAnalElemList();
    // The list is shared by all sources, and each source with a zone at this position can come
    // this far, so the test keeps the element from being inserted twice.
    if (!list.HasZoneElement(position))
        list.InsertZoneElement(position);
}

static void AddSequenceAnalysis(QVX_SourceProcessor& p, int source, int position)
{
    if (QVX_TrackEventAnal* e = p.AddAnalysisEvent()) {
        e->SetTarget(QVX_EventZoneSequence);
        e->zone = position;
        e->useAveragedCG = 1;
    }
    // With files as input and session mode 0, a sequence gets its analysis event but no shared
    // element.
    if (TheVideoConfig().IsFiles() && MainExperimentList().GetSessionMode() == 0)
        return;
    for (int i = 0; i < source; ++i) {
        QVX_SourceProcessor* q = GetSourceProcessor(i);
        if (!q || q->GetSequenceCount() <= position)
            return;
    }
    QVX_AnalElemList& list = GlobalAnalElemList();
    if (!list.HasSequenceElement(position))
        list.InsertSequenceElement(position);
}

void SettingsBinaryReader::ApplyStaticZone(std::span<const uint8_t> payload)
{
    Store10076 r;
    if (!Decode(payload, r))
        return;
    m_zoneShapeCount = behaviorSettings ? std::max(0, r.numShapes) : 0;
    if (!behaviorSettings || !IsSystemSource(r.source))
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(r.source);
    if (!p)
        return;
    // Called before the zone is added, so that its exception, caught in ReadRecord, leaves no
    // half-filled zone in the list.
    CheckStoredNumber("zone number", r.index);
    QVX_ProcessorLock lock(*p);
    QVX_BasicZOI* zone = p->AddStaticZone();
    if (!zone)
        return;
    ApplyZoneCommon(*zone, r, *p, "ZS");
    // A new zone is the last in the list, so its position is the count less 1. Zones of a source
    // that is not behavioral get no analysis entry.
    if (HasAnalysisElements(m_options.edition) && IsBehavioralSource(r.source))
        AddZoneAnalysis(*p, r.source, p->GetZoneCount() - 1);
    // Done after ApplyZoneCommon, which sets the ordinary code and label; the other way round,
    // those would replace the fiber names. Index 0 gives F1 and Fiber 1.
    if (p->IsPhotometryView()) {
        // A photometry view's zone is a fiber: "F<n>" and "Fiber <n>".
        char text[32];
        std::snprintf(text, sizeof text, "F%d", r.index + 1);
        zone->SetCode(text);
        std::snprintf(text, sizeof text, "Fiber %d", r.index + 1);
        zone->SetLabel(text);
    }
    zone->grouped = r.grouped;
    zone->hidden = r.hidden;
    zone->threshold = r.threshold;
}

// Follows the steps of ApplyStaticZone, with LED and marker numbers in place of the grouped and
// hidden flags. Both kinds of zone take their position from the same GetZoneCount, so the order of
// the zone records in the store decides which zone a shape record's position refers to.
void SettingsBinaryReader::ApplyDynamicZone(std::span<const uint8_t> payload)
{
    Store10077 r;
    if (!Decode(payload, r))
        return;
    m_zoneShapeCount = behaviorSettings ? std::max(0, r.numShapes) : 0;
    if (!behaviorSettings || !IsSystemSource(r.source))
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(r.source);
    if (!p)
        return;
    CheckStoredNumber("dynamic zone number", r.index);
    QVX_ProcessorLock lock(*p);
    QVX_DynamicZOI* zone = p->AddDynamicZone();
    if (!zone)
        return;
    ApplyZoneCommon(*zone, r, *p, "ZD");
    if (HasAnalysisElements(m_options.edition))
        AddZoneAnalysis(*p, r.source, p->GetZoneCount() - 1);
    zone->threshold = r.threshold;
    zone->ledNumber = r.led;
    zone->markerNumber = r.marker;
}

// Adds a sequence without members; its zones follow in 10090 records, which find the sequence by
// its position. The colours are copied as red, green, blue, without the reordering and the change
// of black that ZoneColour makes for zones.
void SettingsBinaryReader::ApplySequence(std::span<const uint8_t> payload)
{
    Store10030 r;
    if (!Decode(payload, r) || !behaviorSettings || !IsSystemSource(r.source))
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(r.source);
    if (!p)
        return;
    CheckStoredNumber("sequence number", r.index);
    QVX_ProcessorLock lock(*p);
    QVX_ZoneSeq* seq = p->AddZoneSequence();
    if (!seq)
        return;
    seq->SetIndex(r.source, r.index);
    seq->name = r.name;
    seq->outlined = r.outlined;
    seq->filled = r.filled;
    seq->outlineColor[0] = r.outlineColor.r;
    seq->outlineColor[1] = r.outlineColor.g;
    seq->outlineColor[2] = r.outlineColor.b;
    seq->fillColor[0] = r.fillColor.r;
    seq->fillColor[1] = r.fillColor.g;
    seq->fillColor[2] = r.fillColor.b;
    if (HasAnalysisElements(m_options.edition))
        AddSequenceAnalysis(*p, r.source, p->GetSequenceCount() - 1);
}

void SettingsBinaryReader::ApplySequenceZone(std::span<const uint8_t> payload)
{
    Store10090 r;
    if (!Decode(payload, r) || !behaviorSettings || !IsSystemSource(r.source))
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(r.source);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    // A member of a sequence that was not loaded is dropped.
    if (r.sequence < 0 || r.sequence >= p->GetSequenceCount())
        return;
    // A member is added in two steps: first a new place at the end, then the zone number written
    // to it, with the count less 1 as its position. Both run under one lock, so the last place is
    // still the one just added.
    if (!p->AddSequenceZone(r.sequence))
        return;
    p->SetSequenceZone(r.sequence, p->GetSequenceZoneCount(r.sequence) - 1, r.zone);
}

void SettingsBinaryReader::ApplyTrackingEvent(std::span<const uint8_t> payload)
{
    Store10107 r;
    if (Decode(payload, r))
        AddTrackingEvent(r, true, true);
}

namespace {

// The fields every tracking-event layout shares, copied into the fullest one.
template <class Older> Store10107 Widened(const Older& o)
{
    Store10107 r;
    r.source = o.source;
    r.position = o.position;
    r.threshold = o.threshold;
    r.angleTolerance = o.angleTolerance;
    r.index = o.index;
    r.name = o.name;
    r.target = o.target;
    r.zone = o.zone;
    r.timeThreshold = o.timeThreshold;
    r.condition = o.condition;
    r.activeLed = o.activeLed;
    r.activeMarker = o.activeMarker;
    r.ledVector = o.ledVector;
    r.markerVector = o.markerVector;
    r.ledConnection = o.ledConnection;
    r.markerConnection = o.markerConnection;
    r.headDirectionType = o.headDirectionType;
    r.headDirectionZone = o.headDirectionZone;
    r.headZoneCorrection = o.headZoneCorrection;
    r.headLeds = o.headLeds;
    r.headMarkers = o.headMarkers;
    r.bitNumber = o.bitNumber;
    r.signalType = o.signalType;
    r.pulseDuration = o.pulseDuration;
    r.color = o.color;
    r.animated = o.animated;
    r.useAveragedCG = o.useAveragedCG;
    // The older layouts keep a photometry event's threshold in the one threshold field.
    r.photoThresholdRaw = o.threshold;
    r.photoThresholdComputed = o.threshold;
    return r;
}

}  // namespace

// Brings two older layouts onto the path of 10107, so that the rules for filling an event exist
// only once, in AddTrackingEvent. The 10105 layout has its own data source field, which is copied
// over after the shared fields. The 10083 layout goes in with both flags false, as its data source
// and raw threshold are not taken from the store.
void SettingsBinaryReader::ApplyOlderTrackingEvent(uint16_t type, std::span<const uint8_t> payload)
{
    if (type == 10105) {
        Store10105 o;
        if (!Decode(payload, o))
            return;
        Store10107 r = Widened(o);
        r.photoDataSource = o.photoDataSource;
        AddTrackingEvent(r, true, true);
        return;
    }
    Store10083 o;
    if (Decode(payload, o))
        AddTrackingEvent(Widened(o), false, false);
}

// Creates one tracking event at the end of the source's list and fills it from the widest layout.
// Where rawStored or dataSourceStored is false, the event keeps the raw threshold or threshold
// kind it was created with. The number is checked before the event is added, so a refused one
// leaves the list unchanged.
void SettingsBinaryReader::AddTrackingEvent(const Store10107& r, bool rawStored, bool dataSourceStored)
{
    if (!behaviorSettings || !IsSystemSource(r.source))
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(r.source);
    if (!p)
        return;
    CheckStoredNumber("event number", r.index);
    QVX_ProcessorLock lock(*p);
    // The count before AddEvent is the position of the new event, which the processor's setters
    // ask for. The stored r.index is the event's own number and can differ from that position.
    const int k = p->GetEventCount();
    QVX_TrackEvent* e = p->AddEvent();
    if (!e)
        return;
    e->number = r.index;
    p->SetEventName(k, r.name);
    p->SetEventLabel(k, p->FormatEventShortName(r.index));  // the helper numbers from 1
    if (r.target >= 0 && r.target <= 6)
        p->SetEventTarget(k, r.target);
    // The unit of the threshold depends on the target: it is taken as stored for speed and turned
    // from degrees into radians for the two angle targets, so 90 becomes about 1.571. For other
    // targets the field keeps its created value.
    if (r.target == QVX_EventSpeed)
        e->threshold = r.threshold;
    else if (r.target == QVX_EventHeadDirObject || r.target == QVX_EventConnectionAngle)
        e->threshold = r.threshold * kPi / 180.0;  // stored in whole degrees
    e->angleTolerance = r.angleTolerance * kPi / 180.0;
    if (r.target == QVX_EventZone || r.target == QVX_EventZoneSequence || r.target == QVX_EventPhotometry)
        e->zone = r.zone;
    e->timeThreshold = r.timeThreshold;
    e->condition = r.condition;
    e->activeLed = r.activeLed;
    e->activeMarker = r.activeMarker;
    // Both the target and the photometrySystem flag are needed, so on a system without photometry
    // these thresholds stay as created even though the event itself is loaded.
    if (r.target == QVX_EventPhotometry && photometrySystem) {
        // A data source other than 0 (raw) and 1 (computed) leaves the event's as created.
        if (dataSourceStored && (r.photoDataSource == 0 || r.photoDataSource == 1))
            e->thresholdKind = r.photoDataSource;
        if (rawStored)
            e->rawThreshold = r.photoThresholdRaw;
        e->dffThreshold = r.photoThresholdComputed;
    }
    for (int i = 0; i < 2; ++i) {
        e->ledVectorPoints[i] = r.ledVector[i];
        e->markerVectorPoints[i] = r.markerVector[i];
        e->ledConnections[i] = r.ledConnection[i];
        e->markerConnections[i] = r.markerConnection[i];
    }
    e->headDirectionType = r.headDirectionType;
    e->headDirectionZone = r.headDirectionZone;
    e->headZoneCorrection = r.headZoneCorrection;
    for (int i = 0; i < 4; ++i) {
        e->headLeds[i] = r.headLeds[i];
        e->headMarkers[i] = r.headMarkers[i];
    }
    // With no open trigger box the stored bit is replaced by -1, so the event is not tied to an
    // output line.
    e->outputLine = m_options.triggerBoxOpen ? r.bitNumber : -1;
    // A stored 2 (an older pulse form) is a pulse; other values leave the type as created.
    if (r.signalType == 0 || r.signalType == 1 || r.signalType == 2)
        e->signalType = r.signalType == 0 ? 0 : 1;
    e->pulseDuration = r.pulseDuration;
    e->color = RefColour(r.color);
    e->animated = r.animated;
    e->useAveragedCG = r.useAveragedCG;
}

// Adds a combination to the global list for 10101 and to the list of one source for 10100. The
// operands' numbers, views and kinds are copied as references and are not looked up here, so this
// step does not depend on the events they name being there.
void SettingsBinaryReader::ApplyCombination(uint16_t type, std::span<const uint8_t> payload)
{
    Store10100 r;  // 10101 shares the layout
    if (!Decode(payload, r) || !behaviorSettings)
        return;
    CheckStoredNumber("combination number", r.index);
    // Writes into the element in place, so it is called below with the lock of the owning list or
    // source held. An operation or signal type out of range leaves the value the combination was
    // created with.
    auto fill = [&](QVX_EventComb& c) {
        c.number = r.index;
        c.SetName(r.name);
        if (ValidOperation(r.operation))
            c.operation = r.operation;
        const int32_t n[2] = {r.event1Number, r.event2Number};
        const int32_t v[2] = {r.event1View, r.event2View};
        const int32_t k[2] = {r.event1Type, r.event2Type};
        for (int i = 0; i < 2; ++i) {
            c.operands[i].index = n[i];
            c.operands[i].source = v[i];
            // A kind other than -1, 0, 1 and 3 leaves the created kind, while index and source are
            // set all the same.
            if (k[i] == -1 || k[i] == 0 || k[i] == 1 || k[i] == 3)
                c.operands[i].kind = k[i];
        }
        if (r.signalType >= 0 && r.signalType <= 1)
            c.signalType = r.signalType;
        c.pulseDuration = r.pulseDuration;
        c.color = RefColour(r.color);
        c.animated = r.animated;
    };
    const int bit = m_options.triggerBoxOpen ? r.bitNumber : -1;
    if (type == 10101) {
        QVX_GlobalEventLists& lists = GlobalEventLists();
        std::scoped_lock lock(lists.GetLock());
        // Read under the same lock as the add, so it is the position of the new entry when the
        // output line is set.
        const int pos = lists.GetGlobalCombCount();
        QVX_EventComb* c = lists.AddGlobalEventComb();
        if (!c)
            return;
        fill(*c);
        lists.SetGlobalCombOutputLine(pos, bit);
        return;
    }
    if (!IsSystemSource(r.source))
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(r.source);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    const int pos = p->GetCombinationCount();
    QVX_EventComb* c = p->AddEventCombination();
    if (!c)
        return;
    fill(*c);
    c->SetLabel(p->FormatCombinationShortName(r.index));  // the helper numbers from 1
    p->SetCombinationBitNumber(pos, bit);
}

// Loads the older layout, global for 10035 and per source for 10084. Here the operands are tested
// and resolved while loading, so the events and combinations they name have to come earlier in the
// store. An operand that fails the test is left empty, and the combination itself is still added.
void SettingsBinaryReader::ApplyOlderCombination(uint16_t type, std::span<const uint8_t> payload)
{
    Store10084 r;  // 10035 shares the layout
    if (!Decode(payload, r) || !behaviorSettings)
        return;
    CheckStoredNumber("combination number", r.index);
    auto fill = [&](QVX_EventComb& c) {
        c.number = r.index;
        c.SetName(r.name);
        c.color = RefColour(r.color);
        c.animated = r.animated;
        if (ValidOperation(r.operation))
            c.operation = r.operation;
        // An older 2 is folded into 1, as for tracking events; another value leaves the type as
        // created.
        if (r.signalType == 0)
            c.signalType = 0;
        else if (r.signalType == 1 || r.signalType == 2)
            c.signalType = 1;
        c.pulseDuration = r.pulseDuration;
    };
    const int bit = m_options.triggerBoxOpen ? r.bitNumber : -1;
    // The operands as (event, source) pairs: a source of the system names its tracking event; a
    // negative source names a combination of the same list. The references are taken through
    // the resolvers, which refuse an element that does not exist (also one beyond the list) and
    // a combination that would depend on itself.
    const int32_t events[2] = {r.operands[0], r.operands[2]};
    const int32_t sources[2] = {r.operands[1], r.operands[3]};
    if (type == 10035) {
        int pos = 0;
        {
            // The enclosing block ends the list's lock before ResolveGlobalCombinationOperands
            // runs, so that call starts without it.
            QVX_GlobalEventLists& lists = GlobalEventLists();
            std::scoped_lock lock(lists.GetLock());
            pos = lists.GetGlobalCombCount();
            QVX_EventComb* c = lists.AddGlobalEventComb();
            if (!c)
                return;
            fill(*c);
            c->SetLabel("EC" + std::to_string(r.index + 1));
            for (int k = 0; k < 2; ++k) {
                QVX_EventOperand& op = c->operands[k];
                // Cleared first, so that a pair neither branch accepts stays an empty operand. A
                // combination may name earlier entries only: for the one at position 3, numbers 0
                // to 2 pass, while 3 would be the combination itself.
                op = QVX_EventOperand{};
                if (sources[k] >= 0 && IsSystemSource(sources[k]) && events[k] >= 0)
                    op = QVX_EventOperand{nullptr, events[k], sources[k], QVX_EventRefSource};
                else if (sources[k] < 0 && events[k] >= 0 && events[k] < pos)
                    op = QVX_EventOperand{nullptr, events[k], -1, QVX_EventRefGlobalComb};
            }
            lists.SetGlobalCombOutputLine(pos, bit);
        }
        // The operands above were written as plain numbers with a null pointer; this call gets the
        // position of the entry to resolve them.
        ResolveGlobalCombinationOperands(pos);
        return;
    }
    if (!IsSystemSource(r.source) || !(photometrySystem || m_options.edition.HasEditionFlagIOnly()))
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(r.source);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    const int pos = p->GetCombinationCount();
    QVX_EventComb* c = p->AddEventCombination();
    if (!c)
        return;
    fill(*c);
    c->SetLabel(p->FormatCombinationShortName(r.index));  // the helper numbers from 1
    p->SetCombinationBitNumber(pos, bit);
    for (int k = 0; k < 2; ++k) {
        // Fetched again by position in each round, so that no pointer is carried across
        // SetCombinationOperand.
        c = p->GetCombination(pos);
        c->operands[k] = QVX_EventOperand{};
        // The event keeps the source that holds it, so that the reference is saved and loaded
        // again as the same event.
        if (sources[k] >= 0 && IsSystemSource(sources[k]) && events[k] >= 0)
            p->SetCombinationOperand(pos, k, QVX_EventRefSource, sources[k], events[k]);
        else if (sources[k] < 0 && events[k] >= 0 && events[k] < pos)
            p->SetCombinationOperand(pos, k, QVX_EventRefSourceComb, r.source, events[k]);
    }
}

void SettingsBinaryReader::ApplyInputEvent(std::span<const uint8_t> payload)
{
    Store10086 r;
    if (!Decode(payload, r) || !photometrySystem)
        return;
    // Comes before the list is locked and extended, so a refused number adds no event.
    CheckStoredNumber("input event number", r.index);
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::scoped_lock lock(lists.GetLock());
    QVX_InputEvent* e = lists.AddInputEvent();
    if (!e)
        return;
    e->number = r.index;
    e->SetName(r.name);
    e->color = RefColour(r.color);
    e->animated = r.animated;
    e->inputLine = m_options.triggerBoxOpen ? r.bitNumber : -1;
}

// Records 10075 and 10094 each hold a part of the same options. The current options are copied,
// the record's part is changed and the whole is put back, all under one lock, so neither record
// undoes the other, whichever comes first.
void SettingsBinaryReader::ApplyEventOptions(uint16_t type, std::span<const uint8_t> payload)
{
    if (!behaviorSettings)
        return;
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::scoped_lock lock(lists.GetLock());
    QVX_EventGlobal options = lists.GetEventOptions();
    if (type == 10075) {
        Store10075 r;
        if (!Decode(payload, r))
            return;
        options.computeWhenArmed = r.computeEventsWhenArmed ? 1 : 0;
    } else {
        Store10094 r;
        if (!Decode(payload, r))
            return;
        options.interruptOnDisappear = r.interruptIfObjectDisappears ? 1 : 0;
        options.maxWaitTime = static_cast<double>(r.maxWaitTime);
    }
    lists.SetEventOptions(options);
}

// ---- tracked objects --------------------------------------------------------------------------------

namespace {

// The rows of a 10016 or 10018 table (five colour arrays, flags and, for markers, thresholds).
template <class T> std::vector<TrackedObjectRow> TableRows(const T& t, int count)
{
    // Turns the table's column arrays into one row per object. The count must not exceed the
    // table's own entries; both callers see to it by taking the lower of the table's count and the
    // tracker's limit.
    std::vector<TrackedObjectRow> rows(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        TrackedObjectRow& row = rows[k];
        row.active = t.active[k] != 0;
        for (std::size_t c = 0; c < row.colours.size(); ++c)
            row.colours[c] = QVX_Rgb{t.colours[c][k].r, t.colours[c][k].g, t.colours[c][k].b};
        // Compiled only for a table type that has thresholds, so one function serves both tables;
        // rows from the other type keep the default threshold.
        if constexpr (requires { t.thresholds; })
            row.threshold = t.thresholds[k];
    }
    return rows;
}

} // namespace

void SettingsBinaryReader::ApplyLedTable(std::span<const uint8_t> payload)
{
    SettingsLedRecord t;
    if (!Decode(payload, t))
        return;
    // Set before the tests below, so a table for a source outside the system still changes the
    // limit a later 10020 record goes by. The tracker's own limit caps it, which also bounds the
    // rows built further down.
    m_ledCount = std::min<int>(static_cast<int>(t.Count()), QVX_LedTrackerSettings::kLeds);
    if (!trackingSettings || !IsSystemSource(t.key))
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(t.key);
    if (!p)
        return;
    ApplyLedRows(*p, TableRows(t, m_ledCount));
    // The pointer is null while there is no 3D reconstruction, and then only the tracker's rows
    // change. The last argument is true for LEDs and false for markers.
    if (CMetr3D* m = g_pMetr3D)
        EnableInReconstruction(*m, *p, t.key, m_ledCount, true);
}

// The marker counterpart of ApplyLedTable: the count is capped at the tracker's marker limit and
// remembered for a later 10021 record before the tests that may drop the table.
void SettingsBinaryReader::ApplyMarkerTable(std::span<const uint8_t> payload)
{
    SettingsMarkerRecord t;
    if (!Decode(payload, t))
        return;
    m_markerCount = std::min<int>(static_cast<int>(t.Count()), QVX_MarkerTrackerSettings::kMarkers);
    if (!trackingSettings || !IsSystemSource(t.key))
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(t.key);
    if (!p)
        return;
    ApplyMarkerRows(*p, TableRows(t, m_markerCount));
    if (CMetr3D* m = g_pMetr3D)
        EnableInReconstruction(*m, *p, t.key, m_markerCount, false);
}

void SettingsBinaryReader::ApplyByteArray(uint16_t type, std::span<const uint8_t> payload)
{
    ByteArray a;
    if (!Decode(payload, a) || !trackingSettings || !IsSystemSource(a.key))
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(a.key);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    // 10020 and 10021 take as many entries as the last LED or marker table said (never more
    // than the record holds); 10043 sets the marker count itself.
    int n = static_cast<int>(a.values.size());
    // With a table of 3 LEDs, ten stored values set three entries and two stored values set two.
    if (type == 10020)
        n = std::min(n, m_ledCount);
    else if (type == 10021)
        n = std::min(n, m_markerCount);
    else
        n = m_markerCount = std::min(n, QVX_MarkerTrackerSettings::kMarkers);
    for (int i = 0; i < n; ++i) {
        const uint8_t v = a.values[static_cast<std::size_t>(i)];
        if (type == 10020)
            p->SetLedInAvCG(i, v != 0);
        else if (type == 10021)
            p->SetMarkerInAvCG(i, v != 0);
        else
            p->SetMarkerSensitivity(i, v);
    }
    // Done once after the whole array, so the markers are tracked again with all new sensitivities
    // in place and not once per value.
    if (type == 10043)
        p->RetrackMarkersOnCurrentFrame();
}

void SettingsBinaryReader::ApplyMarkerHsv(std::span<const uint8_t> payload)
{
    MarkerHsvTable t;
    if (!Decode(payload, t) || !trackingSettings || !IsSystemSource(t.key))
        return;
    // The HSV ranges belong to the editions that track colour markers by them.
    const CVantorEdition& ed = m_options.edition;
    if (!ed.HasEditionFlagDOrJ() && !ed.HasEditionFlagFOrI() && !ed.IsPhotometrySystem())
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(t.key);
    if (!p)
        return;
    // Each marker table that gets this far sets the count anew, so the latest one decides how many
    // entries a following 10021 record may fill.
    m_markerCount = std::min<int>(static_cast<int>(t.Count()), QVX_MarkerTrackerSettings::kMarkers);
    std::vector<MarkerHsvRow> rows(static_cast<std::size_t>(m_markerCount));
    for (std::size_t k = 0; k < rows.size(); ++k)
        rows[k] = {t.hue[k], t.bytes[0][k], t.bytes[1][k], t.bytes[2][k], t.bytes[3][k], t.valueTolerance[k]};
    ApplyMarkerHsvRows(*p, rows);
}

void SettingsBinaryReader::ApplyMarkerAreas(std::span<const uint8_t> payload)
{
    MarkerAreaTable t;
    if (!Decode(payload, t) || !trackingSettings || !IsSystemSource(t.key))
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(t.key);
    if (!p)
        return;
    // The shorter of the two lists decides, so that every row has both limits: 12 minima with 10
    // maxima give 10 rows, unless the tracker's limit is lower still.
    m_markerCount = std::min<int>(static_cast<int>(std::min(t.minArea.size(), t.maxArea.size())),
                                  QVX_MarkerTrackerSettings::kMarkers);
    std::vector<MarkerSizeRow> rows(static_cast<std::size_t>(m_markerCount));
    for (std::size_t k = 0; k < rows.size(); ++k)
        rows[k] = {t.minArea[k], t.maxArea[k]};
    ApplyMarkerSizeRows(*p, rows);
}

void SettingsBinaryReader::ApplyViewInfo(std::span<const uint8_t> payload)
{
    Store10112 r;
    // The true lets ApplyViewCounts turn a fiber view's 30 into 15; the older layouts pass false
    // and keep their 30.
    if (Decode(payload, r))
        ApplyViewCounts(r.source, r.cameraFrameRate, true, r.arenaTransparency, r.numZoneSequences,
                        r.numTrackingEvents);
}

void SettingsBinaryReader::ApplyOlderViewInfo(uint16_t type, std::span<const uint8_t> payload)
{
    if (type == 10103) {
        Store10103 r;
        if (Decode(payload, r))
            ApplyViewCounts(r.source, r.cameraFrameRate, false, r.arenaTransparency, r.numZoneSequences,
                            r.numTrackingEvents);
        return;
    }
    Store10004 r;  // no frame rate
    // A rate of 0 is skipped in ApplyViewCounts, so the source keeps the rate it has.
    if (Decode(payload, r))
        ApplyViewCounts(r.source, 0, false, r.arenaTransparency, r.numZoneSequences, r.numTrackingEvents);
}

// Sets one view's counts, frame rate and arena transparency, whichever layout stored them. The
// steps for the rate have a fixed order: the fiber correction, the range test, the camera limit,
// then the setting. With a limit of 20, a stored 25 becomes 20, while a fiber view's 30 is first
// made 15 and then passes unchanged.
void SettingsBinaryReader::ApplyViewCounts(int source, int rate, bool fiberRate15, float transparency, int sequences,
                                           int events)
{
    if (!IsSystemSource(source))
        return;
    m_sequenceCount = std::max(0, sequences);
    m_eventCount = std::max(0, events);
    QVX_Source* s = GetSource(source);
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    // The source's own rate replaces the header's (that of source 0, given to every source):
    // the fiber cameras that start at 15 frames per second keep that rate, and a 30 stored for
    // them by an older store becomes 15, as when their camera starts. The 410 nm view keeps
    // its stored rate, as it does at the start.
    if (fiberRate15 && rate == 30 && source >= 0 && (source == View465Index() || source == View560Index()))
        rate = 15;
    if (rate > 0 && !plausible::FrameRate(rate))
        throw std::runtime_error("the frame rate " + std::to_string(rate) + " is out of range");
    if (rate > 0) {
        if (s && s->GetSourceType() == kSourceTypeCamera && m_options.cameraMaxFrameRate > 0)
            rate = std::min(rate, m_options.cameraMaxFrameRate);
        // A source takes the rate itself; without one, the processor's frame rate and recording
        // rate are set here, both to the same value so that they agree. ReadHeader makes the same
        // choice.
        if (s) {
            s->ApplyStoredFrameRate(rate);
        } else {
            p->SetFrameRate(rate);
            p->SetRecordingFrameRate(rate);
        }
    }
    // A NaN or infinite transparency is ignored, since it would otherwise spread to the settings
    // of every view.
    if (std::isfinite(transparency)) {
        p->SetArenaTransparency(transparency);
        // The arena layer is one for the whole display: every view's settings take it.
        for (QVX_VisualizStruct& v : g_VisualizStruct)
            v.arenaTransparency = transparency;
    }
}

void SettingsBinaryReader::ApplyFiberConstants(std::span<const uint8_t> payload)
{
    Store10098 r;
    if (!Decode(payload, r) || !IsSystemSource(r.source))
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(r.source);
    if (!p)
        return;
    QVX_ProcessorLock lock(*p);
    // The store's zones were added without their fibers: the photometry function builds one
    // per zone before the first constants are taken.
    if (r.fiber >= p->GetFiberCount() && p->IsPhotometryView())
        p->InitPhotometryFunction();
    // The count is asked again because the call above may have built the fibers; constants for a
    // fiber that still does not exist are dropped.
    if (r.fiber < 0 || r.fiber >= p->GetFiberCount())
        return;
    p->SetFiberRatioTimeConstant(r.fiber, r.tau0);
    p->SetFiberAveragingWindow(r.fiber, r.tau1);
    p->SetFiberF0Window(r.fiber, r.tau2);
}

// ---- the compatibility checks -------------------------------------------------------------------------

namespace {

// Equal, half or double in both dimensions at once.
bool SizeMatches(int sw, int sh, int w, int h)
{
    // For a live size of 640 x 480, a stored 640 x 480, 320 x 240 or 1280 x 960 matches, while 320
    // x 480 does not, as its two dimensions follow different cases. Odd live sizes are halved
    // downwards, so 641 gives 320.
    return (sw == w && sh == h) || (sw == w / 2 && sh == h / 2) || (sw == 2 * w && sh == 2 * h);
}

// Gives 0 x 0 for a source without a processor, so callers need no null test; a stored 640 x 480
// then simply fails the comparison.
void LiveSize(int source, int& w, int& h)
{
    w = h = 0;
    if (QVX_SourceProcessor* p = GetSourceProcessor(source)) {
        w = p->GetFrameWidth();
        h = p->GetFrameHeight();
    }
}

}  // namespace

// Compares one 10112 record per counted source with the live frame size. The result is 0 when all
// match, 1 when a record is missing or cut short, and 2 when a size differs or the source lies
// outside the slots. The source is taken from the record, not from the loop counter, so the
// records may come in any order. ReadHeader has to run first; with a source count of 0 the result
// is 0.
int SettingsBinaryReader::CheckFrameSizes(ByteReader& store)
{
    for (int i = 0; i < m_sourceCount; ++i) {
        // Seeking applies the records it passes unless checkOnly is set, so a check that must
        // leave the live state alone needs the flag set beforehand.
        if (!SeekRecord(store, 10112))
            return 1;
        auto payload = TakePayload(store, 10112);
        if (!payload)
            return 1;
        const int s = FrameSizeOfRecord(*payload);
        if (!InSlots(s))
            return 2;
        int w = 0, h = 0;
        LiveSize(s, w, h);
        if (!SizeMatches(m_storedWidth[s], m_storedHeight[s], w, h))
            return 2;
    }
    return 0;
}

// The common body of the three first-source checks. Rule 0 accepts the live size, its half or its
// double, rule 1 the live size alone, and rule 2 exactly 640 x 480. The result is 0 for a match, 1
// when there is no usable 10039 record or no source, and 2 for a different size.
int SettingsBinaryReader::CheckFirstSource(ByteReader& store, int rule)
{
    if (!SeekRecord(store, 10039))
        return 1;
    auto payload = TakePayload(store, 10039);
    if (!payload)
        return 1;
    Store10039 r;
    if (Decode(*payload, r))
        for (int i = 0; i < kMaxVideoSources; ++i) {
            m_storedWidth[i] = r.width;
            m_storedHeight[i] = r.height;
        }
    if (m_sourceCount == 0)
        return 1;
    // Decided before LiveSize is called, as this rule compares with a fixed size and asks nothing
    // of the live source.
    if (rule == 2)
        return m_storedWidth[0] == 640 && m_storedHeight[0] == 480 ? 0 : 2;
    int w = 0, h = 0;
    LiveSize(0, w, h);
    if (rule == 1)
        return m_storedWidth[0] == w && m_storedHeight[0] == h ? 0 : 2;
    return SizeMatches(m_storedWidth[0], m_storedHeight[0], w, h) ? 0 : 2;
}

int SettingsBinaryReader::CheckFirstSourceFrameSize(ByteReader& store) { return CheckFirstSource(store, 0); }
int SettingsBinaryReader::CheckFirstSourceFrameSizeExact(ByteReader& store) { return CheckFirstSource(store, 1); }
int SettingsBinaryReader::CheckFirstSourceIs640x480(ByteReader& store) { return CheckFirstSource(store, 2); }

// The first 10112 record that belongs to source 0 or to a fiber view decides alone: source 0 has
// to be 640 x 480, a fiber view 800 x 600. Records of other sources are passed over, and 1 is
// returned when none of the examined records qualifies.
int SettingsBinaryReader::CheckPhotometryFrameSizes(ByteReader& store)
{
    const CVantorEdition& ed = m_options.edition;
    // The fiber views are sources 1 to 3 with three wavelengths and 1 to 2 with two. In other
    // editions the number is 0, which leaves source 0 as the only one compared.
    const int fiberViews = ed.IsThreeWavelengthPhotometry() ? 3 : ed.IsTwoWavelengthPhotometry() ? 2 : 0;
    for (int i = 0; i < m_sourceCount; ++i) {
        if (!SeekRecord(store, 10112))
            return 1;
        auto payload = TakePayload(store, 10112);
        if (!payload)
            return 1;
        const int s = FrameSizeOfRecord(*payload);
        int ew = 0, eh = 0;
        if (s == 0) {
            ew = 640;
            eh = 480;
        } else if (s >= 1 && s <= fiberViews) {
            ew = 800;
            eh = 600;
        } else {
            continue;
        }
        return m_storedWidth[s] == ew && m_storedHeight[s] == eh ? 0 : 2;
    }
    return 1;
}

// Compares the stored tracker state with the live one for the tracking mode ReadHeader gave. The
// result is 0 for a match or nothing to compare, 1 for a differing LED or marker or an unknown
// mode, 2 for a record that is missing or unreadable, and 3 for a differing motion measure.
int SettingsBinaryReader::CheckTrackerSettings(ByteReader& store, int trackingMode)
{
    switch (trackingMode) {
    case 0:
        return 0;
    case 1: {
        uint16_t found = 0;
        if (SeekRecord(store, 10072))
            found = 10072;
        else if (!m_damaged && SeekRecord(store, 10088))
            found = 10088;
        if (!found)
            return 2;
        auto payload = TakePayload(store, found);
        // The byte at index 38 is read directly below, so the payload must hold at least 39 bytes.
        if (!payload || payload->size() < 39)
            return 2;
        ByteReader r(*payload);
        const int32_t s = r.I32();
        const bool stored = (*payload)[38] != 0;
        // Without a target, or for a source outside the system, the live state counts as off, so a
        // stored on gives 3.
        const bool live = m_options.target && IsSystemSource(s) ? m_options.target->IsMotionMeasureOn(s) : false;
        return stored == live ? 0 : 3;
    }
    case 2: {
        if (!SeekRecord(store, 10016))
            return 2;
        auto payload = TakePayload(store, 10016);
        SettingsLedRecord t;
        if (!payload || !Decode(*payload, t))
            return 2;
        m_ledCount = static_cast<int>(t.Count());
        QVX_SourceProcessor* p = IsSystemSource(t.key) ? GetSourceProcessor(t.key) : nullptr;
        if (!p)
            return 0;
        QVX_ProcessorLock lock(*p);
        // Only LEDs that both the record and the tracker have are compared, and the first
        // difference settles the result.
        for (uint32_t i = 0; i < t.Count() && i < QVX_LedTrackerSettings::kLeds; ++i)
            if ((t.active[i] != 0) != p->IsLedActive(static_cast<int>(i)))
                return 1;
        return 0;
    }
    case 3:
    case 4: {
        if (!SeekRecord(store, 10018))
            return 2;
        auto payload = TakePayload(store, 10018);
        SettingsMarkerRecord t;
        if (!payload || !Decode(*payload, t))
            return 2;
        m_markerCount = static_cast<int>(t.Count());
        QVX_SourceProcessor* p = IsSystemSource(t.key) ? GetSourceProcessor(t.key) : nullptr;
        if (!p)
            return 0;
        const CVantorEdition& ed = m_options.edition;
        const bool all = ed.HasEditionFlagDOrJ() || ed.HasEditionFlagFOrI() || ed.IsPhotometrySystem();
        QVX_ProcessorLock lock(*p);
        for (uint32_t i = 0; i < t.Count() && i < QVX_MarkerTrackerSettings::kMarkers; ++i) {
            // Outside the editions covered by all, only markers 0 to 4 can be compared, and only
            // when the edition is linked. Otherwise no marker is compared and the check ends with
            // 0.
            const bool compared = all || (ed.IsOrbinLinked() && i <= 4);
            if (compared && (t.active[i] != 0) != p->IsMarkerActive(static_cast<int>(i)))
                return 1;
        }
        return 0;
    }
    default:
        return 1;
    }
}
