// The text settings reader: header, scans, block dispatch and the block readers.
#include "vantor3/settings/settingstextreader.h"

#include "vantor3/core/linereaders.h"
#include "vantor3/core/plausible.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/expervisualiz.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/recordapplier.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Upper limit for a stored frame rate on camera sources, used for the header's rate and again for
// block 1101. A stored 100 reaches a camera as 60, while a source of another type gets the 100
// unchanged.
constexpr int kCameraMaxFrameRate = 60;
// Angles in degrees are multiplied by this and divided by 180. A stored 180 therefore becomes
// 3.1415927410125732, slightly more than double-precision pi, and a more exact constant here would
// shift the converted thresholds and tolerances.
constexpr double kPi = 3.1415927410125732;  // single-precision pi, widened

// A line whose value is not read: any text (a strict pass checks only the values it reads).
void SkipLine(std::FILE* f) { (void)ReadNameLine(f); }

// Keys the next line of a pass: up to 499 characters per read, as a block id.
// loose: the block before left its value lines to this pass-over (its layout varies, or its id
// is unknown); they are not checked up to the next block line.
bool NextKey(std::FILE* f, int& id, bool& loose)
{
    char buf[500];
    // The position is taken before the read, so a note about a wrong line points at that line's
    // start and not at the one after it.
    const long start = std::ftell(f);
    if (!std::fgets(buf, sizeof buf, f))
        return false;
    // The id is parsed for value lines too, and the function still returns true for them. In loose
    // mode such a line goes through the dispatcher like a block line, and the unknown-id case
    // there keeps the mode loose until a line with a block prefix arrives.
    id = ParseTypeTag(buf);
    // After a block's value lines comes the next block line ("QVX_1022\t//Arena" as this
    // program writes it, "//Q 1022 Arena" in older files): under a strict pass a value line here
    // shows a block with a line missing or one too many.
    if (std::strncmp(buf, "//", 2) != 0 && std::strncmp(buf, "QVX_", 4) != 0) {
        if (!loose) {
            // The line end is cut only now, after the id has been parsed, so that the noted text
            // stays on one line.
            buf[std::strcspn(buf, "\r\n")] = '\0';
            LineCheck::Note(f, start, buf, "a block line");
        }
    } else {
        loose = false;
    }
    return true;
}

// The file holds red, green, blue, while the stored colour is blue, green, red and a fixed alpha
// of 255. A line of 255, 128, 0 gives {0, 128, 255, 255}, and a black line gives {0, 0, 1, 255}.
QVX_ZoneColor ReadZoneColor(std::FILE* f)
{
    std::uint8_t r = 0, g = 0, b = 0;
    ReadThreeIntsLine(f, r, g, b);
    if (r == 0 && g == 0 && b == 0)
        r = 1;  // no stored colour is pure black
    return QVX_ZoneColor{b, g, r, 255};
}

// Events, combinations and input events keep their colour as a COLORREF. Unlike ReadZoneColor this
// has no alpha and leaves black as it is.
COLORREF ReadPackedColor(std::FILE* f)
{
    std::uint8_t r = 0, g = 0, b = 0;
    ReadThreeIntsLine(f, r, g, b);
    return QVX_MakeColorRef(r, g, b);
}

// One line of five reals "%f%c%f%c%f%c%f%c%f".
void ReadFiveFloats(std::FILE* f, float v[5])
{
    char buf[500];
    // Zeros go in first because sscanf stops at the first field that does not match. A line with
    // three reals leaves v[3] and v[4] at 0, and an end of file leaves all five at 0.
    for (int i = 0; i < 5; ++i)
        v[i] = 0.0f;
    if (!std::fgets(buf, sizeof buf, f))
        return;
    char c;
    // Each %c takes exactly one separator character, whichever it is. "1,2" and "1, 2" both parse,
    // since %f skips leading blanks, but with "1 , 2" the %c takes the blank and the next %f fails
    // at the comma.
    std::sscanf(buf, "%f%c%f%c%f%c%f%c%f", &v[0], &c, &v[1], &c, &v[2], &c, &v[3], &c, &v[4]);
    if (!std::strchr(buf, '\n')) {  // drop the rest of a longer line
        int ch;
        while ((ch = std::fgetc(f)) != EOF && ch != '\n') {
        }
    }
}

// Rounds down and keeps the result within -999 to 999: 0.5 s at 25 fps is 12.5 and gives 12, and
// 40 s at 25 fps is 1000 and gives 999. The test is written as "not less than" so that a NaN also
// ends at 999 and never reaches the integer cast, which would be undefined for it.
int SecondsToFrames(double seconds, int fps)
{
    const double frames = std::floor(static_cast<double>(fps) * seconds);
    if (!(frames < 999.0))
        return 999;
    if (frames < -999.0)
        return -999;
    return static_cast<int>(frames);
}

// Bounds a count taken from the file before it drives a loop: a negative count gives no pass at
// all, and a huge one cannot run beyond kMaxTextBlockCount.
int ClampCount(int n) { return std::clamp(n, 0, kMaxTextBlockCount); }

}  // namespace

SettingsTextReader::SettingsTextReader() : m_experiments(&MainExperimentList()) { Reset(); }

// Puts back the state that belongs to one file: the apply switches, the check pass, the current
// source, the counts, the frame size and the refusals. Switches set before a Reset are lost, so
// set them after it. The slot count, record target, experiment list, edition and trigger box state
// are not touched here.
void SettingsTextReader::Reset()
{
    applyScene = applyBehavior = apply3D = applyInputEvents = applyPhotometryEvents = 0;
    checkPass = 0;
    m_looseLines = false;
    m_3dConnectionsTaken = false;
    sourceCount = 0;
    currentSource = 0;
    ledCount = 3;
    markerCount = 12;
    frameWidth = 640;
    frameHeight = 480;
    shapesInArena = zonesInArena = shapesInZone = 0;
    // This value is what ReadArena gives a new arena when no view-info block has stored a
    // transparency for its source.
    for (float& t : m_viewTransparency)
        t = 0.5f;
    m_refused.clear();
    m_frameSizeRefused = false;
}

// The line is consumed whether or not its number is accepted, so the caller stays in step with the
// file. Callers pass the element's own list position as the fallback: a third zone with an
// implausible number is given 2, and the refusal is recorded under the block id.
int SettingsTextReader::TakeIndex(std::FILE* f, int block, const char* what, int fallback)
{
    const int index = ReadIntLine(f);
    if (plausible::Index(index))
        return index;
    // An element numbered beyond any count keeps its place in its list as its number.
    Refuse(block, std::string(what) + " " + std::to_string(index));
    return fallback;
}

void SettingsTextReader::Refuse(int block, const std::string& what)
{
    // A damaged file could refuse a value on every line: the first few lines tell the story.
    constexpr size_t kMaxRefusedLines = 20;
    if (m_refused.size() < kMaxRefusedLines)
        m_refused.push_back("block " + std::to_string(block) + ": " + what + " is out of range");
}

// ReadHeader limits the file's source count by this value, so it has to be set before the header
// is read. ReadViewInfo also uses it as the current source when the file names a view that does
// not exist.
void SettingsTextReader::SetSlotCount(int count) { m_slotCount = std::clamp(count, 0, kMaxVideoSources); }

// Null means that the blocks now being read belong to no usable source. The readers that call this
// then still take their lines from the file but leave the live settings alone.
QVX_SourceProcessor* SettingsTextReader::CurrentProcessor() const
{
    if (!IsValidSource(currentSource))
        return nullptr;
    return GetSourceProcessor(currentSource);
}

// The count is a long long because callers multiply a count from the file by a number of lines per
// item. The end-of-file test stops a large count from spinning on a file that was cut short.
void SettingsTextReader::SkipLines(std::FILE* f, long long count)
{
    for (long long i = 0; i < count && !std::feof(f); ++i)
        SkipLine(f);
}

// Reads the count line itself, then passes over the items' lines. For block 1016 with 3 LEDs and
// perItem 6, that is the count line and 18 more.
void SettingsTextReader::SkipCounted(std::FILE* f, int perItem, int extraPerItem)
{
    const int n = ClampCount(ReadIntLine(f));
    SkipLines(f, static_cast<long long>(n) * (perItem + extraPerItem));
}

// ---- header ---------------------------------------------------------------------------------

int SettingsTextReader::ReadHeader(std::FILE* f, int& sourceCountOut, int& trackingModeOut)
{
    // Expects the file to stand at its very start. The order of lines is fixed: three that are
    // skipped, then the source count, frame rate, play speed, tracking mode and a final flag that
    // becomes the return value. ReadHeaderFrameRate and ReadHeaderSourceCount walk the same lines,
    // so a change of layout must be made in all three.
    SkipLines(f, 3);
    int n = ReadIntLine(f);
    n = std::clamp(n, 0, m_slotCount);
    sourceCount = n;
    sourceCountOut = n;

    int fps = ReadIntLine(f);
    if (fps > 0 && !plausible::FrameRate(fps)) {
        Refuse(1000, "frame rate " + std::to_string(fps));
        fps = 0;  // as a rate of 0: the sources keep theirs
    }
    // A check pass still reads each header line, sets sourceCount and records a refused rate, but
    // does not reach the sources.
    if (!checkPass) {
        for (int i = 0; i < sourceCount; ++i) {
            QVX_Source* s = GetSource(i);
            QVX_SourceProcessor* p = s ? s->GetProcessor() : nullptr;
            // A played file goes back to its normal playback before the settings' own.
            if (p && p->IsVideoFileOpen()) {
                p->ResetFilePlaySpeed();
                if (m_recordTarget)
                    m_recordTarget->SetFilePlaySpeed(i, 0);
            }
            // This comes after the playback reset on purpose of order: an open video file returns
            // to normal speed even when the header holds no usable rate.
            if (!p || fps <= 0)
                continue;
            QVX_ProcessorLock hold(*p);
            const int f2 = s->GetSourceType() == kSourceTypeCamera ? std::min(fps, kCameraMaxFrameRate) : fps;
            // The header's rate is source 0's: each camera takes what it runs at, and the
            // source's recorder follows its camera.
            s->ApplyStoredFrameRate(f2);
        }
    }
    // Speeds 0 to 5 are passed on to the record target for each source. With another number
    // nothing is passed on, so an open video file keeps the speed 0 set above.
    const int speed = ReadIntLine(f);
    if (!checkPass && speed >= 0 && speed <= 5 && m_recordTarget)
        for (int i = 0; i < sourceCount; ++i)
            m_recordTarget->SetFilePlaySpeed(i, speed);
    const int mode = ReadIntLine(f);
    // A mode outside 1 to 4 is reported as 0, which CheckTrackingSettings takes as having nothing
    // to compare.
    trackingModeOut = (mode >= 1 && mode <= 4) ? mode : 0;
    return ReadPositiveIntLine(f) ? 1 : 0;
}

// Returns the rate as the file has it, with no plausibility test and no camera limit, and leaves
// the reader's own state as it was. The file must stand at its start.
int SettingsTextReader::ReadHeaderFrameRate(std::FILE* f)
{
    SkipLines(f, 3);
    (void)ReadIntLine(f);
    return ReadIntLine(f);
}

// Unlike ReadHeader this does not limit the count to the slots or store it in sourceCount, so a
// caller can see that a file holds more sources than there is room for.
int SettingsTextReader::ReadHeaderSourceCount(std::FILE* f, int& countOut)
{
    SkipLines(f, 3);
    countOut = ReadIntLine(f);
    return countOut;
}

// ---- scans ----------------------------------------------------------------------------------

void SettingsTextReader::ScanMpegQuality(std::FILE* f)
{
    (void)ReadIntLine(f);  // the MPEG quality belongs to the recorder's options
}

// Returns 0 when the file's frame size fits, 1 when no block 1039 was found and 2 when the size
// differs or was refused. The file is left wherever the scan stopped, so it has to be repositioned
// before another pass.
int SettingsTextReader::RunFrameSizeScan(std::FILE* f, int mode)
{
    // Every block on the way is consumed by its reader, so no value line is keyed as a block
    // line; the scan is a check pass whatever the caller set, so it changes no live setting.
    const std::uint8_t keep = checkPass;
    checkPass = 1;
    int result = 1;
    int id = 0;
    while (NextKey(f, id, m_looseLines)) {
        if (id != 1039) {
            // DispatchBlock and SkipBlock have no entry for this id. Sent there, it would count as
            // a block of unknown layout and switch the following lines to loose reading, so its
            // one value line is consumed here.
            if (id == 10095)
                ScanMpegQuality(f);
            else
                DispatchBlock(f, id);
            continue;
        }
        ReadFrameSize(f);
        // This test has to come before the comparisons. A refused size leaves frameWidth and
        // frameHeight at their earlier values, 640 x 480 after a Reset, which could then pass for
        // a match.
        if (m_frameSizeRefused) {
            result = 2;  // a size no frame has fits no source
            break;
        }
        if (mode == 2) {
            result = (frameWidth == 640 && frameHeight == 480) ? 0 : 2;
            break;
        }
        // Source 0 stands for all sources in this comparison, and without a processor there the
        // size is taken as 640 x 480.
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        const int w = p ? p->GetFrameWidth() : 640;
        const int h = p ? p->GetFrameHeight() : 480;
        // Mode 0 accepts only the same size. Mode 1 also accepts exactly half or double in both
        // directions: with a live 640 x 480, a file's 320 x 240 and 1280 x 960 pass, but 640 x 240
        // does not.
        if (frameWidth == w && frameHeight == h)
            result = 0;
        else if (mode == 1 && ((frameWidth == w / 2 && frameHeight == h / 2) || (frameWidth == w * 2 && frameHeight == h * 2)))
            result = 0;
        else
            result = 2;
        break;
    }
    // The loop is left by break and not by return, so the caller's setting is put back on each way
    // out. A return added inside the loop would leave the reader stuck in a check pass.
    checkPass = keep;
    return result;
}

int SettingsTextReader::CheckFrameSize(std::FILE* f) { return RunFrameSizeScan(f, 0); }
int SettingsTextReader::CheckFrameSizeOrScaled(std::FILE* f) { return RunFrameSizeScan(f, 1); }
int SettingsTextReader::CheckDefaultFrameSize(std::FILE* f) { return RunFrameSizeScan(f, 2); }

// Returns 0 when the selections agree or no tracking is stored, 1 when they differ or the mode is
// unknown, and 2 when the tracker's block was not found. The frame size checks use 1 and 2 the
// other way round, so the two results cannot share one test.
int SettingsTextReader::CheckTrackingSettings(std::FILE* f, int trackingMode)
{
    switch (trackingMode) {
    case 0:
        return 0;
    case 1:
        return RunTrackingScan(f, Scan::Body);
    case 2:
        return RunTrackingScan(f, Scan::Led);
    case 3:
    case 4:
        return RunTrackingScan(f, Scan::Marker);
    default:
        return 1;
    }
}

int SettingsTextReader::RunTrackingScan(std::FILE* f, Scan scan)
{
    // A scan finds its target block and compares the file's selections (LED and marker
    // activity, motion measure) with the current source's; every other block is consumed by its
    // reader under a check pass.
    const std::uint8_t keep = checkPass;
    checkPass = 1;
    int result = 2;
    int id = 0;
    while (NextKey(f, id, m_looseLines)) {
        // Fetched anew for each block, because a view-info block consumed on the way moves
        // currentSource even under a check pass.
        QVX_SourceProcessor* p = CurrentProcessor();
        if (scan == Scan::Led && id == 1016) {
            // The stored count is only kept from being negative, and the loop applies the upper
            // limit. The comparison ends at the first difference, which leaves lines unread, but
            // the scan ends there as well. Without a processor, an LED that is active in the file
            // counts as a difference.
            ledCount = std::max(0, ReadIntLine(f));
            result = 0;
            for (int i = 0; i < ClampCount(ledCount) && !std::feof(f) && result == 0; ++i)
                if (ReadPositiveIntLine(f) != (p && p->IsLedActive(i)))
                    result = 1;
            break;
        }
        if (scan == Scan::Marker && id == 1018) {
            markerCount = std::max(0, ReadIntLine(f));
            const bool editions = m_edition.HasEditionFlagDOrJ() || m_edition.HasEditionFlagFOrI() ||
                                  m_edition.IsPhotometrySystem();
            result = 0;
            for (int i = 0; i < ClampCount(markerCount) && !std::feof(f) && result == 0; ++i) {
                const int v = ReadIntLine(f);
                // In the editions tested above, all markers are compared. With only the Orbin
                // link, the first five are, and otherwise none, so the result stays 0. The line is
                // read in each case.
                const bool compared = editions || (m_edition.IsOrbinLinked() && i < 5);
                if (compared && p && static_cast<std::uint8_t>(v) != (p->IsMarkerActive(i) ? 1 : 0))
                    result = 1;
            }
            break;
        }
        if (scan == Scan::Body && (id == 1014 || id == 1045 || id == 1072 || id == 1090)) {
            SkipLines(f, id == 1014 ? 5 : id == 1045 ? 6 : 7);  // the lines before "Motion measure"
            // Block 1014 has five lines before this one, block 1045 six, and blocks 1072 and 1090
            // seven. The rest of the block is left unread because the scan stops here. Without a
            // processor the result is 0.
            const int motion = ReadIntLine(f);
            result = p && static_cast<std::uint8_t>(motion) != (p->IsMotionMeasureOn() ? 1 : 0) ? 1 : 0;
            break;
        }
        if (id == 10095)
            ScanMpegQuality(f);
        else
            DispatchBlock(f, id);
    }
    checkPass = keep;
    return result;
}

void SettingsTextReader::ReadIncludedSessions(std::FILE* f)
{
    // Sessions included in analysis (older experiment files). A block line may follow at once:
    // this program writes block lines as "QVX_<id>", older programs as "//Q <id>".
    const int c = std::fgetc(f);
    if (c == EOF)
        return;
    // The character was only looked at. It must go back, or the count would lose its first digit
    // and a block line its first letter.
    std::ungetc(c, f);
    if (c == 'Q' || c == '/')
        return;
    // Under a check pass, or with no current experiment, e is null and the list is consumed
    // without changing a session.
    QVX_Experiment* e = m_experiments && !checkPass ? m_experiments->GetCurrentExperiment() : nullptr;
    if (!e) {
        SkipCounted(f, 1);
        return;
    }
    // The numbers come in ascending order, as the sessions do: one walk over the sessions
    // meets each number at the first session not below it, and a session of that number is
    // included again. Sessions the list does not name keep their flag.
    const int n = ClampCount(ReadIntLine(f));
    std::size_t k = 0;
    for (int i = 0; i < n && !std::feof(f); ++i) {
        const int number = ReadIntLine(f);
        // k never moves back. With sessions 1, 2, 3, 5 and the numbers 2, 5, it stops at session
        // 2, then walks on to session 5. A repeated number meets the same session again, while a
        // number lower than the one before it finds nothing.
        while (k < e->m_sessions.size() && e->m_sessions[k]->m_sessionNumber < number)
            ++k;
        if (k < e->m_sessions.size() && e->m_sessions[k]->m_sessionNumber == number)
            e->m_sessions[k]->m_include = 1;
    }
}

// ---- layouts of blocks that are consumed -------------------------------------------------------

bool SettingsTextReader::SkipBlock(std::FILE* f, int id)
{
    // Gives, for each id, how many value lines follow the block line. The number has to be exact:
    // one too few and NextKey takes a value line as the next block line, one too many and the next
    // block is swallowed.
    struct Layout {
        int id;
        int lines;
    };
    static const Layout fixed[] = {
        {1001, 3},  {1002, 3},  {1003, 2},  {1007, 15}, {1008, 3},  {1009, 10}, {1010, 4},
        {1011, 2},  {1012, 4},  {1014, 11}, {1015, 5},  {1017, 4},  {1019, 16}, {1034, 2},
        {1037, 1},  {1038, 16}, {1039, 2},  {1040, 13}, {1041, 3},  {1042, 10}, {1045, 12},
        {1046, 3},  {1047, 6},  {1048, 13}, {1049, 3},  {1050, 3},  {1051, 4},  {1052, 4},
        {1053, 4},  {1055, 17}, {1060, 2},  {1061, 5},  {1062, 5},  {1063, 5},  {1066, 4},
        {1071, 9},  {1072, 13}, {1073, 6},  {1074, 5},  {1075, 1},  {1079, 9},  {1081, 7},
        {1082, 8},  {1085, 10}, {1087, 1},  {1088, 3},  {1091, 23}, {1092, 3},  {1093, 1},
        {1094, 6},  {1095, 18}, {1096, 4},  {1100, 19}, {1102, 12}, {1106, 5},  {1108, 7},
        {1109, 13}, {1110, 15}, {1111, 4},  {10091, 2},
    };
    for (const Layout& l : fixed)
        if (l.id == id) {
            SkipLines(f, l.lines);
            return true;
        }
    // These blocks start with a count, and their length is that count times the lines per item.
    // Returning false tells DispatchBlock that the length is unknown, which turns on loose
    // reading.
    switch (id) {
    case 1016: SkipCounted(f, 6); return true;  // n flags, five lists of n colours
    case 1018: SkipCounted(f, 7); return true;
    case 1020:
    case 1021:
    case 1032:
    case 1033:
    case 1043: SkipCounted(f, 1); return true;
    case 1065: SkipCounted(f, 6); return true;
    case 1089: SkipCounted(f, 2); return true;
    case 1080: ReadRecFolder(f); return true;
    default: return false;
    }
}

// ReadRecFolder: with the record owners' blocks (settingstextreader_owners.cpp).

// ---- dispatch ---------------------------------------------------------------------------------

void SettingsTextReader::ReadBlocks(std::FILE* f)
{
    // Block lines and value lines differ only by position, so this loop depends on each reader
    // consuming its whole block on each of its paths, including those that apply nothing.
    int id = 0;
    while (NextKey(f, id, m_looseLines))
        DispatchBlock(f, id);
}

// Order in the file carries meaning here. A view-info block selects the source for the blocks
// after it, and a shape for a zone joins the zone added last. Where several ids share a reader,
// the id or the extra argument tells it which layout to expect.
void SettingsTextReader::DispatchBlock(std::FILE* f, int id)
{
    switch (id) {
        case 1004: ReadViewInfo(f, false); break;
        case 1101: ReadViewInfo(f, true); break;
        case 1039: ReadFrameSize(f); break;
        // tracker, visualisation, camera and recording-option blocks
        case 1001: ReadVideoCompression(f, false); break;
        case 1093: ReadVideoCompression(f, true); break;
        case 1003: ReadExperimentSettings(f); break;
        case 1008: ReadFileSettings(f); break;
        case 1009:
        case 1109:
        case 1110: ReadDvrSettings(f, id); break;
        case 1010: ReadCalibSettings(f); break;
        case 1011: ReadOneBarCalib(f); break;
        case 1012: ReadTwoBarCalib(f); break;
        case 1079:
        case 1081:
        case 1108: ReadCamera(f, id); break;
        case 1037: ReadSpeedWindow(f); break;
        case 1041: ReadSyncOutputs(f); break;
        case 1087: ReadJitterDetection(f); break;
        case 1014:
        case 1045:
        case 1072: ReadBodyTracker(f, id); break;
        case 1034: ReadBodyMmf(f); break;
        case 1015: ReadLedGeneral(f, false); break;
        case 1073: ReadLedGeneral(f, true); break;
        case 1016: ReadLedSingle(f); break;
        case 1032: ReadLedMmf(f); break;
        case 1049:
        case 1050:
        case 1052:
        case 1053:
        case 1062:
        case 1063: ReadConnection(f, id); break;
        case 1017:
        case 1066:
        case 1074:
        case 1088: ReadMarkerGeneral(f, id); break;
        case 1033:
        case 1043:
        case 1065:
        case 1089: ReadMarkerPerMarker(f, id); break;
        case 1018: ReadMarkerSingle(f); break;
        case 1019:
        case 1038:
        case 1055:
        case 1091:
        case 1095:
        case 1100: ReadTrackingVisualiz(f, id); break;
        case 1102: ReadPhotoVisualiz(f); break;
        case 1106: ReadPhotoLedInfo(f); break;
        case 1020: ReadLedMarkerAvCG(f, false); break;
        case 1021: ReadLedMarkerAvCG(f, true); break;
        case 1022: ReadArena(f); break;
        case 1023: ReadZone(f, false); break;
        case 1076: ReadZone(f, true); break;
        case 1024: ReadDynamicZone(f, false); break;
        case 1077: ReadDynamicZone(f, true); break;
        case 1025:
        case 1026:
        case 1027: ReadShape(f, id); break;
        case 1028: ReadFreehandShape(f); break;
        case 1030: ReadZoneSequence(f); break;
        case 1031: ReadTrackingEvent(f, 1); break;
        case 1054: ReadTrackingEvent(f, 2); break;
        case 1078: ReadTrackingEvent(f, 3); break;
        case 1083: ReadTrackingEvent(f, 4); break;
        case 1103: ReadTrackingEvent(f, 5); break;
        case 1107: ReadTrackingEvent(f, 6); break;
        case 1084: ReadViewCombination(f, false); break;
        case 1097: ReadViewCombination(f, true); break;
        case 1035: ReadEventCombination(f, false); break;
        case 1098: ReadEventCombination(f, true); break;
        case 1086: ReadInputEvent(f); break;
        case 1075: ReadEventSettings(f, false); break;
        case 1092: ReadEventSettings(f, true); break;
        case 1096: ReadFiberConstants(f); break;
        case 1111: ReadPhotoSchedule(f); break;
        case 10091: ReadExperVisualiz(f); break;
        case 1042:
        case 1046:
        case 1047:
        case 1051:
        case 1061:
        case 1071: Read3DBlock(f, id); break;
        case 5000: ReadIncludedSessions(f); break;
        case 5001: ReadAnalysisElements(f); break;
        // the main frame's record owners' blocks (settingstextreader_owners.cpp)
        case 1082: ReadStartStopConditions(f, false); break;
        case 1085: ReadStartStopConditions(f, true); break;
        case 1060: ReadExtDataSender(f); break;
        // A block of unknown layout: its value lines are passed over up to the next block line.
        default: m_looseLines = !SkipBlock(f, id); break;
    }
}

// ---- view info, frame size -------------------------------------------------------------------

void SettingsTextReader::ReadViewInfo(std::FILE* f, bool v2)
{
    // From here on, the blocks of a single source refer to this one, until another view-info block
    // changes it.
    currentSource = ReadIntLine(f);
    QVX_Source* s = IsValidSource(currentSource) ? GetSource(currentSource) : nullptr;
    QVX_SourceProcessor* p = s ? s->GetProcessor() : nullptr;
    if (!p) {
        // A negative or too large view number, or an empty slot: the source's blocks that follow
        // are consumed without effect.
        if (!IsValidSource(currentSource) || !s)
            currentSource = m_slotCount;
        // The number matches what is read below: source type, arena count, transparency and two
        // skipped lines make five, and block 1101 adds the frame rate line.
        SkipLines(f, v2 ? 6 : 5);
        return;
    }
    SkipLine(f);  // source type
    if (v2) {
        int fps = ReadIntLine(f);
        if (fps > 0 && !plausible::FrameRate(fps)) {
            Refuse(1101, "frame rate " + std::to_string(fps));
            fps = 0;
        }
        // A check pass changes no live setting, so that a refused file leaves all as it was.
        if (fps > 0 && !checkPass) {
            QVX_ProcessorLock hold(*p);
            if (s->GetSourceType() == kSourceTypeCamera)
                fps = std::min(fps, kCameraMaxFrameRate);
            s->ApplyStoredFrameRate(fps);
        }
    }
    // Only block 1004 makes the arena at this point, and only when its count is above 0 and the
    // scene is being applied.
    const int arenas = ReadIntLine(f);
    if (!v2 && !checkPass && ApplySceneNow() && arenas > 0)
        p->ResetArena();
    const float t = ReadFloatLine(f);
    if (!checkPass) {
        p->SetArenaTransparency(t);
        // Kept so that ReadArena can give it to an arena it has to create later.
        m_viewTransparency[currentSource] = t;
        // The arena layer is one for the whole display: every view's settings take it.
        for (QVX_VisualizStruct& v : g_VisualizStruct)
            v.arenaTransparency = t;
    }
    SkipLines(f, 2);
}

void SettingsTextReader::ReadFrameSize(std::FILE* f)
{
    const int w = ReadIntLine(f);
    const int h = ReadIntLine(f);
    if (!plausible::FrameSize(w, h)) {
        // No frame delivers this size: the file's scene cannot be fitted to it.
        Refuse(1039, "frame size " + std::to_string(w) + " x " + std::to_string(h));
        // A separate flag, because the list of refusals stops growing after a number of entries
        // while the frame size scan needs a definite answer.
        m_frameSizeRefused = true;
        return;
    }
    frameWidth = w;
    frameHeight = h;
}

void SettingsTextReader::ReadLedMarkerAvCG(std::FILE* f, bool markers)
{
    // The LEDs or markers whose positions make the averaged centre of gravity; a count above
    // the tracker's objects is read and its surplus lines dropped.
    QVX_SourceProcessor* p = checkPass ? nullptr : CurrentProcessor();
    // The processor is already null under a check pass, yet the count and its lines are still
    // read, so the file position ends up the same in both kinds of pass.
    const int n = ClampCount(ReadIntLine(f));
    for (int i = 0; i < n && !std::feof(f); ++i) {
        const bool on = ReadPositiveIntLine(f);
        if (!p)
            continue;
        // Taken for each setter call and released before the next line is read, so the processor
        // is not held while the file is being read.
        QVX_ProcessorLock hold(*p);
        if (markers)
            p->SetMarkerInAvCG(i, on);  // refuses an index above 11
        else
            p->SetLedInAvCG(i, on);
    }
}

// ---- arena, zones, shapes ----------------------------------------------------------------------

void SettingsTextReader::ReadArena(std::FILE* f)
{
    QVX_SourceProcessor* p = CurrentProcessor();
    QVX_Arena* arena = p ? p->GetArena() : nullptr;
    if (p && !arena && ApplySceneNow() && !checkPass) {
        // The newer view-info block (1101) makes no arena, and a cleared behaviour source has
        // none: the arena block makes it, with the transparency of the view-info block.
        arena = p->ResetArena();
        arena->transparency = m_viewTransparency[currentSource];
    }
    // Nine lines make up this block: index, name, outline, fill, two colours, grouped and the two
    // counts. The counts are set to 0 on this path, so they do not keep the values of an earlier
    // source's arena.
    if (!arena || !ApplySceneNow() || checkPass) {
        SkipLines(f, 9);
        shapesInArena = zonesInArena = 0;
        return;
    }
    QVX_ProcessorLock hold(*p);
    // The lines are read straight into the arena, so the order of these statements is the file
    // format. Moving one shifts the meaning of the ones after it.
    arena->index = ReadIntLine(f);
    arena->SetName(ReadNameLine(f));
    arena->outline = ReadPositiveIntLine(f) ? 1 : 0;
    arena->fill = ReadPositiveIntLine(f) ? 1 : 0;
    arena->outlineColor = ReadZoneColor(f);
    arena->fillColor = ReadZoneColor(f);
    arena->grouped = ReadPositiveIntLine(f) ? 1 : 0;
    shapesInArena = ReadIntLine(f);
    zonesInArena = ReadIntLine(f);
}

// Adds an analysis event for a zone or sequence just created and, where the earlier sources have
// the same position too, an element in the global list. Both happen only in the photometry
// editions or with the I-only flag. ReadAnalysisElements later relies on the number of elements
// built up here.
void SettingsTextReader::AddZoneAnalysis(QVX_SourceProcessor& p, int position, int target)
{
    if (!(m_edition.IsPhotometrySystem() || m_edition.HasEditionFlagIOnly()))
        return;
    QVX_TrackEventAnal* e = p.AddAnalysisEvent();
    if (e) {
        e->SetTarget(target);
        e->zone = position;
        e->useAveragedCG = 1;
    }
    QVX_AnalElemList& list = GlobalAnalElemList();
    if (target == QVX_EventZone) {
        if (IsZoneInEarlierSources(position) && !list.HasZoneElement(position))
            list.InsertZoneElement(position);
        return;
    }
    // The same rule as for zones: the sequence position must exist in each earlier source. If
    // source 0 has two sequences, the third one of source 1, at position 2, gets no global
    // element.
    for (int i = 0; i < currentSource; ++i) {
        QVX_SourceProcessor* q = GetSourceProcessor(i);
        if (!q || q->GetSequenceCount() <= position)
            return;
    }
    if (!list.HasSequenceElement(position))
        list.InsertSequenceElement(position);
}

// For source 0 there is nothing to compare and the answer is true. The unsigned comparison also
// turns a negative position into a very large one, so it is refused as soon as there is an earlier
// source.
bool SettingsTextReader::IsZoneInEarlierSources(int position) const
{
    for (int i = 0; i < currentSource && i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* q = GetSourceProcessor(i);
        QVX_Arena* a = q ? q->GetArena() : nullptr;
        if (!a || static_cast<unsigned>(a->GetZoneCount()) <= static_cast<unsigned>(position))
            return false;
    }
    return true;
}

void SettingsTextReader::ReadZone(std::FILE* f, bool v2)
{
    QVX_SourceProcessor* p = CurrentProcessor();
    if (!p || !ApplyBehaviorNow()) {
        // Ten lines: number, name, outline, fill, two colours, grouped, hidden, threshold and the
        // shape count. Adding a line to the format means changing both skips as well as the reads
        // below.
        SkipLines(f, 10);
        return;
    }
    QVX_ProcessorLock hold(*p);
    QVX_BasicZOI* zone = p->AddStaticZone();
    if (!zone) {
        SkipLines(f, 10);
        return;
    }
    // The zone was just appended, so its position is the last one. It serves as the fallback
    // number and as the position for the analysis event.
    const int position = p->GetZoneCount() - 1;
    AddZoneAnalysis(*p, position, QVX_EventZone);
    zone->index = TakeIndex(f, v2 ? 1076 : 1023, "zone number", position);
    char text[64];
    // Only the older block 1023 names zones as fibers, and only in a photometry view of a
    // photometry system. Stored numbers count from 0 and shown ones from 1: number 2 gives "F3"
    // and "Fiber 3" here, while elsewhere in the second source it gives "ZS2.3" and "Zone 3".
    const bool fiber = !v2 && p->IsPhotometryView() && m_edition.IsPhotometrySystem();
    if (fiber) {
        std::snprintf(text, sizeof text, "F%d", zone->index + 1);
        zone->SetCode(text);
        std::snprintf(text, sizeof text, "Fiber %d", zone->index + 1);
    } else {
        std::snprintf(text, sizeof text, "ZS%d.%d", currentSource + 1, zone->index + 1);
        zone->SetCode(text);
        std::snprintf(text, sizeof text, "Zone %d", zone->index + 1);
    }
    zone->SetLabel(text);
    zone->SetName(ReadNameLine(f));
    zone->outline = ReadPositiveIntLine(f) ? 1 : 0;
    zone->fill = ReadPositiveIntLine(f) ? 1 : 0;
    // Not a value of this block: it is the source's arena transparency, which the view-info block
    // set earlier.
    zone->transparency = p->GetArenaTransparency();
    zone->outlineColor = ReadZoneColor(f);
    zone->fillColor = ReadZoneColor(f);
    zone->grouped = ReadPositiveIntLine(f) ? 1 : 0;
    zone->hidden = ReadPositiveIntLine(f) ? 1 : 0;
    // Block 1076 stores frames. Block 1023 stores seconds, converted at the source's current rate,
    // so 2 s at 30 fps becomes 60. The rate from the header or view-info block must therefore
    // already be in place.
    zone->threshold = v2 ? ReadIntLine(f) : SecondsToFrames(ReadDoubleLine(f), p->GetFrameRate());
    shapesInZone = ReadIntLine(f);
}

// Like ReadZone it has ten lines, but the LED and marker numbers take the place of the grouped and
// hidden flags. Block 1024 gives the threshold in seconds and 1077 in frames.
void SettingsTextReader::ReadDynamicZone(std::FILE* f, bool v2)
{
    QVX_SourceProcessor* p = CurrentProcessor();
    if (!p || !ApplyBehaviorNow()) {
        SkipLines(f, 10);
        shapesInZone = 0;
        return;
    }
    QVX_ProcessorLock hold(*p);
    QVX_DynamicZOI* zone = p->AddDynamicZone();
    if (!zone) {
        SkipLines(f, 10);
        return;
    }
    const int position = p->GetZoneCount() - 1;
    AddZoneAnalysis(*p, position, QVX_EventZone);
    zone->index = TakeIndex(f, v2 ? 1077 : 1024, "dynamic zone number", position);
    char text[64];
    std::snprintf(text, sizeof text, "ZD%d.%d", currentSource + 1, zone->index + 1);
    zone->SetCode(text);
    std::snprintf(text, sizeof text, "Zone %d", zone->index + 1);
    zone->SetLabel(text);
    zone->SetName(ReadNameLine(f));
    zone->outline = ReadPositiveIntLine(f) ? 1 : 0;
    zone->fill = ReadPositiveIntLine(f) ? 1 : 0;
    zone->transparency = p->GetArenaTransparency();
    zone->outlineColor = ReadZoneColor(f);
    zone->fillColor = ReadZoneColor(f);
    zone->threshold = v2 ? ReadIntLine(f) : SecondsToFrames(ReadDoubleLine(f), p->GetFrameRate());
    zone->ledNumber = ReadIntLine(f);
    zone->markerNumber = ReadIntLine(f);
    shapesInZone = ReadIntLine(f);
}

void SettingsTextReader::ReadShape(std::FILE* f, int kind)
{
    QVX_SourceProcessor* p = CurrentProcessor();
    if (!p) {
        SkipLines(f, 3);
        return;
    }
    QVX_ProcessorLock hold(*p);
    const bool forZone = ReadPositiveIntLine(f);
    int op = ReadIntLine(f);
    if (op < 0 || op > 3)
        op = 0;
    float v[5];
    ReadFiveFloats(f, v);
    // Tested before asking whether anything is applied, so a pass that adds no shape still records
    // the refusal. The block's three lines have been consumed by now, so returning here keeps the
    // file in step.
    if (!plausible::Shape(v[0], v[1], v[2], v[3], v[4])) {
        Refuse(kind, "shape " + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) +
                         ", " + std::to_string(v[3]) + ", " + std::to_string(v[4]));
        return;
    }
    QVX_Shape* shape = nullptr;
    if (forZone) {
        // The file names no owner: the shape joins the zone added last, static or dynamic, since
        // both share this count. With no zone yet the index is -1 and the shape is dropped.
        const int zone = p->GetZoneCount() - 1;
        if (ApplyBehaviorNow() && zone >= 0) {
            if (kind == 1025)
                shape = p->AddZoneCircle(zone, v[0], v[1], v[2], v[3], v[4], op);
            else if (kind == 1026)
                shape = p->AddZoneEllipse(zone, v[0], v[1], v[2], v[3], v[4], op);
            else
                shape = p->AddZoneRectangle(zone, v[0], v[1], v[2], v[3], v[4], op);
        }
    } else if (ApplySceneNow()) {
        if (kind == 1025)
            shape = p->AddArenaCircle(v[0], v[1], v[2], v[3], v[4], op);
        else if (kind == 1026)
            shape = p->AddArenaEllipse(v[0], v[1], v[2], v[3], v[4], op);
        else
            shape = p->AddArenaRectangle(v[0], v[1], v[2], v[3], v[4], op);
    }
    (void)shape;
}

void SettingsTextReader::ReadFreehandShape(std::FILE* f)
{
    QVX_SourceProcessor* p = CurrentProcessor();
    if (!p) {
        SkipLines(f, 3);
        // The points sit in a nested block 1029 with its own block line and count. Both are
        // consumed here, as in the path below, so that the dispatcher does not meet the nested
        // block by itself.
        const int key = ReadTypeTagLine(f);
        const int n = ReadIntLine(f);
        if (key == 1029 && n > 0)
            SkipLines(f, ClampCount(n));
        return;
    }
    QVX_ProcessorLock hold(*p);
    const bool forZone = ReadPositiveIntLine(f);
    int op = ReadIntLine(f);
    if (op < 0 || op > 3)
        op = 0;
    const float angle = forZone ? static_cast<float>(ReadDoubleLine(f)) : ReadFloatLine(f);
    // The points come first: a polygon with one point out of range is not added at all.
    std::vector<std::pair<float, float>> points;
    bool sane = plausible::Coordinate(angle);
    const int key = ReadTypeTagLine(f);
    const int n = ReadIntLine(f);
    if (key == 1029 && n > 0) {
        const int count = ClampCount(n);
        for (int i = 0; i < count && !std::feof(f); ++i) {
            float x = 0, y = 0;
            ReadTwoFloatsLine(f, x, y);
            // Once a point fails, sane stays false for the rest of the loop. The remaining lines
            // are still read to reach the end of the block, but no more points are collected.
            sane = sane && plausible::Point(x, y);
            if (sane)
                points.emplace_back(x, y);
        }
    }
    if (!sane) {
        Refuse(1028, "polygon point or angle");
        return;
    }
    QVX_FreehandShape* shape = nullptr;
    if (forZone) {
        const int owner = p->GetZoneCount() - 1;
        if (ApplyBehaviorNow() && owner >= 0)
            shape = p->AddZoneFreehand(owner, angle, op);
    } else if (ApplySceneNow()) {
        shape = p->AddArenaFreehand(angle, op);
    }
    if (shape) {
        // All points go in before the contour is built, and the scene is rebuilt last, once for
        // the finished shape.
        for (const auto& [x, y] : points)
            shape->AddPoint(x, y);
        shape->BuildContour();
        p->RebuildScene();
    }
}

void SettingsTextReader::ReadZoneSequence(std::FILE* f)
{
    QVX_SourceProcessor* p = CurrentProcessor();
    if (!p || !ApplyBehaviorNow()) {
        // The zone lines follow the count; they are consumed as well, so no zone number is
        // ever keyed as a block line.
        const int n = ClampCount(ReadIntLine(f));
        // After the count come the number, name, two flags and two colours, which make six, and
        // then one line per zone: a sequence of 3 zones has 9 more lines.
        SkipLines(f, 6 + static_cast<long long>(n));
        return;
    }
    QVX_ProcessorLock hold(*p);
    // Taken before the sequence is added, so k is the new sequence's position for the zone calls
    // below and the fallback for its number.
    const int k = p->GetSequenceCount();
    QVX_ZoneSeq* seq = p->AddZoneSequence();
    const int n = ClampCount(ReadIntLine(f));
    const int index = TakeIndex(f, 1030, "sequence number", k);
    const std::string name = ReadNameLine(f);
    const bool outlined = ReadPositiveIntLine(f);
    const bool filled = ReadPositiveIntLine(f);
    std::uint8_t r1 = 0, g1 = 0, b1 = 0, r2 = 0, g2 = 0, b2 = 0;
    ReadThreeIntsLine(f, r1, g1, b1);
    ReadThreeIntsLine(f, r2, g2, b2);
    if (seq) {
        seq->SetIndex(currentSource, index);
        seq->name = name;
        seq->outlined = outlined ? 1 : 0;
        seq->filled = filled ? 1 : 0;
        seq->outlineColor[0] = r1;
        seq->outlineColor[1] = g1;
        seq->outlineColor[2] = b1;
        seq->fillColor[0] = r2;
        seq->fillColor[1] = g2;
        seq->fillColor[2] = b2;
    }
    for (int i = 0; i < n && !std::feof(f); ++i) {
        // Read even when no sequence could be added, since the lines must be consumed anyway.
        const int zone = ReadIntLine(f);
        if (seq && p->AddSequenceZone(k))
            p->SetSequenceZone(k, i, zone);
    }
    if (seq)
        AddZoneAnalysis(*p, p->GetSequenceCount() - 1, QVX_EventZoneSequence);
}

// ---- tracking events ---------------------------------------------------------------------------

void SettingsTextReader::ReadTrackingEvent(std::FILE* f, int version)
{
    // Reads six layouts, version 1 for block 1031 up to 6 for block 1107. Each line is read
    // whether or not an event was created, and e guards each change, so a pass without effect
    // follows the same path through the file.
    QVX_SourceProcessor* p = CurrentProcessor();
    const bool apply = p && ApplyBehaviorNow();
    // Held through a pointer because it is taken only when an event is being applied. It then
    // lasts until the function returns, since k stays valid only while no one else changes the
    // event list.
    std::unique_ptr<QVX_ProcessorLock> hold;
    QVX_TrackEvent* e = nullptr;
    int k = -1;
    if (apply) {
        hold = std::make_unique<QVX_ProcessorLock>(*p);
        k = p->GetEventCount();
        e = p->AddEvent();
    }
    const int index = TakeIndex(f, 1031, "event number", std::max(k, 0));
    const std::string name = ReadNameLine(f);
    const COLORREF color = ReadPackedColor(f);
    const bool animated = ReadPositiveIntLine(f);
    const int target = ReadIntLine(f);
    // Versions 1 to 3 know targets 0 to 4, later ones up to 6. A target outside the range is not
    // set and is taken to have no value line of its own.
    const int maxTarget = version == 1 ? 4 : version <= 3 ? 4 : 6;
    const bool targetSet = target >= 0 && target <= maxTarget;
    if (e) {
        e->number = index;
        p->SetEventName(k, name);
        p->SetEventLabel(k, p->FormatEventShortName(index));  // the helper numbers from 1
        e->color = color;
        e->animated = animated ? 1 : 0;
        if (targetSet)
            p->SetEventTarget(k, target);
    }
    // Holds the threshold of version 5 until the data source is known. That line comes much later
    // in the block and decides whether the value is a raw or a computed threshold.
    double photoT = 0.0;
    // The number of lines read here depends on the target and version: one for targets 0 to 3, one
    // for target 4 from version 2 on, none for target 5, and for target 6 one in versions 4 and 5
    // but two in version 6.
    if (targetSet) {
        switch (target) {
        case 0:
        case 1: {
            const int z = ReadIntLine(f);
            if (e)
                p->SetEventZone(k, z);
            break;
        }
        case 2:
        case 3: {
            // Target 2 keeps its value as it is, while target 3 is an angle in degrees and is
            // stored in radians: 90 becomes about 1.5708.
            const double v = ReadDoubleLine(f);
            if (e)
                p->SetEventThreshold(k, target == 2 ? v : v * kPi / 180.0);
            break;
        }
        case 4:
            if (version >= 2) {
                const double v = ReadDoubleLine(f);
                if (e)
                    p->SetEventThreshold(k, v * kPi / 180.0);
            }
            break;
        case 6:
            if (version == 4 || version == 5) {
                photoT = ReadDoubleLine(f);
                if (e && version == 4 && applyPhotometryEvents)
                    p->SetEventComputedPhotoThreshold(k, photoT);
            } else if (version == 6) {
                const double raw = ReadDoubleLine(f);
                const double dff = ReadDoubleLine(f);
                if (e && applyPhotometryEvents) {
                    p->SetEventRawPhotoThreshold(k, raw);
                    p->SetEventComputedPhotoThreshold(k, dff);
                }
            }
            break;
        default:
            break;
        }
    }
    double tol = ReadDoubleLine(f);
    // A stored 0 is taken as one degree, so the tolerance set below is not zero.
    if (tol == 0.0)
        tol = 1.0;
    if (e)
        p->SetEventAngleTolerance(k, tol * kPi / 180.0);
    // Versions 1 and 2 store seconds, later ones frames. The rate of 30 only stands in when there
    // is no processor, and then no event exists to take the result.
    const int frames = version <= 2 ? SecondsToFrames(ReadDoubleLine(f), p ? p->GetFrameRate() : 30) : ReadIntLine(f);
    if (e)
        e->timeThreshold = frames;
    const int cond = ReadIntLine(f);
    if (e && cond >= 0 && cond <= 3)
        p->SetEventCondition(k, cond);
    const bool avcg = ReadPositiveIntLine(f);
    const int led = ReadIntLine(f);
    const int marker = ReadIntLine(f);
    if (e) {
        p->SetEventUseAvCG(k, avcg);
        p->SetEventActiveLed(k, led);        // refused out of -1..2
        p->SetEventActiveMarker(k, marker);  // refused out of -1..11
    }
    if (version >= 5) {
        const int ds = ReadIntLine(f);
        if (e && target == 6 && (ds == 0 || ds == 1)) {
            p->SetEventPhotoDataSource(k, ds);
            // Only version 5 is completed here. Versions 4 and 6 have stored their thresholds at
            // the target above, and a data source other than 0 or 1 stores none.
            if (version == 5 && applyPhotometryEvents) {
                if (ds == 0)
                    p->SetEventRawPhotoThreshold(k, photoT);
                else
                    p->SetEventComputedPhotoThreshold(k, photoT);
            }
        }
    }
    int a = 0, b = 0;
    ReadTwoIntsLine(f, a, b);
    if (e) {
        e->ledVectorPoints[0] = a;
        e->ledVectorPoints[1] = b;
    }
    ReadTwoIntsLine(f, a, b);
    if (e) {
        e->markerVectorPoints[0] = a;
        e->markerVectorPoints[1] = b;
    }
    // The connection pairs exist from version 2 on. An older block goes straight from the vector
    // points to the output lines, so reading them there would swallow the next values.
    if (version >= 2) {
        ReadTwoIntsLine(f, a, b);
        if (e) {
            e->ledConnections[0] = a;
            e->ledConnections[1] = b;
        }
        ReadTwoIntsLine(f, a, b);
        if (e) {
            e->markerConnections[0] = a;
            e->markerConnections[1] = b;
        }
    }
    if (version >= 4) {
        const int type = ReadIntLine(f) == 0 ? 0 : 1;
        const int zone = ReadIntLine(f);
        const float corr = ReadFloatLine(f);
        // Read in full before anything is stored, as the last two places are swapped: file values
        // 0, 1, 2, 3 end up as 0, 1, 3, 2.
        int leds[4], mrks[4];
        for (int& v : leds)
            v = ReadIntLine(f);
        for (int& v : mrks)
            v = ReadIntLine(f);
        if (e) {
            e->SetHeadZoneType(type);
            e->SetHeadZone(zone);
            e->SetHeadZoneCorrection(corr);
            // File order left, right, neck, nose; stored left, right, nose, neck.
            e->headLeds[0] = leds[0];
            e->headLeds[1] = leds[1];
            e->headLeds[3] = leds[2];
            e->headLeds[2] = leds[3];
            e->headMarkers[0] = mrks[0];
            e->headMarkers[1] = mrks[1];
            e->headMarkers[3] = mrks[2];
            e->headMarkers[2] = mrks[3];
        }
    }
    const int bit = ReadIntLine(f);
    const int sig = ReadIntLine(f);
    const double pulse = ReadDoubleLine(f);
    if (e) {
        // Without an open trigger box the file's bit is dropped and -1 is stored in its place.
        p->SetEventBitNumber(k, m_triggerBoxOpen ? bit : -1);
        // Signal values 1 and 2 both become type 1. Other numbers leave the type that the new
        // event already has.
        if (sig == 0 || sig == 1 || sig == 2)
            p->SetEventSignalType(k, sig == 0 ? 0 : 1);
        p->SetEventPulseDuration(k, pulse);
    }
}

// ---- combinations and input events -----------------------------------------------------------

namespace {

// Holds one combination as read, before it is known whether it can be applied. The kinds start at
// -2, which IsStorableKind does not accept.
struct CombLines {
    int index = 0;
    std::string name;
    COLORREF color = 0;
    bool animated = false;
    int operation = 0;
    int n[2] = {0, 0};
    int view[2] = {0, 0};
    int kind[2] = {-2, -2};
    int bit = 0;
    int signal = 0;
    double pulse = 0.0;
};

// Takes 12 lines, or 14 with the operand kinds of the newer blocks. Reading them all in one go
// lets the callers return early without leaving value lines behind.
CombLines ReadCombLines(std::FILE* f, bool withKinds)
{
    CombLines c;
    c.index = ReadIntLine(f);
    c.name = ReadNameLine(f);
    c.color = ReadPackedColor(f);
    c.animated = ReadPositiveIntLine(f);
    c.operation = ReadIntLine(f);
    for (int k = 0; k < 2; ++k) {
        c.n[k] = ReadIntLine(f);
        c.view[k] = ReadIntLine(f);
        if (withKinds)
            c.kind[k] = ReadIntLine(f);
    }
    c.bit = ReadIntLine(f);
    c.signal = ReadIntLine(f);
    c.pulse = ReadDoubleLine(f);
    return c;
}

// A kind outside this set leaves the operand with the kind it was created with.
bool IsStorableKind(int kind) { return kind == -1 || kind == 0 || kind == 1 || kind == 3; }

// Sets what both sorts of combination have in common. The output bit and the signal type are left
// to the callers, because source and global combinations set them through different objects. An
// operation outside 0 to 3 is not taken over.
void FillCombination(QVX_EventComb& comb, const CombLines& c)
{
    comb.number = c.index;
    comb.SetName(c.name);
    comb.color = c.color;
    comb.animated = c.animated ? 1 : 0;
    if (c.operation >= 0 && c.operation <= 3)
        comb.operation = c.operation;
    comb.pulseDuration = c.pulse;
}

}  // namespace

void SettingsTextReader::ReadViewCombination(std::FILE* f, bool v2)
{
    // The owning source is named on the block's first line and need not be the current one, though
    // both must be valid for the combination to be added.
    const int v = ReadIntLine(f);
    QVX_SourceProcessor* p = (IsValidSource(v) && IsValidSource(currentSource)) ? GetSourceProcessor(v) : nullptr;
    const bool edition = m_edition.IsPhotometrySystem() || m_edition.HasEditionFlagIOnly();
    const CombLines c = ReadCombLines(f, v2);
    if (!p || !edition || !ApplyBehaviorNow())
        return;
    QVX_ProcessorLock hold(*p);
    const int pos = p->GetCombinationCount();
    QVX_EventComb* comb = p->AddEventCombination();
    if (!comb)
        return;
    FillCombination(*comb, c);
    comb->SetLabel(p->FormatCombinationShortName(c.index));  // the helper numbers from 1
    for (int k = 0; k < 2; ++k) {
        QVX_EventOperand& op = comb->operands[k];
        op.index = c.n[k];
        op.source = c.view[k];
        // The older layout has no kinds, so they follow from the view number. A view of -1 with
        // index 2 means combination 2 of the owning source v, a valid view with an index of 0 or
        // more means an event of that source, and anything else becomes no operand.
        if (v2) {
            if (IsStorableKind(c.kind[k]))
                op.kind = c.kind[k];
        } else if (c.view[k] < 0 && c.n[k] >= 0) {
            op.kind = QVX_EventRefSourceComb;
            op.source = v;
        } else if (IsValidSource(c.view[k]) && c.n[k] >= 0) {
            op.kind = QVX_EventRefSource;
        } else {
            op.kind = QVX_EventRefNone;
        }
    }
    p->SetCombinationBitNumber(pos, m_triggerBoxOpen ? c.bit : -1);
    if (c.signal >= 0 && c.signal <= 2)
        p->SetCombinationSignalType(pos, c.signal == 0 ? 0 : 1);
}

void SettingsTextReader::ReadEventCombination(std::FILE* f, bool v2)
{
    const CombLines c = ReadCombLines(f, v2);
    if (!CurrentProcessor() || !ApplyBehaviorNow())
        return;
    QVX_GlobalEventLists& lists = GlobalEventLists();
    // Global combinations belong to no source, so the lists' own lock is held here and not a
    // processor's. It covers the count and the add together, so pos is the new combination's
    // position.
    std::lock_guard<std::recursive_mutex> hold(lists.GetLock());
    const int pos = lists.GetGlobalCombCount();
    QVX_EventComb* comb = lists.AddGlobalEventComb();
    if (!comb)
        return;
    FillCombination(*comb, c);
    for (int k = 0; k < 2; ++k) {
        QVX_EventOperand& op = comb->operands[k];
        op.index = c.n[k];
        op.source = c.view[k];
        // In the older layout a negative view number refers to another global combination, where
        // ReadViewCombination would take one of the same source. If neither case fits, the kind
        // stays as created.
        if (v2) {
            if (IsStorableKind(c.kind[k]))
                op.kind = c.kind[k];
        } else if (c.view[k] < 0 && c.n[k] >= 0) {
            op.kind = QVX_EventRefGlobalComb;
        } else if (IsValidSource(c.view[k]) && c.n[k] >= 0) {
            op.kind = QVX_EventRefSource;
        }
    }
    lists.SetGlobalCombOutputLine(pos, m_triggerBoxOpen ? c.bit : -1);
    if (c.signal >= 0 && c.signal <= 2)
        lists.SetGlobalCombSignalType(pos, c.signal == 0 ? 0 : 1);
}

void SettingsTextReader::ReadInputEvent(std::FILE* f)
{
    // The count before the add is the position the event would take, so it serves as the fallback
    // number.
    const int index = TakeIndex(f, 1086, "input event number", GlobalEventLists().GetInputEventCount());
    const std::string name = ReadNameLine(f);
    const COLORREF color = ReadPackedColor(f);
    const bool animated = ReadPositiveIntLine(f);
    const int bit = ReadIntLine(f);
    // The list is global, yet a usable current source is still required. All five lines have been
    // read by now, so leaving here costs no alignment.
    if (!CurrentProcessor() || !ApplyInputEventsNow())
        return;
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::lock_guard<std::recursive_mutex> hold(lists.GetLock());
    QVX_InputEvent* e = lists.AddInputEvent();
    if (!e)
        return;
    e->number = index;
    e->SetName(name);
    e->color = color;
    e->animated = animated ? 1 : 0;
    e->inputLine = m_triggerBoxOpen ? bit : -1;
}

void SettingsTextReader::ReadEventSettings(std::FILE* f, bool v2)
{
    const bool armed = ReadPositiveIntLine(f);
    bool interrupt = true;
    int wait = 5;
    if (v2) {
        interrupt = ReadPositiveIntLine(f);
        wait = ReadIntLine(f);
    }
    if (!ApplyBehaviorNow())
        return;
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::lock_guard<std::recursive_mutex> hold(lists.GetLock());
    // Works on a copy and writes it back whole. Block 1075 carries only the first option, so the
    // interrupt flag and waiting time in the copy keep their current values.
    QVX_EventGlobal options = lists.GetEventOptions();
    options.computeWhenArmed = armed ? 1 : 0;
    if (v2) {
        options.interruptOnDisappear = interrupt ? 1 : 0;
        options.maxWaitTime = static_cast<double>(wait);
    }
    lists.SetEventOptions(options);
}

void SettingsTextReader::ReadExperVisualiz(std::FILE* f)
{
    // Both lines are read before the edition is tested, and any non-zero number counts as set.
    const bool bottomLeft = ReadIntLine(f) != 0;
    const bool white = ReadIntLine(f) != 0;
    // The group track view exists in the photometry editions and the experiment-workflow one.
    if (checkPass || !(m_edition.IsPhotometrySystem() || m_edition.HasEditionFlagIOnly()))
        return;
    QVX_ExperVisualiz& options = TheExperVisualiz();
    options.groupNamePosition = bottomLeft ? 1 : 0;
    options.background = white ? 1 : 0;
}

void SettingsTextReader::ReadAnalysisElements(std::FILE* f)
{
    // The Analysis Parameters of the elements, in older experiment files. A block that does not
    // fit the list built from the file's zones and sequences, and every block of another edition,
    // leaves its value lines to the dispatcher, which passes over lines that name no block.
    m_looseLines = true;
    if (checkPass || !(m_edition.IsPhotometrySystem() || m_edition.HasEditionFlagIOnly()))
        return;
    QVX_AnalElemList& list = GlobalAnalElemList();
    const int n = ReadIntLine(f);
    // The block carries no names to match by, so the only test of fit is the count. The list must
    // already hold the elements of the file's zones and sequences, which means their blocks have
    // to come first.
    if (n <= 0 || n != static_cast<int>(list.GetCount()))
        return;
    // The block has two parts: first three lines for each element, then a second run with number,
    // kind and flags for each. The loops cannot be merged.
    for (int i = 0; i < n; ++i) {
        QVX_AnalElemBasic& e = *list.GetElement(static_cast<std::size_t>(i));
        e.m_averagedCentre = ReadPositiveIntLine(f) ? 1 : 0;
        e.m_led = ReadIntLine(f);
        e.m_marker = ReadIntLine(f);
    }
    for (int i = 0; i < n; ++i) {
        const int number = ReadIntLine(f);
        const int kind = ReadIntLine(f);
        // A number outside 0 to n-1, or number 0 with a non-zero kind, shows that the lines are
        // out of step. Reading stops, elements already filled keep their values, and the rest is
        // passed over as loose lines.
        if ((number == 0 && kind != 0) || number < 0 || number >= n)
            return;
        QVX_AnalElemBasic& e = *list.GetElement(static_cast<std::size_t>(i));
        // The kind decides how many lines follow: three for the global element, six for a zone or
        // sequence, none for another kind. The element is chosen by its place i in the list, not
        // by the number in the file.
        if (kind == QVX_AnalElemBasic::kGlobal) {
            e.m_time = ReadPositiveIntLine(f) ? 1 : 0;
            e.m_trackLength = ReadPositiveIntLine(f) ? 1 : 0;
            e.m_speed = ReadPositiveIntLine(f) ? 1 : 0;
        } else if (kind == QVX_AnalElemBasic::kZone || kind == QVX_AnalElemBasic::kSequence) {
            e.m_index = ReadIntLine(f);
            e.m_time = ReadPositiveIntLine(f) ? 1 : 0;
            e.m_trackLength = ReadPositiveIntLine(f) ? 1 : 0;
            e.m_speed = ReadPositiveIntLine(f) ? 1 : 0;
            e.m_entries = ReadPositiveIntLine(f) ? 1 : 0;
            e.m_latency = ReadPositiveIntLine(f) ? 1 : 0;
        }
    }
}

void SettingsTextReader::ReadPhotoSchedule(std::FILE* f)
{
    (void)ReadIntLine(f);  // view number: the current source decides
    const int mode = ReadIntLine(f);
    const float on = ReadFloatLine(f);
    const float off = ReadFloatLine(f);
    QVX_SourceProcessor* p = CurrentProcessor();
    if (!p || checkPass || !(m_edition.IsThreeWavelengthPhotometry() || m_edition.IsTwoWavelengthPhotometry()))
        return;
    QVX_ProcessorLock hold(*p);
    // Another mode number leaves the current mode, while both times are set in either case.
    if (mode == 0 || mode == 1)
        p->SetLedMode(mode);
    p->SetLedTimeOn(on);
    p->SetLedTimeOff(off);
}

void SettingsTextReader::ReadFiberConstants(std::FILE* f)
{
    const int k = ReadIntLine(f);
    const double tau0 = ReadDoubleLine(f);
    const double tau1 = ReadDoubleLine(f);
    const double tau2 = ReadDoubleLine(f);
    QVX_SourceProcessor* p = CurrentProcessor();
    if (!p || checkPass || !(m_edition.IsThreeWavelengthPhotometry() || m_edition.IsTwoWavelengthPhotometry()))
        return;
    QVX_ProcessorLock hold(*p);
    // The file's zones were added without their fibers: the photometry function builds one
    // per zone before the first constants are taken.
    if (k >= p->GetFiberCount() && p->IsPhotometryView())
        p->InitPhotometryFunction();
    p->SetFiberRatioTimeConstant(k, tau0);
    p->SetFiberAveragingWindow(k, tau1);
    p->SetFiberF0Window(k, tau2);
}
