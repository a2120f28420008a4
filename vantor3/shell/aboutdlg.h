// The About dialog: the program's name and product version, its build date and copyright (from
// the version block compiled into the program), links to the maker's web site, the support
// e-mail address and the licence agreement shipped with the program, and the "System Report
// ..." button that opens the system-report dialog.
//
// UI thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/uidef.h"

class QLabel;
class QPushButton;

constexpr UINT IDD_ABOUTBOX = 269;
constexpr UINT IDC_ABOUT_PICTURE = 1097;
constexpr UINT IDC_ABOUT_VERSION = 1462;
constexpr UINT IDC_ABOUT_BUILD = 1463;
constexpr UINT IDC_ABOUT_COPYRIGHT = 1464;
constexpr UINT IDC_ABOUT_WEB_LINK = 1457;
constexpr UINT IDC_ABOUT_MAIL_LINK = 1458;
constexpr UINT IDC_ABOUT_AGREEMENT_LINK = 1096;
constexpr UINT IDC_ABOUT_SYSTEM_REPORT = 1460;
constexpr UINT ID_APP_ABOUT = 57664;

// The maker's web address and support e-mail address.
inline constexpr const char* kNorvekWebAddress = "https://www.norvek.com";
inline constexpr const char* kNorvekSupportMail = "support@norvek.com";

class CQVXAboutDlg : public QDialog {
public:
    explicit CQVXAboutDlg(QWidget* parent = nullptr);

    // The build date text (the compiler's form, "Dec 26 2026"); empty until set.
    std::string buildDate;
    void SetBuildDate(std::string date) { buildDate = std::move(date); }
    // The agreement link's target: the program path cut twice at its last separator, then
    // "/Manual/eula.pdf" (a program in <install>/bin links to <install>/Manual/eula.pdf).
    void SetAgreementPath(const std::string& programPath);
    // Reads the version from this block (for program file programPath) instead of the
    // program's own; tests show what a given block gives.
    void SetVersionBlock(std::vector<std::uint8_t> block, std::string programPath);

    // Fills the title, the version, build and copyright lines and the links.
    void OnInitDialog();
    // "System Report ...": the system-report dialog, modally.
    void OnSystemReport();
    // OnInitDialog, then the dialog run modally (RunModalDialog); IDOK or IDCANCEL.
    int DoModal();

    std::string GetControlText(UINT id) const;
    // The target of a link (web site, e-mail, agreement); "" for another id.
    std::string GetLinkTarget(UINT id) const;

private:
    void SetLink(QLabel* label, const std::string& target, const std::string& text);

    QLabel* m_version = nullptr;
    QLabel* m_build = nullptr;
    QLabel* m_copyright = nullptr;
    QLabel* m_webLink = nullptr;
    QLabel* m_mailLink = nullptr;
    QLabel* m_agreementLink = nullptr;
    std::string m_webTarget;
    std::string m_mailTarget;
    std::string m_agreementTarget;
    std::optional<std::pair<std::vector<std::uint8_t>, std::string>> m_versionBlock;
};
