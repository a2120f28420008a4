// The camera list: which bus cameras become which views.
#include "camera_fixture.h"

namespace {

using camtest::CameraFixture;
using camtest::RigCamera;

constexpr const char* kMTC = "Firefly MV FMVU-03MTC";
constexpr const char* kMTM = "Firefly MV FMVU-03MTM";
constexpr const char* kG3 = "Grasshopper3 GS3-U3-23S6M";

// Adds nothing to the fixture; the empty subclass gives these tests a suite name of their own.
class CameraListTest : public CameraFixture {};

TEST_F(CameraListTest, DefaultRigGivesTheBehaviourAndTheFiberCamera)
{
    InstallRig(std::string(rig::kDefaultRigText));
    UseEdition("BCL");
    TheCameraList.EnumerateCameras();
    // GetCount looks at the edition as well as the list, so UseEdition has to name one that uses
    // cameras; BCL does. cameraCount on the next line is the plain field and does not depend on
    // that.
    EXPECT_EQ(TheCameraList.GetCount(), 2);
    EXPECT_EQ(TheCameraList.cameraCount, 2);
    EXPECT_EQ(TheCameraList.maxFrameRate, 60);
    EXPECT_TRUE(TheCameraList.IsFireflyMV03MTC(0));
    EXPECT_EQ(TheCameraList.entry[0].serialNumber, 15230001u);
    EXPECT_EQ(TheCameraList.entry[0].busIndex, 0u);
    EXPECT_TRUE(TheCameraList.IsGrasshopper3(1));
    EXPECT_EQ(TheCameraList.entry[1].serialNumber, 17420001u);
    EXPECT_EQ(TheCameraList.entry[1].busIndex, 1u);
    EXPECT_TRUE(TheCameraList.HasFireflyAndGrasshopper3());
    EXPECT_FALSE(TheCameraList.IsVirtualGrasshopper3(2));  // three wavelengths need two Grasshopper3
    // Every camera that connected got video mode 5 / frame rate 4.
    for (const auto& cam : rig_->Cameras()) {
        EXPECT_EQ(cam->GetControls().videoMode, flycap::VIDEOMODE_640x480Y8);
        EXPECT_EQ(cam->GetControls().frameRate, flycap::FRAMERATE_30);
    }
}

// One row of the enumeration table: the cameras on the bus, the edition and source limit to
// enumerate with, and the list expected afterwards.
struct ListCase {
    const char* name;
    std::vector<RigCamera> cameras;
    const char* edition;
    // Upper limit handed to the enumeration call. Ten cameras with a limit of 8 leave 8 entries,
    // and a limit of 3 that real cameras already fill leaves no place for the virtual one.
    int sources;
    bool fireflyOnly;
    // Real cameras that got an entry. The virtual camera is not among them, so a row with three
    // real cameras and a virtual one expects 3 here and 4 in cameraCount.
    int count;
    // Can exceed count: the virtual camera adds one, and so does a bus camera of another model
    // that gets no entry. Grasshopper3 cameras passed over by the Firefly-only call do not add to
    // it.
    int cameraCount;
    // Expected entries by view index. Serial 0 marks the virtual camera and turns off the serial
    // and bus index checks for that view.
    std::vector<std::pair<std::string, std::uint32_t>> entries;  // model, serial; virtual serial 0
};

TEST_F(CameraListTest, EnumerationOrdersAndCapsTheEntries)
{
    // Odd serials 1 to 19 in shuffled order, so the result can only be right if the list sorts
    // them. With eight sources 1 to 15 stay, and 17 and 19 drop out.
    std::vector<RigCamera> ten;
    for (std::uint32_t s : {19u, 3u, 15u, 7u, 11u, 1u, 17u, 5u, 13u, 9u})
        ten.push_back({kMTM, s});
    const std::string virt = kModelVirtualGrasshopper3;
    // The rows pin the order: Firefly cameras first, then Grasshopper3, each group by rising
    // serial, so Firefly 900 still stands before Grasshopper3 500. The virtual camera comes last,
    // and only when a place is free and the number of Grasshopper3 cameras fits the edition: two
    // for BCL (three give none), one for BCM.
    const ListCase cases[] = {
        {"no camera", {}, "BCL", 8, false, 0, 0, {}},
        {"no camera, two wavelengths", {}, "BCM", 8, false, 0, 0, {}},
        {"five Firefly by serial",
         {{kMTC, 50}, {kMTM, 10}, {kMTC, 40}, {kMTM, 20}, {kMTC, 30}},
         "BCL", 8, false, 5, 5,
         {{kMTM, 10}, {kMTM, 20}, {kMTC, 30}, {kMTC, 40}, {kMTC, 50}}},
        {"ten Firefly, eight sources", ten, "BCL", 8, false, 8, 8,
         {{kMTM, 1}, {kMTM, 3}, {kMTM, 5}, {kMTM, 7}, {kMTM, 9}, {kMTM, 11}, {kMTM, 13}, {kMTM, 15}}},
        {"Firefly then Grasshopper3 then virtual",
         {{kG3, 700}, {kMTC, 900}, {kG3, 500}}, "BCL", 4, false, 3, 4,
         {{kMTC, 900}, {kG3, 500}, {kG3, 700}, {virt, 0}}},
        {"no room for the virtual camera",
         {{kG3, 700}, {kMTC, 900}, {kG3, 500}}, "BCL", 3, false, 3, 3,
         {{kMTC, 900}, {kG3, 500}, {kG3, 700}}},
        {"three Grasshopper3: no virtual camera",
         {{kG3, 700}, {kMTC, 900}, {kG3, 500}, {kG3, 600}}, "BCL", 8, false, 4, 4,
         {{kMTC, 900}, {kG3, 500}, {kG3, 600}, {kG3, 700}}},
        {"two wavelengths, one Grasshopper3", {{kG3, 2}, {kMTC, 1}}, "BCM", 8, false, 2, 3,
         {{kMTC, 1}, {kG3, 2}, {virt, 0}}},
        {"another model sorted ahead stays out and pushes nothing out",
         {{"Chameleon CM3-U3-13S2M", 1}, {kMTC, 5}}, "BCL", 8, false, 1, 2, {{kMTC, 5}}},
        {"Firefly only: Grasshopper3 left out", {{kG3, 1}, {kMTC, 5}, {kMTM, 3}}, "BE", 8, true, 2, 2,
         {{kMTM, 3}, {kMTC, 5}}},
        {"Firefly only, two sources", {{kMTC, 9}, {kMTC, 5}, {kMTM, 3}}, "BE", 2, true, 2, 2,
         {{kMTM, 3}, {kMTC, 5}}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest calls SetUp once per test, not once per row, so the loop repeats the pair by
        // hand to start each row from the fixture's initial state.
        TearDown();
        SetUp();
        InstallRig(c.cameras);
        UseEdition(c.edition);
        if (c.fireflyOnly)
            TheCameraList.EnumerateFireflyCameras(c.sources);
        else
            TheCameraList.EnumerateCameras(c.sources);
        EXPECT_EQ(TheCameraList.count, c.count);
        EXPECT_EQ(TheCameraList.cameraCount, c.cameraCount);
        // Goes over all eight views, not just the expected ones, so a name left in a later slot
        // fails the row too.
        for (std::size_t i = 0; i < 8; ++i) {
            if (i < c.entries.size()) {
                EXPECT_EQ(TheCameraList.modelName[i], c.entries[i].first) << i;
                if (c.entries[i].second != 0) {
                    EXPECT_EQ(TheCameraList.entry[i].serialNumber, c.entries[i].second) << i;
                    // The bus index leads back to the camera of that serial.
                    EXPECT_EQ(rig_->Cameras()[TheCameraList.entry[i].busIndex]->Entry().serial,
                              c.entries[i].second);
                }
            } else {
                EXPECT_TRUE(TheCameraList.modelName[i].empty()) << i;
            }
        }
        // The three model counters cover real cameras only. For Firefly 900 with Grasshopper3 500
        // and 700 they add up to 1 + 2 = 3, while cameraCount is 4 because of the virtual camera.
        EXPECT_EQ(TheCameraList.fireflyMTCCount + TheCameraList.fireflyMTMCount + TheCameraList.grasshopper3Count,
                  std::min(c.count, TheCameraList.cameraCount));
    }
}

TEST_F(CameraListTest, PredicatesAndCountByEdition)
{
    InstallRig({{kMTM, 4}, {kG3, 8}});
    UseEdition("BC");
    TheCameraList.EnumerateCameras();
    EXPECT_EQ(TheCameraList.count, 2);
    EXPECT_EQ(TheCameraList.GetCount(), 0);  // neither acquisition-system nor photometry edition
    // Only the edition changes here, without a new enumeration. GetCount goes from 0 to 2 because
    // it weighs the edition at the time of the call; the list itself stays as it was.
    TheCameraList.SetEdition(*CVantorEdition::Parse("E"));
    EXPECT_EQ(TheCameraList.GetCount(), 2);
    TheCameraList.SetEdition(*CVantorEdition::Parse("K"));
    EXPECT_EQ(TheCameraList.GetCount(), 2);
    // A recording-system edition takes the behaviour cameras too.
    TheCameraList.SetEdition(*CVantorEdition::Parse("BCF"));
    EXPECT_EQ(TheCameraList.GetCount(), 2);
    EXPECT_TRUE(TheCameraList.IsKnownModel(0));
    EXPECT_TRUE(TheCameraList.IsFireflyMV03MTM(0));
    EXPECT_EQ(TheCameraList.GetMonochromeFireflyCount(), 1);
    EXPECT_FALSE(TheCameraList.IsKnownModel(2));
    // Writes the name straight into a slot past the two real entries. IsVirtualGrasshopper3
    // answers from that name, whereas IsKnownModel still refuses the view.
    TheCameraList.modelName[2] = kModelVirtualGrasshopper3;
    EXPECT_FALSE(TheCameraList.IsKnownModel(2));
    EXPECT_TRUE(TheCameraList.IsVirtualGrasshopper3(2));
}

TEST_F(CameraListTest, NoRigMeansAnEmptyList)
{
    rig::UninstallRig();
    UseEdition("BCL");
    TheCameraList.EnumerateCameras();
    EXPECT_EQ(TheCameraList.GetCount(), 0);
    EXPECT_EQ(TheCameraList.cameraCount, 0);
}

}  // namespace
