// "Save Settings As": dialogs, overwrite questions and the protection of an experiment's file.
#include "vantor3/settings/savesettings.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// RunSaveSettingsAs runs here without windows or a disk. FakeUi answers the file dialog and the
// yes/no question with preset values and records what was asked, while the fixture's existing set
// plays the disk and written collects the saves. These logs grow over the runs of one test unless
// it clears them.
struct FakeUi : ISaveSettingsUi {
    std::optional<std::string> choice;
    bool answer = false;
    std::vector<SaveSettingsDialog> dialogs;
    std::vector<std::string> questions;
    std::optional<std::string> ChooseSaveFile(const SaveSettingsDialog& d) override
    {
        dialogs.push_back(d);
        return choice;
    }
    bool AskYesNo(const std::string&, const std::string& text) override
    {
        questions.push_back(text);
        return answer;
    }
};

// The context holds pointers to the fixture's members and lambdas that capture this, so it must
// not outlive the fixture.
struct SaveSettingsTest : ::testing::Test {
    void SetUp() override
    {
        c.ui = &ui;
        c.prompts = &prompts;
        c.recordingFolder = "/rec";
        c.fileExists = [this](const std::string& p) { return existing.count(p) > 0; };
        // Only notes the path. A saved file does not appear in existing, so a test that needs it
        // there inserts it.
        c.saveToFile = [this](const std::string& p) { written.push_back(p); };
    }
    FakeUi ui;
    RecordingPrompts prompts;
    SaveSettingsContext c;
    std::set<std::string> existing;
    std::vector<std::string> written;
    // The path of the last choice is kept separately for each kind: current for the binary store,
    // currentText for text files.
    std::string current, currentText;
};

// Three runs: a new file is written unasked, an existing one is kept after No, and a cancelled
// dialog returns false.
TEST_F(SaveSettingsTest, TextFileAsksBeforeOverwriting)
{
    ui.choice = "/rec/a.txt";
    EXPECT_TRUE(RunSaveSettingsAs(c, current, currentText));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].defaultExtension, "txt");
    EXPECT_EQ(ui.dialogs[0].filter, "Text Files (*.txt)|*.txt||");
    EXPECT_EQ(written, std::vector<std::string>{"/rec/a.txt"});
    EXPECT_TRUE(ui.questions.empty());

    existing.insert("/rec/a.txt");
    written.clear();
    currentText.clear();
    EXPECT_FALSE(RunSaveSettingsAs(c, current, currentText));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "File /rec/a.txt exists. Overwrite it?");
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(currentText, "/rec/a.txt");  // the chosen path is current even when No is answered

    ui.choice.reset();
    EXPECT_FALSE(RunSaveSettingsAs(c, current, currentText));  // cancelled
}

// The same existing file is chosen twice, first with No and then with Yes, and only the second run
// succeeds.
TEST_F(SaveSettingsTest, StoreDialogExtensionMatchesItsFilter)
{
    c.binaryStore = true;
    ui.choice = "/rec/s.ktst";
    existing.insert("/rec/s.ktst");
    EXPECT_FALSE(RunSaveSettingsAs(c, current, currentText));  // asked, answered No
    EXPECT_EQ(ui.dialogs[0].defaultExtension, "ktst");
    EXPECT_EQ(ui.questions.size(), 1u);
    ui.answer = true;
    EXPECT_TRUE(RunSaveSettingsAs(c, current, currentText));
    EXPECT_EQ(current, "/rec/s.ktst");
}

// Choosing the experiment's own file once it has sessions brings a notice and no overwrite
// question, so the user cannot agree to replace it.
TEST_F(SaveSettingsTest, ExperimentFileWithSessionsIsProtected)
{
    c.binaryStore = true;
    c.hasCurrentExperiment = true;
    c.experimentName = "Exp";
    c.currentOverlayId = 2;
    c.experimentHasSessions = true;
    const std::string own = ExperimentSettingsFile(c);
    // Built from recording folder, experiment name and overlay id. Without the flag cleared below,
    // the file sits under Overlays/2.
    EXPECT_EQ(own, "/rec/Exp/Overlays/2/Exp.ktst");
    current = own;
    existing.insert(own);

    ui.choice = own;
    EXPECT_FALSE(RunSaveSettingsAs(c, current, currentText));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(ui.dialogs[0].initialFolder, "/rec/Exp/");

    ui.choice = "/rec/Exp/new.ktst";  // a new name in the experiment folder: no question
    EXPECT_TRUE(RunSaveSettingsAs(c, current, currentText));
    EXPECT_EQ(written, std::vector<std::string>{"/rec/Exp/new.ktst"});
    EXPECT_TRUE(ui.questions.empty());

    c.experimentAtLeast412 = false;
    EXPECT_EQ(ExperimentSettingsFile(c), "/rec/Exp/Exp.ktst");
}

}  // namespace
