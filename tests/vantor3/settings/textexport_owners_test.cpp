// The text blocks of the values the main frame's owners keep (recording folder, start and stop
// conditions, trigger-box LEDs, external sender, cameras, photometry schedule): exported through
// the owner's record payloads, loaded back through its record target.
#include "support/fake_settingsowners.h"
#include "vantor3/settings/recordapplier.h"
#include "vantor3/formats/records.h"
#include "vantor3/settings/settingscmds.h"
#include "vantor3/formats/settingsindex.h"
#include "vantor3/settings/settingsrecordbuilder.h"
#include "vantor3/settings/settingstextexport.h"
#include "tests/vantor3/settings/textsettings_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace settings;

namespace {

// Serialises a record with its own Write into a fresh buffer and hands the bytes over. FakeOwner
// uses it to make payloads, and the tests use it to compare whole records, so a comparison covers
// what Write puts out.
template <class R> std::vector<uint8_t> Encode(const R& r)
{
    ByteWriter w;
    r.Write(w);
    return w.Take();
}

// Holds the owned values as the records lay them out; hands them as payloads and takes them
// back from the reader.
struct FakeOwner : FakeRecordBuilderValues, FakeRecordApplyTarget {
    // An empty optional means the owner has no such value, and Payload then answers nullopt. An
    // empty string in folder still counts as a value and gets its block.
    std::optional<std::string> folder;
    std::optional<Rec1085> conditions;
    std::optional<Rec1060> sender;
    std::vector<Rec1106> leds;
    // Chooses which camera record is offered for source 0: 1079 gives colour, 1081 gives mono, and
    // 0 gives neither.
    int32_t cameraId = 0;
    Rec1079 colour;
    Rec1081 mono;
    std::optional<Rec1111> schedule;

    // A case whose value is unset breaks out of the switch and ends at nullopt, like an unknown
    // id. Folder, conditions and sender ignore the source, while the camera and the schedule
    // answer for source 0 only.
    std::optional<std::vector<uint8_t>> Payload(int32_t id, int source) override
    {
        switch (id) {
        case 1080: if (folder) return Encode(Rec1080::ForPath(*folder)); break;
        case 1085: if (conditions) return Encode(*conditions); break;
        case 1060: if (sender) return Encode(*sender); break;
        case 1079: if (source == 0 && cameraId == 1079) return Encode(colour); break;
        case 1081: if (source == 0 && cameraId == 1081) return Encode(mono); break;
        case 1111: if (source == 0 && schedule) return Encode(*schedule); break;
        default: break;
        }
        return std::nullopt;
    }
    // The LEDs are the one list kept here; any other id has a count of 0.
    int ListCount(int32_t id, int) override { return id == 1106 ? static_cast<int>(leds.size()) : 0; }
    std::optional<std::vector<uint8_t>> ListPayload(int32_t id, int, int i) override
    {
        // The index counts from 0 and is checked before the cast to size_t, so a negative one
        // cannot turn into a huge position.
        if (id != 1106 || i < 0 || i >= static_cast<int>(leds.size()))
            return std::nullopt;
        return Encode(leds[static_cast<size_t>(i)]);
    }
    int32_t CameraRecordId(int source) override { return source == 0 ? cameraId : 0; }

    // As yields nothing when the record does not have the asked form, and the stored value then
    // stays as it was. Camera and schedule records fall to the default case, so the round trips
    // below use only the folder, conditions, sender and LEDs.
    void Apply(int, const SettingsRecord& record) override
    {
        switch (record.Id()) {
        case 1080: if (auto r = record.As<Rec1080>()) folder = r->Path(); break;
        case 1085: if (auto r = record.As<Rec1085>()) conditions = *r; break;
        case 1060: if (auto r = record.As<Rec1060>()) sender = *r; break;
        case 1106:
            // LED numbers count from 1 and the vector from 0: with three LEDs, number 2 goes to
            // leds[1], while 0 and 4 are ignored. Only the current and the enabled flag are taken
            // over; name and maximum stay the owner's, so the entries must exist before a load.
            if (auto r = record.As<Rec1106>())
                if (r->ledNumber >= 1 && r->ledNumber <= static_cast<int>(leds.size())) {
                    leds[static_cast<size_t>(r->ledNumber - 1)].ledCurrent = r->ledCurrent;
                    leds[static_cast<size_t>(r->ledNumber - 1)].ledEnabled = r->ledEnabled;
                }
            break;
        default: break;
        }
    }
};

// Each start value differs from its stop counterpart (hours 1 and 5, input 4 and 8), so mixing up
// the two halves would change the record.
Rec1085 Conditions()
{
    Rec1085 c;
    c.startMode = 1;
    c.startHours = 1;
    c.startMinutes = 2;
    c.startSeconds = 3;
    c.startInput = 4;
    c.stopMode = 2;
    c.stopHours = 5;
    c.stopMinutes = 6;
    c.stopSeconds = 7;
    c.stopInput = 8;
    return c;
}

// k is the LED number as the record counts it, from 1, not the position in the vector.
Rec1106 Led(int k, const char* name, double current, double maximum, bool on)
{
    Rec1106 r;
    r.ledNumber = k;
    r.ledName = name;
    r.ledCurrent = current;
    r.ledMaximumCurrent = maximum;
    r.ledEnabled = on ? 1 : 0;
    return r;
}

class TextExportOwnersTest : public TextSettingsTest {
protected:
    // Builds a new exporter for each call, so that nothing carries over between two exports. The
    // tests expect LED blocks when ledTable is true and none when it is false.
    std::string Export(bool ledTable)
    {
        SettingsTextExporter e;
        e.SetValues(&owner, ledTable);
        return e.BuildText(1, options.edition);
    }
    // export -> clear the owner's values -> load -> export
    std::string RoundTrip(bool ledTable, const std::function<void()>& clear, std::string* second)
    {
        const std::string first = Export(ledTable);
        const std::string path = Write(first);
        // The file is written before this, and both the owner and the scene are emptied before the
        // load, so the second export cannot match merely because old values were left in place.
        clear();
        ClearScene(1);
        // The target has to be set before the load, since the records reach FakeOwner::Apply
        // through it.
        reader.SetRecordTarget(&owner);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(LoadTextSettingsFile(reader, path, options, current));
        *second = Export(ledTable);
        return first;
    }
    FakeOwner owner;
};

TEST_F(TextExportOwnersTest, FolderConditionsAndSenderComeBackByteIdentical)
{
    options.edition = *CVantorEdition::Parse("BCF");  // keeps its folder in the file; has a sender
    owner.folder = "/data/rig 2/sessions";
    owner.conditions = Conditions();
    owner.sender = Rec1060{};
    owner.sender->externalSystem = 0;
    owner.sender->netBiosName = "TDTHOST7";
    // The clearing step resets the owner itself, so the expected values are kept in a separate
    // copy.
    const FakeOwner before = owner;
    std::string second;
    const std::string first = RoundTrip(false, [&] {
        owner.folder.reset();
        owner.conditions.reset();
        owner.sender.reset();
    }, &second);
    EXPECT_EQ(second, first);
    EXPECT_EQ(owner.folder, before.folder);
    // Stops the test before the optionals are dereferenced below if the load did not fill them.
    ASSERT_TRUE(owner.conditions && owner.sender);
    EXPECT_EQ(Encode(*owner.conditions), Encode(*before.conditions));
    EXPECT_EQ(Encode(*owner.sender), Encode(*before.sender));
    EXPECT_NE(first.find("QVX_1060\t//Ext Data Sender Param\r\n0\t// TDT system\r\nTDTHOST7 // NetBIOS name\r\n"),
              std::string::npos);
}

TEST_F(TextExportOwnersTest, LedCurrentsComeBackByteIdentical)
{
    options.edition = *CVantorEdition::Parse("BCL");  // three-wavelength photometry
    owner.conditions = Conditions();
    // The currents have at most one decimal, the precision the text shows for them (20 is written
    // as 20.0), so none is rounded on export.
    owner.leds = {Led(1, "Blue", 20.5, 50, true), Led(2, "Violet", 7.0, 40, false), Led(3, "Red", 33.3, 60, true)};
    const FakeOwner before = owner;
    std::string second;
    const std::string first = RoundTrip(true, [&] {
        owner.conditions.reset();
        // Zeroes just the two fields that Apply restores. Emptying the vector would leave Apply no
        // entry to write to, and the LEDs would not come back.
        for (Rec1106& l : owner.leds) {
            l.ledCurrent = 0;
            l.ledEnabled = 0;
        }
    }, &second);
    EXPECT_EQ(second, first);
    ASSERT_EQ(owner.leds.size(), before.leds.size());
    for (size_t i = 0; i < owner.leds.size(); ++i)
        EXPECT_EQ(Encode(owner.leds[i]), Encode(before.leds[i])) << "LED " << i + 1;
    ASSERT_TRUE(owner.conditions);
    EXPECT_EQ(Encode(*owner.conditions), Encode(*before.conditions));
}

// The optional lines and the blocks a provider does not fill.
TEST_F(TextExportOwnersTest, LineFormsOfTheOwnedBlocks)
{
    // An empty folder still gives a block: length 0, and NA in place of the path.
    owner.folder = "";
    owner.conditions = Conditions();
    owner.conditions->startMode = 7;  // no text for this mode: its line is left out
    owner.sender = Rec1060{};
    // With -1 the line says there is no external system, and the empty name is written as NoName.
    owner.sender->externalSystem = -1;
    owner.sender->netBiosName = "";
    owner.leds = {Led(1, "Blue", 20, 50, true)};
    options.edition = *CVantorEdition::Parse("BC");  // no sender block without flag F or I
    std::string text = Export(false);
    EXPECT_NE(text.find("QVX_1080\t//Rec Folder\r\n0\t//Path String Length\r\nNA\t//Data Path\r\n"), std::string::npos);
    // The hours line directly after the header shows that the line for mode 7 was dropped rather
    // than written empty.
    EXPECT_NE(text.find("QVX_1085\t//Start and Stop Conditions\r\n1\t//Hours\r\n"), std::string::npos);
    EXPECT_EQ(text.find("QVX_1060"), std::string::npos);
    EXPECT_EQ(text.find("QVX_1106"), std::string::npos);
    // The owner keeps its values; only the edition and the LED flag change, and now both missing
    // blocks appear.
    options.edition = *CVantorEdition::Parse("BCI");
    text = Export(true);
    EXPECT_NE(text.find("QVX_1060\t//Ext Data Sender Param\r\n-1\t// No External system\r\nNoName // NetBIOS name\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("QVX_1106\t//Photo LED info\r\n1\t//LED number\r\nBlue\t//LED 1 name\r\n20.0\t//LED 1 current\r\n"
                        "50.0\t//LED 1 Max current\r\n1\t//LED 1 enabled\r\n"),
              std::string::npos);
    // Without a provider none of these blocks is written.
    const std::string bare = SettingsTextExporter().BuildText(1, options.edition);
    // The edition is still BCI, which wrote the sender block a moment ago, so its absence here
    // comes from the missing provider.
    for (const char* id : {"QVX_1080", "QVX_1085", "QVX_1060", "QVX_1106", "QVX_1079", "QVX_1111"})
        EXPECT_EQ(bare.find(id), std::string::npos) << id;
}

// A photometry source's schedule comes before its arena; the manual form writes the digit 0.
TEST_F(TextExportOwnersTest, PhotoScheduleOfAPhotometrySourceBeforeItsArena)
{
    GetSource(0)->SetViewType(kViewTypePhotometry);
    {
        // The braces release the processor lock before the export starts. The arena is needed
        // because the order check below looks for its block.
        QVX_ProcessorLock hold(*P());
        P()->ResetArena();
    }
    owner.schedule = Rec1111{};
    owner.schedule->ledSwitching = 0;
    owner.schedule->ledTimeOn = 0.5f;
    owner.schedule->ledTimeOff = 1.25f;
    std::string text = Export(false);
    // The view number counts from 0 while the labels count from 1, so view 0 is described as View
    // 1.
    const size_t at = text.find("QVX_1111\t//Photo schedule settings\r\n0\t//View num\r\n0\t//Manual LED for View 1\r\n"
                                "0.500000\t//Photo LED time ON for View 1\r\n1.250000\t//Photo LED time OFF for View 1\r\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(at, text.find("QVX_1022"));
    owner.schedule->ledSwitching = 1;
    text = Export(false);
    EXPECT_NE(text.find("1\t//Scheduled LED for View 1\r\n"), std::string::npos);
}

// The save command writes the blocks of the owner the main frame installed.
TEST_F(TextExportOwnersTest, SaveCommandWritesTheInstalledOwnersBlocks)
{
    owner.folder = "/data/x";
    SetRecordingValuesProvider(&owner);
    // The provider is a global pointer to a fixture member. The destructor clears it on every way
    // out, including the early return of a failed ASSERT, so it does not outlast the owner.
    struct Uninstall {
        ~Uninstall() { SetRecordingValuesProvider(nullptr); }
    } uninstall;
    SettingsIndex index;
    SettingsCommands commands(index);
    SettingsCommandContext c;
    c.edition = *CVantorEdition::Parse("BC");
    c.sourceCount = 1;
    const std::string path = (dir.path() / "saved.txt").string();
    std::string error;
    ASSERT_TRUE(commands.WriteTextSettings(path, c, &error)) << error;
    // Binary mode keeps the line ends as they are on disk, since the expected text contains them.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The length line is not the plain character count: the seven characters of /data/x give 8,
    // while an empty folder gives 0.
    EXPECT_NE(text.str().find("QVX_1080\t//Rec Folder\r\n8\t//Path String Length\r\n/data/x\t//Data Path\r\n"),
              std::string::npos);
}

// A fixed owner's blocks in their places: after 1003, the camera before 1008, the schedule
// before the arena of a photometry source, the sender after 1039.
TEST_F(TextExportOwnersTest, GoldenExportWithOwnedBlocks)
{
    // Joins the flags needed for one full export: F brings the sender block, L the photometry.
    options.edition = *CVantorEdition::Parse("BCFL");
    owner.folder = "C:\\Data\\Rig\\";
    owner.conditions = Conditions();
    owner.sender = Rec1060{};
    owner.sender->externalSystem = 0;
    owner.sender->netBiosName = "TDT1";
    owner.leds = {Led(1, "Blue", 20.5, 50, true), Led(2, "Violet", 7.25, 40, false)};
    // Makes Payload offer the colour record for source 0; mono stays out of the file.
    owner.cameraId = 1079;
    owner.colour.framerate = 30;
    owner.colour.frameWidth = 640;
    owner.colour.frameHeight = 480;
    owner.colour.gain = 12;
    owner.colour.autoBrightness = 1;
    owner.colour.brightness = 40;
    owner.colour.whiteBalanceRedValue = 500;
    owner.colour.whiteBalanceBlueValue = 700;
    owner.colour.shutter = 8.5f;
    owner.schedule = Rec1111{};
    owner.schedule->ledSwitching = 1;
    owner.schedule->ledTimeOn = 0.5f;
    owner.schedule->ledTimeOff = 1.25f;
    {
        QVX_ProcessorLock hold(*P());
        P()->ResetArena();
    }
    const std::string text = Export(true);
    // Requires a carriage return before each line feed; the increment moves past the last hit, so
    // the search advances.
    for (std::size_t i = 0; (i = text.find('\n', i)) != std::string::npos; ++i)
        ASSERT_EQ(text[i - 1], '\r');
    const auto fixture = std::filesystem::path(NORV_SETTINGS_FIXTURES) / "owners_export.txt";
    // With the variable set, the file is rewritten first and then compared with the same text. The
    // temporary stream closes at the end of the statement, so the read below sees the complete
    // file.
    if (std::getenv("NORV_UPDATE_GOLDEN"))  // regenerates the fixture after a reviewed change
        std::ofstream(fixture, std::ios::binary) << text;
    std::ifstream in(fixture, std::ios::binary);
    ASSERT_TRUE(in) << "fixture missing";
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str());
}

}  // namespace
