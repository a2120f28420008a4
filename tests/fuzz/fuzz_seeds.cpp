// Writes the seed corpus of every fuzz target with the program's own writers:
//   fuzz_seeds FOLDER   (FOLDER is tests/fuzz; seeds go to FOLDER/corpus/<target>/)
// and, beside them, inputs of the faults found in the readers: values a writer puts down as they
// are given (NaN, inf, 1e38 shapes and points, INT_MAX indices, huge frame sizes and rates, NaN
// calibration matrices). The readers refuse them now; in the corpus they keep the faults from
// coming back. A fault found later whose mend is not in the tree yet goes to FOLDER/known/<target>/.
#include "fuzz_support.h"
#include "scene_fixture.h"
#include "support/fake_calibrationhost.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/experiments/photofile.h"
#include "vantor3/experiments/trackfile.h"
#include "vantor3/formats/dynheader.h"
#include "vantor3/formats/storeformat.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/model/sessionscene.h"
#include "vantor3/recording/aviwriter.h"
#include "vantor3/recording/recorderfiles.h"
#include "vantor3/settings/processorstore.h"
#include "vantor3/settings/settingscmds.h"
#include "vantor3/settings/settingsrecordbuilder.h"
#include "vantor3/settings/settingstextwriter.h"
#include "platform/rig/rigfile.h"
#include "norvclient/shared_blocks.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace fs = std::filesystem;
using namespace settings;

namespace {

// Set once by main before the first seed function runs; Put builds its paths below it, so nothing
// may be written earlier.
fs::path g_root;

// Writes one input as root/kind/target/name, making the folders on the way. An existing file of
// the same name is cut to nothing first, so a second run replaces a seed, but a seed whose name is
// no longer used stays on disk until it is deleted by hand.
void Put(const std::string& kind, const std::string& target, const std::string& name, const std::vector<uint8_t>& b)
{
    const fs::path dir = g_root / kind / target;
    fs::create_directories(dir);
    // Binary mode keeps the bytes exactly as given, which matters for the texts that hold their
    // own \r\n.
    std::ofstream f(dir / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
void Seed(const std::string& t, const std::string& n, const std::vector<uint8_t>& b) { Put("corpus", t, n, b); }
// The faults' inputs: mended, so they are replayed with the seeds.
void Known(const std::string& t, const std::string& n, const std::vector<uint8_t>& b) { Put("corpus", t, n, b); }
// Takes the characters without a closing zero, so a text seed ends at its last written character.
std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// Reads a whole file back as bytes. A file that cannot be opened gives an empty vector and no
// error, so callers check first, where they can, that the writer succeeded.
std::vector<uint8_t> ReadFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Replaces the first occurrence of `from` (after `after`) in a text by `to`.
std::string Swap(std::string s, const std::string& from, const std::string& to, const std::string& after = "")
{
    // An `after` that is not in the text counts as position 0, so the search then covers the whole
    // text.
    const size_t a = after.empty() ? 0 : s.find(after);
    const size_t at = s.find(from, a == std::string::npos ? 0 : a);
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    // With no match the text comes back unchanged; callers compare it with the input to notice
    // that a line they meant to change is no longer there.
    return s;
}

// NaN compares false with every number, so a range test written as "x < low or x > high" lets it
// through; infinity is caught by such a test but not by one that looks for NaN alone.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- the recorded settings chunk and the text settings file -------------------------------

std::vector<uint8_t> RecordedChunk()
{
    // The builder records source 0 from the live scene, so the scene has to stand before the
    // builder is called.
    norv::fuzz::BuildLiveScene();
    SettingsRecordBuilder b;
    RecordingSettingsOptions ro;
    ro.edition = CVantorEdition::BuiltIn();
    return BuildRecordingSettings(b, 0, ro);
}

// Writes the settings chunk as recorded, the same chunk followed by 3D records, and two chunks
// built from a source whose values were first pushed to the limits of int.
void RecordSetSeeds()
{
    const std::vector<uint8_t> chunk = RecordedChunk();
    Seed("recordset", "recorded-view0", chunk);
    // The 3D records of a calibrated engine follow the view's records.
    CTavima source(640, 480, 50);
    CMetr3D metr;
    // Two cameras get small matrices of simple values; the shapes are what the records need: 3x3
    // intrinsics, four distortion values, three pose rows of six values and one error row.
    for (int c = 0; c < 2; ++c) {
        source.cameraMatrix[c] = cv::Mat::eye(3, 3, CV_64F);
        source.distortion[c] = cv::Mat::zeros(1, 4, CV_64F);
        source.poseRows[c] = cv::Mat::ones(3, 6, CV_64F);
        source.errorRow[c] = cv::Mat::ones(1, 3, CV_64F);
    }
    // A pair's matrix counts only when its present mark is set, which is also how
    // fuzz_calibfile.cpp decides whether to look at it.
    source.pairs[0].present = 1;
    source.pairs[0].fundamentalMatrix = cv::Mat::eye(3, 3, CV_64F);
    metr.markerConnections.AddConnection();
    SettingsRecordBuilder b;
    // The builder takes the 3D records from these two objects, so they are filled before the first
    // AddRecord.
    b.SetCalibration(&source, &metr);
    MemoryStream extra;
    // These records are asked for once, with index 0; the three ids in the next loop are asked for
    // once per camera.
    for (int16_t id : {1070, 1071, 1067, 1068, 1069, 1064})
        b.AddRecord(extra, id, 0);
    // The camera is the outer loop, so the stream holds 1056, 1057 and 1058 of camera 0 and then
    // the same three of camera 1.
    for (int c = 0; c < 2; ++c)
        for (int16_t id : {1056, 1057, 1058})
            b.AddRecord(extra, id, c);
    b.AddCameraPairMatrices(extra);
    b.Add3DConnections(extra);
    std::vector<uint8_t> with3d = chunk;
    // The 3D records are joined on as plain bytes behind the view's chunk, which works because a
    // chunk is a run of records one after another.
    with3d.insert(with3d.end(), extra.Contents().begin(), extra.Contents().end());
    Seed("recordset", "recorded-view0-3d", with3d);

    // The fault: calibration bar ends at the int limits, written by the record builder from a
    // live source that holds them.
    auto chunkWith = [](auto change) {
        // Builds the scene, lets the caller change source 0 through `change`, and records the
        // result. The values therefore pass through the real record builder and are not edited
        // into the finished bytes.
        norv::fuzz::BuildLiveScene();
        QVX_SourceProcessor* p = GetSourceProcessor(0);
        {
            // The lock covers the change alone; it is released at the end of this block, before
            // the builder reads the source.
            QVX_ProcessorLock lock(*p);
            change(*p);
        }
        SettingsRecordBuilder builder;
        RecordingSettingsOptions options;
        options.edition = CVantorEdition::BuiltIn();
        return BuildRecordingSettings(builder, 0, options);
    };
    Seed("recordset", "bar-ends-int-limits", chunkWith([](QVX_SourceProcessor& p) {
              // The two x ends are 2147483647 - (-2147483648) = 4294967295 apart, which a 32-bit
              // int cannot hold, so a reader that subtracts them in int overflows.
              p.SetOneBarEnds(std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::max(), 0);
              p.SetOneBarLength(50);
          }));
    // The fault: element numbers at INT_MAX (their labels overflowed and they were recorded again).
    Known("recordset", "element-numbers-int-max", chunkWith([](QVX_SourceProcessor& p) {
              // The largest int is the one number to which not even 1 can be added, as a label
              // that counts from 1 would do.
              constexpr int kMax = std::numeric_limits<int>::max();
              for (int z = 0; z < p.GetZoneCount(); ++z)
                  p.GetZone(z)->index = kMax;
              // The sequence and the combination are looked up as pointers and skipped when null;
              // the seed is then written with the other numbers changed.
              if (QVX_ZoneSeq* q = p.GetSequence(0))
                  q->SetIndex(0, kMax);
              for (int e = 0; e < p.GetEventCount(); ++e)
                  p.GetEvent(e)->number = kMax;
              if (QVX_EventComb* c = p.GetCombination(0))
                  c->number = kMax;
          }));
}

// Turns the recorded chunk into text by the program's own path, from bytes to record set to text
// writer, then makes one variant of that text for each table entry.
void TextSeeds()
{
    const std::vector<uint8_t> chunk = RecordedChunk();
    MemoryStream in(chunk);
    SettingsRecordSet set;
    set.ReadAll(in);
    SettingsTextWriter w(set);
    w.SetViewNumber(0);
    const std::string text = w.BuildText();
    Seed("textsettings", "recorded-view0.txt", Text(text));

    // The faults, each on one line of the written text.
    struct Fault {
        const char* name;
        const char* after;  // the block whose line is changed
        const char* from;
        const char* to;
    };
    // `after` moves the start of the search to the named block, since the same numbers can occur
    // earlier. The frame entry matches across the line break, so one replacement changes both
    // width and height; its \r\n has to agree with the writer's line ends.
    const Fault faults[] = {
        {"written-circle-nan.txt", "Circle shape", "320.000000\t240.000000", "nan\t240.000000"},
        {"written-circle-inf.txt", "Circle shape", "200.000000\t200.000000", "inf\t200.000000"},
        {"written-circle-1e38.txt", "Circle shape", "200.000000\t200.000000", "1e38\t1e38"},
        {"written-freehand-nan.txt", "Freehand shape", "17.000000\t13.000000", "nan\t13.000000"},
        {"written-freehand-1e38.txt", "Freehand shape", "24.000000\t16.000000", "1e38\t-1e38"},
        {"written-frame-2e9.txt", "Frame size", "640\t//Frame W\r\n480", "2000000000\t//Frame W\r\n2000000000"},
        {"written-rate-2e9.txt", "Version", "30\t//Camera framerate", "2000000000\t//Camera framerate"},
    };
    for (const Fault& f : faults) {
        // An unchanged text means that the writer's output no longer has this line. The entry is
        // then reported and left out, because a copy of the plain seed would test nothing new.
        const std::string t = Swap(text, f.from, f.to, f.after);
        if (t != text)
            Known("textsettings", f.name, Text(t));
        else
            std::fprintf(stderr, "seeds: no line for %s\n", f.name);
    }
}

// Writes v at byte `at`, lowest byte first. Shifting the unsigned value keeps negative numbers
// well defined: -320 is 0xFFFFFEC0 and is stored as C0 FE FF FF. Nothing is checked here, so the
// caller makes sure that at + 4 does not pass the end.
void PutWord(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// ---- the binary store --------------------------------------------------------------------------

void StoreSeeds()
{
    // The store is saved from the live sources, so the scene is built before the save command
    // runs.
    norv::fuzz::BuildLiveScene();
    const fs::path dir = fs::temp_directory_path() / "norv-fuzz-seeds";
    // Clears what an interrupted run may have left, so that the store read below comes from this
    // save alone.
    fs::remove_all(dir);
    SettingsIndex index;
    SettingsCommands commands(index);
    SettingsCommandContext c;
    c.edition = CVantorEdition::BuiltIn();
    c.sourceCount = 2;
    c.overlay.hasExperiment = true;
    c.overlay.experimentName = "E";
    c.overlay.root = dir.string();
    c.overlay.hasOverlay = true;
    ProcessorStoreOwners owners;
    c.values = &owners;
    // Without a store there is nothing to derive the variants from, so the function ends here and
    // main goes on with the other targets.
    if (!commands.SaveOverlaySettings(c)) {
        std::fprintf(stderr, "seeds: the store was not written\n");
        return;
    }
    // The store is read into memory before its folder is removed; everything below works on these
    // bytes.
    const std::vector<uint8_t> store = ReadFile(OverlayStorePath(c.overlay, true));
    Seed("store", "overlay-store", store);
    fs::remove_all(dir);

    // The faults, each one field of the written store: a frame rate of 2e9 in the header record
    // and in source 0's record, frame sizes of 2e9, 0 and a negative one.
    const StoreScan scan = ScanStore(store);
    // Returns a copy of the store with the given fields changed in one record: the first of this
    // type whose key1 is not above 0. Offsets count from the start of the payload. The store
    // itself stays as it was, so each seed differs from it in its own fields only.
    auto patched = [&](uint16_t type, std::initializer_list<std::pair<size_t, int32_t>> fields) {
        std::vector<uint8_t> b = store;
        for (const StoreRecordSpan& r : scan.records) {
            if (r.type != type || r.key1 > 0)
                continue;
            // A field has to fit whole in the payload: one at offset 8 needs at least 12 bytes,
            // and otherwise it is skipped so that the next record is not overwritten.
            for (const auto& [at, v] : fields)
                if (at + 4 <= r.payloadSize)
                    PutWord(b, r.position + at, v);
            // Stops at the first match, so later records of the same type keep their values.
            return b;
        }
        // With no such record the message names the type and the caller gets the store unchanged.
        std::fprintf(stderr, "seeds: no record %d in the store\n", type);
        return b;
    };
    Seed("store", "header-rate-2e9", patched(10000, {{8, 2000000000}}));
    Known("store", "source-rate-2e9", patched(10112, {{8, 2000000000}}));
    // In a source's record the frame rate is at offset 8, the width at 12 and the height at 16,
    // each a 32-bit word.
    Known("store", "frame-2e9", patched(10112, {{12, 2000000000}, {16, 2000000000}}));
    Known("store", "frame-zero", patched(10112, {{12, 0}, {16, 0}}));
    // A negative size passes a check that has only an upper limit.
    Known("store", "frame-negative", patched(10112, {{12, -320}, {16, -240}}));
    Known("store", "frame-1x1", patched(10112, {{12, 1}, {16, 1}}));
    // A frame no camera or file of the configuration has: the scene was rescaled 40-fold.
    Known("store", "frame-16x16", patched(10112, {{12, 16}, {16, 16}}));
    // Element numbers at INT_MAX: their labels overflowed.
    constexpr int32_t kMaxNumber = std::numeric_limits<int32_t>::max();
    // The number is at a different offset in each record type: 8 for a zone, 12 for a sequence, 24
    // for an event and 8 for a combination.
    Known("store", "zone-number-int-max", patched(10076, {{8, kMaxNumber}}));
    Known("store", "sequence-number-int-max", patched(10030, {{12, kMaxNumber}}));
    Known("store", "event-number-int-max", patched(10107, {{24, kMaxNumber}}));
    Known("store", "combination-number-int-max", patched(10100, {{8, kMaxNumber}}));
}

// ---- the per-frame header ----------------------------------------------------------------------

void DynHeaderSeeds()
{
    // The order matters: first the entries are declared, then the header is built and the buffers
    // made from them, and only then are values set and stored.
    DynHeader h;
    h.AddFrameTime();
    h.AddFrameNumber();
    h.AddPositions(3);
    h.AddEntry3000();
    for (int32_t id : {2004, 2005, 2006, 2011, 2010})
        h.AddEvent2header(id);
    const std::vector<uint8_t> header = h.BuildHeader();
    h.MakeBuffers4DynValues();
    h.SetFrameTime(1.25);
    h.SetFrameNumber(7);
    h.SetPosition(0, 10.5f, 20.5f);
    // BlockSize follows from the declared entries, so it is asked for after the last of them was
    // added.
    std::vector<uint8_t> block(h.BlockSize());
    h.StoreValues(block);
    // fuzz_dynheader.cpp splits its input at the same mark and takes the header first, then the
    // block.
    Seed("dynheader", "frame-header", norv::fuzz::JoinParts({header, block}));
    DynHeader nan;
    nan.AddPositions(1);
    const std::vector<uint8_t> nanHeader = nan.BuildHeader();
    nan.MakeBuffers4DynValues();
    // The block holds raw values, so a NaN and an infinity are stored like any other position.
    nan.SetPosition(0, kNaN, kInf);
    std::vector<uint8_t> nanBlock(nan.BlockSize());
    nan.StoreValues(nanBlock);
    Seed("dynheader", "position-nan", norv::fuzz::JoinParts({nanHeader, nanBlock}));
}

// ---- experiment files --------------------------------------------------------------------------

void ExperimentSeeds()
{
    // Builds an experiment with two sessions and encodes it together with the three lists that go
    // with it. The parts are joined as index, experiment file, overlays and included sessions, the
    // order in which fuzz_experiment.cpp takes them apart.
    QVX_Experiment e;
    e.m_name = "Exp";
    e.m_versionMajor = 4;
    e.m_versionMinor = 1;
    for (int n = 0; n < 2; ++n) {
        auto t = std::make_unique<QVX_Trial>();
        t->m_sessionNumber = n;
        t->m_indexEntryNumber = n;
        t->m_videoFile = "Session" + std::to_string(n) + ".AVI";
        t->m_trackFile = "Session" + std::to_string(n) + ".kttk";
        e.m_sessions.push_back(std::move(t));
    }
    // The count is a field of its own and is kept equal to the number of sessions pushed above.
    e.m_sessionCount = 2;
    std::vector<int64_t> positions;
    // The encoder reports where it put the sessions, so the file has to be encoded before the
    // index can be built.
    const std::vector<uint8_t> file = EncodeExperimentFile(e, &positions);
    std::vector<SessionIndexEntry> index;
    // Each entry pairs a session number with its place in the file, which is what lets the decoder
    // find the session.
    for (size_t i = 0; i < positions.size(); ++i)
        index.push_back({static_cast<int32_t>(i), positions[i]});
    std::vector<QVX_Overlay> overlays(1);
    overlays[0].SetId(1);
    overlays[0].SetName("Master");
    Seed("experiment", "two-sessions",
         norv::fuzz::JoinParts({EncodeSessionIndex(index), file, EncodeOverlayList(overlays), EncodeIncludedSessions({0, 1})}));
    // An index entry far past the file's end, and one at INT_MAX.
    index.push_back({2, std::numeric_limits<int32_t>::max()});
    // Here the position is small and the session number is the extreme value; the entry before it
    // has them the other way round.
    index.push_back({std::numeric_limits<int32_t>::max(), 40});
    Seed("experiment", "index-past-end",
         norv::fuzz::JoinParts({EncodeSessionIndex(index), file, EncodeOverlayList({}), EncodeIncludedSessions({0x7FFFFFFF})}));
}

// ---- track and photometry data files, scenes ------------------------------------------------

std::vector<uint8_t> Track(std::vector<float> xy)
{
    // Encodes three frames that all hold the same points. xy lists x and y in turn, so four floats
    // are two points.
    QVX_TrackFileHeader h;
    h.kind = QVX_TrackHeader::kKindLeds;
    h.points = static_cast<int32_t>(xy.size() / 2);
    std::vector<QVX_TrackRecord> records;
    for (int i = 0; i < 3; ++i) {
        QVX_TrackRecord r;
        r.frame = i;
        // Dividing by 30.0 and not 30 keeps the fraction: frame 2 is at about 0.067 seconds, where
        // whole numbers would give 0.
        r.time = i / 30.0;
        r.xy = xy;
        records.push_back(r);
    }
    return EncodeTrackFile(h, records);
}

void TrackSeeds()
{
    Seed("track", "two-leds", Track({100.f, 120.f, -1.f, -1.f}));
    Known("track", "point-nan", Track({kNaN, 120.f, 100.f, kNaN}));
    // 1e38 is still a finite float, so a test for NaN and infinity passes it, but its square is
    // beyond the range of float.
    Known("track", "point-1e38", Track({1e38f, 1e38f, 100.f, 100.f}));
    Known("track", "point-inf", Track({kInf, 10.f, 10.f, kInf}));
}

// A zone with a single circle. The name counts from 1 while the index counts from 0, so index 0 is
// called "Fiber 1".
RecordingZone Fiber(float x, float y, float r, int index)
{
    RecordingZone z;
    z.index = index;
    z.name = "Fiber " + std::to_string(index + 1);
    RecordingZoneShape s;
    s.kind = QVX_ShapeCircle;
    s.operation = QVX_OpUnion;
    s.centreX = x;
    s.centreY = y;
    // Equal half sizes make the shape a circle of radius r.
    s.halfX = s.halfY = r;
    z.shapes.push_back(s);
    return z;
}

// Builds a file from the recorder's own header and record encoders: the header with the zones,
// then three records at 30 per second.
std::vector<uint8_t> PhotoFile(const std::vector<RecordingZone>& zones)
{
    std::vector<uint8_t> b = recfile::EncodeDataHeaderV5(0, zones);
    for (uint32_t i = 0; i < 3; ++i) {
        // A record carries one value more than there are zones: two zones give three values, all
        // 100 in the first record, 101 in the second and 102 in the third.
        std::vector<int32_t> values(zones.size() + 1, static_cast<int32_t>(100 + i));
        const auto r = recfile::EncodeDataRecord(i, i / 30.0, values);
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

void PhotometrySeeds()
{
    // Starts as a circle of no size and becomes a triangle: once the kind is polygon, the three
    // points describe the shape.
    RecordingZone poly = Fiber(0, 0, 0, 1);
    poly.shapes[0].kind = QVX_ShapePolygon;
    poly.shapes[0].points = {{300, 300}, {340, 300}, {320, 340}};
    Seed("photometry", "two-fibers", PhotoFile({Fiber(200, 150, 30, 0), poly}));
    QVX_PhotometryDataFile::Record r;
    r.frame = 1;
    r.time = 0.04;
    r.fibers = {1.f, 2.f};
    r.led = 1.f;
    // This file comes from the other encoder, which is given a fiber count and records but no
    // zones.
    Seed("photometry", "empty-zones", EncodePhotometryDataFile(2, {r, r}));
    Known("photometry", "fiber-nan", PhotoFile({Fiber(kNaN, 150, 30, 0)}));
    Known("photometry", "fiber-1e38", PhotoFile({Fiber(200, 150, 1e38f, 0)}));
    // Works on a copy, so that only the second corner differs from the triangle in the first seed.
    RecordingZone nanPoly = poly;
    nanPoly.shapes[0].points[1] = {kNaN, kInf};
    Known("photometry", "polygon-nan", PhotoFile({Fiber(200, 150, 30, 0), nanPoly}));
}

// Fills in the box of a shape; a polygon is made with zeros here and gets its points from the
// caller.
SessionSceneShape SceneShape(int kind, float x, float y, float hw, float hh)
{
    SessionSceneShape s;
    s.kind = kind;
    s.centerX = x;
    s.centerY = y;
    s.halfWidth = hw;
    s.halfHeight = hh;
    return s;
}

void SceneSeeds()
{
    // One scene that holds shape kinds 0 to 3 and two kinds of zone, so a single seed reaches many
    // branches of the reader.
    SessionScene scene;
    scene.arenaShapes.push_back(SceneShape(0, 320, 240, 200, 200));
    SessionSceneZone z;
    z.shapes.push_back(SceneShape(2, 100, 100, 20, 10));
    SessionSceneShape poly = SceneShape(3, 0, 0, 0, 0);
    poly.points = {{300, 300}, {340, 300}, {320, 340}};
    z.shapes.push_back(poly);
    scene.zones.push_back(z);
    SessionSceneZone d;
    // ArenaFor in arena_fixture.h makes a QVX_DynamicZOI for kind 5 and a QVX_BasicZOI for any
    // other kind; the first zone keeps its default kind.
    d.kind = 5;
    d.shapes.push_back(SceneShape(1, 50, 50, 15, 10));
    scene.zones.push_back(d);
    Seed("sessionscene", "arena-two-zones", EncodeSessionScene(scene));

    SessionScene bad = scene;
    bad.arenaShapes[0].centerX = kNaN;
    Known("sessionscene", "arena-nan", EncodeSessionScene(bad));
    // Starting again from the good scene drops the previous change, so each of these seeds has one
    // bad shape and a reader cannot refuse it for another reason.
    bad = scene;
    bad.zones[0].shapes[0].halfWidth = kInf;
    Known("sessionscene", "zone-inf", EncodeSessionScene(bad));
    bad = scene;
    bad.arenaShapes[0].halfWidth = bad.arenaShapes[0].halfHeight = 1e38f;
    Known("sessionscene", "circle-1e38", EncodeSessionScene(bad));
    bad = scene;
    // Shape 1 of the first zone is the triangle, pushed after the rectangle; its last corner is
    // changed.
    bad.zones[0].shapes[1].points[2] = {kNaN, 1e38};
    Known("sessionscene", "polygon-nan", EncodeSessionScene(bad));
}

// ---- the calibration file --------------------------------------------------------------------

class QuietHost final : public FakeCalibrationHost {
public:
    // Warnings raised while a calibration file is written end here.
    void ShowWarning(const std::string&) override {}
};

// Builds a calibrated engine of two cameras, lets it write its file and returns the bytes.
// `poison` becomes one element of camera 1's matrix; 500.0 is the value that element has anyway,
// so it gives the plain file.
std::vector<uint8_t> CalibrationFile(double poison)
{
    // The engine is handed pointers to config and host; declared before it, they are destroyed
    // after it.
    VideoConfigState config;
    config.configuration = VideoConfiguration::Cameras;
    config.cameraOn[0] = config.cameraOn[1] = true;
    QuietHost host;
    CTavima t(640, 480, 50);
    t.SetVideoConfig(&config);
    t.SetSourceCount(2);
    t.SetHost(&host);
    t.SetReconstruction(nullptr);
    t.SetSnapshotsRequired(1);
    for (int c = 0; c < 2; ++c) {
        t.cameraMatrix[c] = cv::Mat::eye(3, 3, CV_64F) * 500.0;
        // The image centre is the middle of the 640 by 480 frame.
        t.cameraMatrix[c].at<double>(0, 2) = 320;
        t.cameraMatrix[c].at<double>(1, 2) = 240;
        t.distortion[c] = cv::Mat::zeros(1, 4, CV_64F);
        // The matrices are created before the loop below, which writes into two rows of six
        // values; row 1, for example, runs from 0.1 to 0.6.
        t.CreatePoseMatrix(c, 2);
        t.CreateErrorRow(c, 2);
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 6; ++k)
                t.poseRows[c].at<double>(r, k) = 0.1 * (r + k);
    }
    // Set after the loop, which would otherwise put 500 back.
    t.cameraMatrix[1].at<double>(0, 0) = poison;
    // Pair 0 is filled in after this call, so that the values given below are the ones written.
    t.InitPairMatrices();
    t.pairs[0].present = 1;
    t.pairs[0].fundamentalMatrix = cv::Mat::eye(3, 3, CV_64F);
    t.SetCalibrated(true);
    const fs::path path = fs::temp_directory_path() / "norv-fuzz-seed.ncf";
    t.OpenCalibrationFile(path.c_str());
    // The order of these writes fixes the layout of the file: settings first, then camera 0,
    // camera 1, the pair and the sides. CalibrationSeeds cuts and changes the bytes at fixed
    // offsets, so a change here has to be followed there.
    t.WriteSettingsRecords();
    t.WriteCameraRecords(0);
    t.WriteCameraRecords(1);
    t.WritePairRecord(0);
    t.WriteCameraSidesRecord();
    t.CloseCalibrationFile();
    // Closing and committing come before the read, so that the finished file is what is read back.
    t.CommitCalibrationFile();
    std::vector<uint8_t> b = ReadFile(path);
    std::error_code ec;
    // The bytes are already in b, so a failure to change the permissions or remove the file only
    // fills ec and does not stop the run.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove(path, ec);
    return b;
}

void CalibrationSeeds()
{
    // Writes calibration files in the binary and the text form, each variant changed in one place.
    // fuzz_calibfile.cpp then demands that a file either loads with finite, plausible values or
    // leaves the engine and the file untouched.
    Seed("calibfile", "two-cameras.ncf", CalibrationFile(500.0));
    Known("calibfile", "matrix-nan.ncf", CalibrationFile(std::numeric_limits<double>::quiet_NaN()));
    Known("calibfile", "matrix-inf.ncf", CalibrationFile(std::numeric_limits<double>::infinity()));
    // The text form of an earlier build (converted in place once it loads), and its faults:
    // each was taken as calibrated and then rewritten.
    const std::string text =
        "Norvek calibration file 3D\r\n8\t5\r\n24.88\r\n1\r\n3\r\n3\r\n1\r\n0\r\nCamera calib param\r\n"
        "1 Camera\r\n500\t0\t320\t0\t500\t240\t0\t0\t1\r\n0.1\t0.01\t0\t0\r\n"
        "0\t0\t0\t0\t0\t0\t0.1\t0.2\t0.3\t10\t20\t30\r\n0.5\t0.6\r\n0.55\r\n"
        "2 Camera\r\n510\t0\t320\t0\t510\t240\t0\t0\t1\r\n0.2\t0.02\t0\t0\r\n"
        "0\t0\t0\t0\t0\t0\t0.4\t0.5\t0.6\t40\t50\t60\r\n0.7\t0.8\r\n0.75\r\n"
        "1 QVX_1059\r\n0\t0\t1\t0\t0\t1\t1\t1\t0\r\nQVX_1064\r\n2\r\n0\t1\r\n";
    Seed("calibfile", "text-form.ncf", Text(text));
    // Swap changes the first match, which is camera 1's matrix line; camera 2's begins with 510.
    Known("calibfile", "text-form-intrinsics-nan.ncf", Text(Swap(text, "500\t0\t320", "nan\t0\t320")));
    Known("calibfile", "text-form-pose-inf.ncf", Text(Swap(text, "0.4\t0.5\t0.6", "inf\t0.5\t0.6")));
    // A board of one square has no inner corner and one of 101 squares has 100, both just outside
    // the 1 to 99 that fuzz_calibfile.cpp allows.
    Known("calibfile", "text-form-board-1.ncf", Text(Swap(text, "8\t5", "1\t5")));
    Known("calibfile", "text-form-board-101.ncf", Text(Swap(text, "8\t5", "8\t101")));
    Known("calibfile", "text-form-matrix-words.ncf", Text(Swap(text, "510\t0\t320\t0\t510\t240\t0\t0\t1", "no matrix here")));
    // Files that were taken as loaded while they wiped or bent the calibration in force: an
    // empty file, a text form without its second camera or cut in it, board squares of no size.
    Known("calibfile", "empty.ncf", {});
    // Camera 2's block runs from this position to the pair's heading, and the next line takes out
    // exactly that stretch.
    const size_t second = text.find("2 Camera");
    Known("calibfile", "text-form-camera-missing.ncf", Text(Swap(text, text.substr(second, text.find("1 QVX_1059") - second), "")));
    // The search string ends in 0.4, so it finds camera 2's pose line and not camera 1's, which
    // goes on with 0.1; the text stops just before it, after the distortion values.
    Known("calibfile", "text-form-cut-in-poses.ncf", Text(text.substr(0, text.find("0\t0\t0\t0\t0\t0\t0.4"))));
    Known("calibfile", "text-form-square-negative.ncf", Text(Swap(text, "24.88", "-2")));
    const std::vector<uint8_t> binary = CalibrationFile(500.0);
    // The square size of the settings record (after the header, its tag and the two counts).
    auto withSquare = [&](float size) {
        std::vector<uint8_t> b = binary;
        // The float is at bytes 38 to 41: a header of 26 bytes, then 12 for the tag and the two
        // counts. It is copied bytewise because 38 is not a multiple of 4.
        std::memcpy(b.data() + 26 + 12, &size, 4);
        return b;
    };
    Known("calibfile", "square-nan.ncf", withSquare(std::numeric_limits<float>::quiet_NaN()));
    Known("calibfile", "square-negative.ncf", withSquare(-1.0f));
    // Zero is finite, so only a test for a size above 0 refuses it.
    Known("calibfile", "square-zero.ncf", withSquare(0.0f));
    // Cut after camera 0's records (three settings records of 52 bytes, 248 bytes a camera).
    Known("calibfile", "one-camera.ncf", std::vector<uint8_t>(binary.begin(), binary.begin() + 26 + 52 + 248));
}

// ---- video files -----------------------------------------------------------------------------

void AviSeeds()
{
    // The .AVI ending is part of how the program knows its own recordings.
    const fs::path path = fs::temp_directory_path() / "norv-fuzz-seed.AVI";
    CAviWriter w;
    AviEncoderSettings s;
    s.inputPixelFormat = 0;
    s.width = 16;
    s.height = 16;
    s.frameRate = 30.0f;
    s.gopSize = 2;
    s.bitRate = 20000;
    // The settings chunk is a real one, taken from the live scene, so the file looks like one the
    // recorder wrote.
    const std::vector<uint8_t> settingsBytes = RecordedChunk();
    const std::vector<uint8_t> description(24, 'd');
    if (w.Open(path.string(), s, static_cast<int64_t>(settingsBytes.size()), settingsBytes.data(),
               static_cast<int64_t>(description.size()), description.data(), 16) != 0) {
        // If the writer cannot open the file, this target gets no seed and the other targets are
        // still written.
        std::fprintf(stderr, "seeds: the video file was not written\n");
        return;
    }
    for (int n = 0; n < 3; ++n) {
        // One frame is 16 * 16 * 3 = 768 bytes of a single grey: 0, 40 and 80 for the three
        // frames.
        std::vector<uint8_t> pixels(16 * 16 * 3, static_cast<uint8_t>(40 * n));
        // WriteFrame gets bare pointers, so both buffers must have the sizes given to Open: this
        // one the 16 bytes of its last argument.
        std::vector<uint8_t> data(16, static_cast<uint8_t>(n));
        w.WriteFrame(pixels.data(), data.data());
    }
    // The file is read only after it is closed, when the writer has finished with it.
    w.Close();
    Seed("avi", "own-recording.AVI", ReadFile(path));
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove(path, ec);
}

// ---- the rig file and the client's blocks ----------------------------------------------------

void RigSeeds()
{
    Seed("rig", "default.rig", Text(rig::kDefaultRigText));
    Seed("rig", "three-wavelength.rig", Text(rig::kThreeWavelengthRigText));
    // Keeps to the limits fuzz_rig.cpp checks: the video camera names a file and the chessboard
    // camera none, view 1 is below 3 board cameras, and the trigger box has type 8, the highest
    // allowed.
    Seed("rig", "video-and-usb.rig",
         Text("clock fps=25\nleds 465\n"
              "camera model=\"Firefly MV FMVU-03MTC\" serial=15230002 scene=video file=\"arena.avi\"\n"
              "camera model=\"Firefly MV FMVU-03MTC\" serial=15230003 scene=chessboard board_view=1 board_cameras=3\n"
              "usb_controller bus=3\nusb_device vid=0x1E10 pid=0x2000 bus=5\ntrigger_box serial=1733000ABC type=8\n"));
}

void ClientSeeds()
{
    using namespace norvclient;
    // A ring of 8 records of 32 bytes after the header, 12 written.
    std::vector<uint8_t> ring(kRingHeaderBytes + 8 * 32, 0);
    PutWord(ring, 0, 1);
    // The words give 32 bytes a record, 8 records, the header's length as the start of the
    // records, 8 * 32 = 256 bytes of data and 12 records written. As 12 is more than 8, the ring
    // has gone round and the first 4 records are overwritten.
    PutWord(ring, 12, 32);
    PutWord(ring, 16, 8);
    PutWord(ring, 20, static_cast<int32_t>(kRingHeaderBytes));
    PutWord(ring, 24, static_cast<int32_t>(8 * 32));
    PutWord(ring, 28, 12);
    // Shorter than the real block is enough, since the target fills the rest with zeros.
    std::vector<uint8_t> params(1024, 0);
    PutWord(params, 0, 1);
    Seed("clientblocks", "ring-8x32", norv::fuzz::JoinParts({ring, params}));
    // The written count and the capacity both claim 2147483647 while the file still has room for 8
    // records, so a reader has to compare them with the size of the mapping.
    PutWord(ring, 28, std::numeric_limits<int32_t>::max());
    PutWord(ring, 16, std::numeric_limits<int32_t>::max());
    Seed("clientblocks", "ring-int-max", norv::fuzz::JoinParts({ring, params}));
}

// ---- hand-written text settings: one source with a scene, and its faults ----------------------

const char* const kTextFile =
    "//Kortana Application Settings\n//Q 1000 Version\n40\t//Version\n1\t//Num sources\n"
    "25\t//Camera framerate\n0\t//File play speed\n1\t//Tracking mode\n0\t//Independent 3D\n"
    "//Q 1101 View info\n0\t//View num\n1\t//Src type\n0\t//Camera framerate\n1\t//Num arenas\n"
    "0.25\t//Arena transpar\n1\t//Num zone sequences\n1\t//Num tracking events\n"
    "//Q 1022 Arena\n0\t//Arena index\nMy arena\t//Arena name\n1\t//Arena outline\n0\t//Arena fill\n"
    "0 0 0\t//Arena outline color\n10 20 30\t//Arena fill color\n0\t//Arena grouped\n"
    "1\t//Num shapes in arena\n1\t//Num zones in arena\n"
    "//Q 1025 Circle shape\n0\t//for arena\n7\t//Operation\n320\t240\t200\t200\t0\t//shape\n"
    "//Q 1076 Zone\n0\t//Zone index\nCorner\t//Zone name\n1\t//outline\n1\t//fill\n0 0 1\t//outline color\n"
    "5 6 7\t//fill color\n0\t//grouped\n0\t//hidden\n1200\t//threshold\n1\t//Num shapes in zone\n"
    "//Q 1027 Rect shape\n1\t//for zone\n3\t//Operation\n100\t100\t50\t40\t0\t//shape\n"
    "//Q 1030 Zone sequence\n1\t//num\n0\t//seq index\nSeq\t//name\n1\t//outline\n0\t//fill\n"
    "1 2 3\t//oc\n4 5 6\t//fc\n0\t//zone\n"
    "//Q 1054 Tracking event\n0\t//event index\nEnter\t//name\n1 2 3\t//color\n1\t//animation\n3\t//target\n"
    "90\t//angle threshold\n0\t//angle tolerance\n2.5\t//time threshold\n1\t//condition\n1\t//avcg\n"
    "2\t//led\n-1\t//marker\n0 1\t//v led\n0 1\t//v mrk\n0 1\t//led con\n0 1\t//mrk con\n"
    "-1\t//bit number\n2\t//signal type\n0.5\t//pulse duration\n"
    "//Q 1011 One bar calibration\n10 20 110 20\t//bar ends\n50\t//bar units\n"
    "//Q 1039 Frame size\n640\t//Frame W\n480\t//Frame H\n";

// Works like TextSeeds, but on a fixed text with plain \n line ends, so these seeds do not change
// when the text writer does.
void TextFixtureSeeds()
{
    const std::string text = kTextFile;
    Seed("textsettings", "one-source-scene.txt", Text(text));
    struct Fault {
        const char* name;
        const char* from;
        const char* to;
    };
    // No `after` is given, so `from` has to be unambiguous; the trailing //name mostly sees to
    // that. With the rate line removed, for example, the 0 of the play speed stands where the
    // frame rate is expected.
    const Fault faults[] = {
        {"shape-nan.txt", "320\t240\t200\t200", "nan\t240\t200\t200"},
        {"shape-inf.txt", "320\t240\t200\t200", "320\t240\tinf\t200"},
        {"shape-1e38.txt", "100\t100\t50\t40", "1e38\t100\t1e38\t40"},
        {"zone-index-intmax.txt", "0\t//Zone index", "2147483647\t//Zone index"},
        {"sequence-index-intmax.txt", "0\t//seq index", "2147483647\t//seq index"},
        {"event-index-intmax.txt", "0\t//event index", "2147483647\t//event index"},
        {"bar-ends-int-limits.txt", "10 20 110 20", "-2147483648 20 2147483647 20"},
        {"frame-2e9.txt", "640\t//Frame W\n480", "2000000000\t//Frame W\n2000000000"},
        {"frame-zero.txt", "640\t//Frame W\n480", "0\t//Frame W\n0"},
        {"frame-negative.txt", "640\t//Frame W\n480", "-320\t//Frame W\n-240"},
        {"rate-2e9.txt", "25\t//Camera framerate", "2000000000\t//Camera framerate"},
        {"frame-1x1.txt", "640\t//Frame W\n480", "1\t//Frame W\n1"},
        {"frame-16x16.txt", "640\t//Frame W\n480", "16\t//Frame W\n16"},
        // A line lost or doubled: every later value of its block shifts.
        {"line-lost-header-rate.txt", "25\t//Camera framerate\n", ""},
        {"line-lost-arena-name.txt", "My arena\t//Arena name\n", ""},
        {"line-doubled-view-num.txt", "0\t//View num\n", "0\t//View num\n0\t//View num\n"},
    };
    for (const Fault& f : faults) {
        const std::string t = Swap(text, f.from, f.to);
        // Reports a `from` that is not in the text; unlike in TextSeeds the seed is still written,
        // as a copy of the plain text.
        if (t == text)
            std::fprintf(stderr, "seeds: no line for %s\n", f.name);
        Known("textsettings", f.name, Text(t));
    }
    // Values the readers take without a fault the targets can see: kept with the seeds.
    Seed("textsettings", "bar-units-1e308.txt", Text(Swap(text, "50\t//bar units", "1e308\t//bar units")));
    // 2000000000 is large but below 2147483647, so adding 1 still fits in an int.
    Seed("textsettings", "zone-index-2e9.txt", Text(Swap(text, "0\t//Zone index", "2000000000\t//Zone index")));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER (tests/fuzz)\n");
        return 2;
    }
    // Comes before the seed functions, which all write through it.
    g_root = argv[1];
    RecordSetSeeds();
    TextSeeds();
    TextFixtureSeeds();
    StoreSeeds();
    DynHeaderSeeds();
    ExperimentSeeds();
    TrackSeeds();
    PhotometrySeeds();
    SceneSeeds();
    CalibrationSeeds();
    AviSeeds();
    RigSeeds();
    ClientSeeds();
    // The live scenes belong to no single seed function, so the sources are destroyed once, after
    // the last of them has run.
    DestroyAllSources();
    std::printf("seeds written below %s\n", g_root.string().c_str());
    // Zero means that the run reached its end; a seed that was left out shows only as a message on
    // stderr.
    return 0;
}
