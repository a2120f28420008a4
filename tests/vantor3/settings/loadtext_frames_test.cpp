// The text loader's adaptation to the current frame resolution and its closing log lines.
#include "tests/vantor3/settings/frame_refusal_cases.h"
#include "vantor3/core/tessivlog.h"
#include "tests/vantor3/settings/textsettings_fixture.h"

#include <filesystem>
#include <sstream>
#include <vector>

namespace {

struct OpenFile : IVideoFileSource {
    int GetFrameCount() const override { return 1; }
    bool ReadFrame(int, QVX_FrameData&) override { return false; }
    bool GetStoredPositions(std::vector<std::pair<float, float>>&) const override { return false; }
};

class LoadTextFramesTest : public TextSettingsTest {
protected:
    void SetUp() override
    {
        TextSettingsTest::SetUp();
        saved = TheVideoConfig();
        capture.Open(dir.path());
        options.captureLog = &capture;
    }
    void TearDown() override
    {
        if (P())
            P()->SetVideoFile(nullptr);
        TheVideoConfig() = saved;
        TextSettingsTest::TearDown();
    }
    std::string CaptureText()
    {
        std::ifstream in(capture.GetPath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The file of kScene: 320 x 240, an arena circle at (320, 240), one tracking event.
    bool Load() { return LoadTextSettingsFile(reader, Write(std::string(kHeader) + kScene), options, current); }
    float CircleX() { return P()->GetArena()->GetShape(0)->centerX; }

    VideoConfigState saved;
    std::vector<std::array<int, 4>>& announced = steps.announced;
    TessivLog capture;
    OpenFile file;
};

TEST_F(LoadTextFramesTest, CamerasAnnounceTheFilesFrameSizeForAllSources)
{
    options.configuration = VideoConfiguration::Cameras;
    TheVideoConfig().configuration = VideoConfiguration::Cameras;
    TheVideoConfig().cameraOn[0] = true;
    ASSERT_TRUE(Load());
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], (std::array<int, 4>{-1, 320, 240, 0}));
    EXPECT_FLOAT_EQ(CircleX(), 320.0f);  // not rescaled: the cameras take the file's size
    // No trigger box: the event's output line is dropped and said so.
    EXPECT_NE(CaptureText().find("C178\tOutput lines for the loaded tracking events ignored"), std::string::npos);
}

TEST_F(LoadTextFramesTest, PlayedFilesRescaleTheSceneAndSayItOnce)
{
    options.configuration = VideoConfiguration::Files;
    TheVideoConfig().configuration = VideoConfiguration::Files;
    TheVideoConfig().fileOn[0] = true;
    P()->SetVideoFile(&file);
    ASSERT_TRUE(Load());
    EXPECT_TRUE(announced.empty());
    EXPECT_FLOAT_EQ(CircleX(), 640.0f);  // 320 x 240 settings on a 640 x 480 file
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text.rfind("C112 Loaded settings were created for a different resolution.", 0), 0u);
    EXPECT_NE(CaptureText().find("112\tLoaded settings were created for a different resolution. Arena, zones and "
                                 "calibration (if present) are properly resized\r\n"),
              std::string::npos);
    EXPECT_FALSE(IsSourceLoading(0));
}

TEST_F(LoadTextFramesTest, SettingsOfAnExperimentAnnounceEachSourceOfAnotherSize)
{
    options.configuration = VideoConfiguration::Files;
    options.loadingSettings = true;
    TheVideoConfig().configuration = VideoConfiguration::Files;
    ASSERT_TRUE(Load());
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], (std::array<int, 4>{0, 320, 240, 1}));
    EXPECT_FLOAT_EQ(CircleX(), 320.0f);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_TRUE(steps.geometryTaken.empty()) << "a source of another size is announced, not given its file's geometry";
}

// An experiment's settings of the played file's own size: the source takes the file's geometry
// again and nothing is announced.
TEST_F(LoadTextFramesTest, SettingsOfAnExperimentOfTheFilesSizeTakeTheFilesGeometryAgain)
{
    options.configuration = VideoConfiguration::Files;
    options.loadingSettings = true;
    TheVideoConfig().configuration = VideoConfiguration::Files;
    {
        QVX_ProcessorLock lock(*P());
        P()->SetFrameGeometry(320, 240);
    }
    ASSERT_TRUE(Load());
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(steps.geometryTaken, std::vector<int>{0});
    EXPECT_TRUE(prompts.shown.empty());
}

// A frame size no camera or file of the configuration has (16 x 16 for 640 x 480) would have
// the scene rescaled 40-fold (or the cameras switched to it): the file is refused with the
// frame-size message, and the scene in force stays as it was.
TEST_F(LoadTextFramesTest, FrameSizeTheSourcesCannotHaveIsRefusedAndChangesNothing)
{
    std::string scene = kScene;
    const std::string size = "320\t//Frame W\n240\t//Frame H\n";
    ASSERT_NE(scene.find(size), std::string::npos);
    scene.replace(scene.find(size), size.size(), "16\t//Frame W\n16\t//Frame H\n");
    ASSERT_TRUE(Load());  // the scene in force: a circle at (640, 480) on the 640 x 480 frame
    const float x = CircleX();
    for (const FrameRefusalCase& c : kFrame16x16Refusals) {
        SCOPED_TRACE(c.message);
        options.configuration = c.configuration;
        TheVideoConfig().configuration = c.configuration;
        TheVideoConfig().cameraOn[0] = TheVideoConfig().fileOn[0] = true;
        prompts.shown.clear();
        announced.clear();
        current = "old";
        EXPECT_FALSE(LoadTextSettingsFile(reader, Write(std::string(kHeader) + scene), options, current));
        EXPECT_EQ(current, "old");
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, c.message);
        EXPECT_TRUE(announced.empty());
        EXPECT_FLOAT_EQ(CircleX(), x);
        EXPECT_EQ(P()->GetFrameWidth(), 640);
    }
}

}  // namespace
