// The About dialog: its texts from the version block compiled into the program, the empty
// version of a block without version data, the agreement link's target, the links, the
// system-report button, and the main frame's About command.
#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "norvui/modaldlg.h"
#include "norvui/sysinfo.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"
#include "vantor3/core/fileversioninfo.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/shell/aboutdlg.h"

namespace {

std::string Value(const VersionBlockContent& content, const std::string& key)
{
    for (const auto& table : content.stringTables)
        for (const auto& [k, v] : table.values)
            if (k == key)
                return v;
    return {};
}

// users_ is declared before app_, so the redirected user folders exist before the application
// object is built and outlive it.
class AboutTest : public ::testing::Test {
protected:
    AboutTest() { app_.SetPrompts(&prompts_); }
    ~AboutTest() override
    {
        // The last test's runner captures local variables by reference, so it must not stay
        // installed after the test. prompts_ is destroyed before app_, which is why the
        // application has to let go of it here.
        SetModalDialogRunner({});
        app_.SetPrompts(nullptr);
    }

    norv::test::ScopedUserFolders users_;
    ui::CWinApp app_{"NorvPhoto"};
    ui::ScriptedPrompts prompts_;
};

TEST_F(AboutTest, texts_come_from_the_compiled_version_block)
{
    const VersionBlockContent content = ProgramVersionContent();
    const FixedFileInfo& fixed = content.fixedInfo;
    char version[64];
    // Each 32-bit word packs two 16-bit numbers, the high half first: 0x00030002 prints as 3.2.
    // Four numbers of at most five digits, three dots and the final zero need 24 bytes, so 64 are
    // enough.
    std::snprintf(version, sizeof version, "%u.%u.%u.%u", fixed.productVersionMS >> 16, fixed.productVersionMS & 0xFFFF,
                  fixed.productVersionLS >> 16, fixed.productVersionLS & 0xFFFF);
    const std::string copyright = Value(content, "LegalCopyRight");
    ASSERT_FALSE(copyright.empty());

    CQVXAboutDlg dialog;
    dialog.SetBuildDate("Dec 26 2026");
    dialog.OnInitDialog();
    const std::string name = AppDisplayName();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "About " + name);
    EXPECT_EQ(dialog.GetControlText(IDC_ABOUT_VERSION), name + " Version " + version);
    EXPECT_EQ(dialog.GetControlText(IDC_ABOUT_BUILD), "Built on Dec 26 2026");
    EXPECT_EQ(dialog.GetControlText(IDC_ABOUT_COPYRIGHT), copyright);
    EXPECT_EQ(dialog.GetLinkTarget(IDC_ABOUT_WEB_LINK), kNorvekWebAddress);
    EXPECT_EQ(dialog.GetLinkTarget(IDC_ABOUT_MAIL_LINK), std::string("mailto:") + kNorvekSupportMail);
    EXPECT_NE(dialog.GetControlText(IDC_ABOUT_AGREEMENT_LINK).find("End User License Agreement"), std::string::npos);
}

TEST_F(AboutTest, a_block_without_version_data_or_translation_gives_empty_texts)
{
    VersionBlockContent noTranslation = ProgramVersionContent();
    noTranslation.translations.clear();
    const std::vector<std::vector<std::uint8_t>> blocks{{}, WriteVersionBlock(noTranslation)};
    for (const auto& block : blocks) {
        CQVXAboutDlg dialog;
        dialog.SetVersionBlock(block, "/opt/Norvek/bin/NorvPhoto");
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.GetControlText(IDC_ABOUT_VERSION), AppDisplayName() + " Version ");
        EXPECT_EQ(dialog.GetControlText(IDC_ABOUT_COPYRIGHT), "");
        EXPECT_EQ(dialog.GetControlText(IDC_ABOUT_BUILD), "Built on ");
    }
}

TEST_F(AboutTest, agreement_link_points_into_the_installation_manual_folder)
{
    // The program name and the folder that holds it are cut off, then /Manual/eula.pdf is added:
    // /opt/Norvek/bin/NorvPhoto leaves /opt/Norvek. With fewer than two levels nothing is left
    // before /Manual. A backslash also counts as a separator, but the added part keeps its forward
    // slashes.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/opt/Norvek/bin/NorvPhoto", "/opt/Norvek/Manual/eula.pdf"},
        {"/NorvPhoto", "/Manual/eula.pdf"},
        {"NorvPhoto", "/Manual/eula.pdf"},
        {"C:\\Norvek\\bin\\NorvPhoto.exe", "C:\\Norvek/Manual/eula.pdf"},
    };
    for (const auto& [program, target] : cases) {
        CQVXAboutDlg dialog;
        // The link target is in place right after this call; OnInitDialog is not needed for it.
        dialog.SetAgreementPath(program);
        EXPECT_EQ(dialog.GetLinkTarget(IDC_ABOUT_AGREEMENT_LINK), target) << program;
    }
}

TEST_F(AboutTest, system_report_button_opens_the_report_dialog_and_about_command_shows_the_dialog)
{
    std::vector<std::string> shown;
    std::string versionLine;
    std::string buildLine;
    // The runner is entered a second time while the first call is still active: the click on the
    // report button opens the report dialog through this same function. The name is pushed before
    // any click, so shown lists the About box first.
    SetModalDialogRunner([&](QDialog& dialog) {
        shown.push_back(dialog.objectName().toStdString());
        if (auto* about = dynamic_cast<CQVXAboutDlg*>(&dialog)) {
            versionLine = about->GetControlText(IDC_ABOUT_VERSION);
            buildLine = about->GetControlText(IDC_ABOUT_BUILD);
            // Buttons carry their control id, written as a decimal number, as object name.
            about->findChild<QPushButton*>(QString::number(IDC_ABOUT_SYSTEM_REPORT))->click();
            about->findChild<QPushButton*>(QString::number(IDOK))->click();
            return about->result() == QDialog::Accepted ? IDOK : IDCANCEL;
        }
        EXPECT_NE(dynamic_cast<CRunMSInfo*>(&dialog), nullptr);
        return IDCANCEL;
    });
    CMainFrame frame(128);
    frame.SetLoadLayoutOnCreate(false);
    frame.SetSaveLayoutOnDestroy(false);
    // A main layout file exists, so the frame logs no "no layout" line into the shared log.
    std::ofstream(frame.GetMainLayoutFile()) << "<Settings/>";
    ASSERT_TRUE(frame.Create("NorvPhoto"));
    EXPECT_FALSE(frame.FindCommandActions(ID_APP_ABOUT).empty());
    // The runner answers both dialogs inside this call, so the captured texts can be compared as
    // soon as it returns.
    frame.ExecuteCommand(ID_APP_ABOUT);
    EXPECT_EQ(shown, (std::vector<std::string>{std::to_string(IDD_ABOUTBOX), std::to_string(IDD_SYSTEM_REPORT)}));
    EXPECT_EQ(versionLine, AppDisplayName() + " Version " + FileVersionInfo().GetProductVersionText());
    EXPECT_EQ(buildLine, std::string("Built on ") + __DATE__);
    frame.DestroyWindow();
}

} // namespace
