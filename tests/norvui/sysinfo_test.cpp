// The system report and its dialog: the report's contents, the file it writes (CR LF, path with
// spaces kept whole), the messages for each choice, and a cancelled or failed save.
#include <QRadioButton>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "norvui/sysinfo.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"

namespace {

std::string ReadAll(const std::filesystem::path& p)
{
    // The bytes come as stored, with no line-end translation, so the CR LF checks see the file's
    // own line ends. A file that cannot be opened gives an empty string.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The prompts object answers the dialogs from a script and records them. It is declared after the
// application object and so destroyed first, which is why the destructor detaches it before any
// member goes.
class SysInfoTest : public ::testing::Test {
protected:
    SysInfoTest() { app_.SetPrompts(&prompts_); }
    ~SysInfoTest() override { app_.SetPrompts(nullptr); }

    norv::test::ScopedUserFolders users_;
    ui::CWinApp app_{"NorvPhoto"};
    ui::ScriptedPrompts prompts_;
    norv::test::TempDir dir_;
};

TEST_F(SysInfoTest, report_names_the_machine_its_processor_memory_system_and_displays)
{
    const std::string report = BuildSystemReport();
    EXPECT_EQ(report.rfind("System Report\n\n", 0), 0u);
    // Each key begins with a newline, so it must start a line of the report. The closing newline
    // of the display count keeps "Displays: 10" from passing as 1.
    for (const char* key : {"\nProgram: NorvPhoto", "\nComputer name: ", "\nOperating system: ", "\nKernel: Linux ",
                            "\nProcessor: ", "\nLogical processors: ", "\nPhysical memory: ", "\nDisplays: 1\n",
                            "\nDisplay 1: "})
        EXPECT_NE(report.find(key), std::string::npos) << key;
    // The key check above would accept a count of zero, so it is ruled out here.
    EXPECT_EQ(report.find("Logical processors: 0\n"), std::string::npos);
}

TEST_F(SysInfoTest, dialog_starts_on_the_display_choice_with_the_mail_choice_hidden)
{
    CRunMSInfo dialog;
    dialog.OnInitDialog();
    EXPECT_TRUE(dialog.GetChoice(IDC_SYSREPORT_DISPLAY)->isChecked());
    // The dialog is never shown, so isVisible() would be false for every button; isVisibleTo tells
    // whether this one was hidden itself.
    EXPECT_FALSE(dialog.GetChoice(IDC_SYSREPORT_MAIL)->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.GetChoice(IDC_SYSREPORT_MAIL)->isEnabled());
    dialog.OnOK();
    ASSERT_EQ(prompts_.messageBoxes.size(), 1u);
    EXPECT_EQ(prompts_.messageBoxes[0].text.rfind("System Report\n", 0), 0u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(SysInfoTest, save_choice_writes_the_report_to_the_chosen_path_with_spaces)
{
    const std::filesystem::path file = dir_ / "my reports" / "pc report.txt";
    std::filesystem::create_directories(file.parent_path());
    CRunMSInfo dialog;
    dialog.OnInitDialog();
    dialog.GetChoice(IDC_SYSREPORT_SAVE)->setChecked(true);
    // The answer must be queued before OnOK, which opens the file dialog.
    prompts_.AnswerFile(file.string());
    dialog.OnOK();
    ASSERT_EQ(prompts_.fileDialogs.size(), 1u);
    EXPECT_FALSE(prompts_.fileDialogs[0].open);
    EXPECT_EQ(prompts_.fileDialogs[0].defaultExt, "txt");
    EXPECT_TRUE(prompts_.fileDialogs[0].flags & OFN_OVERWRITEPROMPT);
    EXPECT_EQ(prompts_.Texts(),
              std::vector<std::string>{"It will take about 1 minute to inspect your computer and save the report."});
    const std::string text = ReadAll(file);
    EXPECT_EQ(text.rfind("System Report\r\n\r\nProgram: NorvPhoto", 0), 0u);
    EXPECT_NE(text.find("\r\nPhysical memory: "), std::string::npos);
    // A doubled CR would mean that a line end was converted twice.
    EXPECT_EQ(text.find("\r\r"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
}

TEST_F(SysInfoTest, cancelled_save_does_nothing_and_a_failed_one_says_so)
{
    CRunMSInfo dialog;
    dialog.OnInitDialog();
    dialog.GetChoice(IDC_SYSREPORT_SAVE)->setChecked(true);
    // An empty answer is a cancelled file dialog. Not even the "about 1 minute" notice may appear
    // then.
    prompts_.AnswerFile(std::nullopt);
    dialog.OnOK();
    EXPECT_TRUE(prompts_.messageBoxes.empty());

    // The parent folder is not created here, so the write fails. The error is the only box: the
    // notice of the successful save is not shown.
    prompts_.AnswerFile((dir_ / "missing folder" / "r.txt").string());
    dialog.OnOK();
    ASSERT_EQ(prompts_.messageBoxes.size(), 1u);
    EXPECT_EQ(prompts_.messageBoxes[0].text, "Cannot generate the report: unable to find MSINFO.");
    EXPECT_EQ(prompts_.messageBoxes[0].flags & MB_ICONMASK, MB_ICONERROR);
}

} // namespace
