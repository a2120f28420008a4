/*
 * Collects facts about the machine into "name: value" lines and lets the user view them or save
 * them to a file. Choosing OK in the dialog leads to OnOK, which builds the report and either
 * shows it through the current prompts or passes the chosen path to the writer. The writer builds
 * its own fresh copy, so a saved report reflects the moment of saving. Facts that cannot be read
 * leave an empty or substitute value and do not stop the report. The display section needs a
 * running QGuiApplication.
 */
#include "norvui/sysinfo.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <sys/utsname.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "norvui/modaldlg.h"
#include "platform/ui/winapp.h"
#include "platform/win/sysinfo.h"
#include "vantor3/core/fileversioninfo.h"
#include "vantor3/core/vantorapp.h"

namespace {

constexpr const char* kReportFailed = "Cannot generate the report: unable to find MSINFO.";

// Whole units of 1024 * 1024 bytes, with the remainder cut off: 1,572,864 bytes (one and a half
// units) gives "1 MB".
std::string MiB(ULONGLONG bytes)
{
    char text[64];
    std::snprintf(text, sizeof text, "%llu MB", static_cast<unsigned long long>(bytes / (1024ull * 1024ull)));
    return text;
}

// PRETTY_NAME of /etc/os-release, "" when there is none.
std::string OsReleaseName()
{
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        // A file with CR LF line ends would otherwise leave the CR after the closing quote, and
        // the quote test below would not match.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("PRETTY_NAME=", 0) != 0)
            continue;
        // 12 is the length of "PRETTY_NAME=", so the value starts right after the equals sign.
        std::string value = line.substr(12);
        // Quotes are removed only as a matching pair. The length test keeps a lone quote, which is
        // both first and last character, from counting as a pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

std::string BuildSystemReport()
{
    std::vector<std::string> lines;
    auto add = [&](const std::string& name, const std::string& value) { lines.push_back(name + ": " + value); };

    lines.push_back("System Report");
    lines.push_back("");
    {
        FileVersionInfo version;
        std::string product = AppDisplayName();
        const std::string text = version.GetProductVersionText();
        add("Program", text.empty() ? product : product + " " + text);
    }
    {
        char name[256] = {};
        DWORD size = sizeof name;
        // When the name cannot be read the line stays in the report with an empty value.
        add("Computer name", GetComputerNameA(name, &size) ? std::string(name) : std::string());
    }
    {
        const std::string pretty = OsReleaseName();
        utsname u{};
        std::string kernel;
        if (uname(&u) == 0)
            kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
        // Without a pretty name the kernel text stands in, so the same text then appears on this
        // line and the next. If uname fails as well, both values are empty.
        add("Operating system", pretty.empty() ? kernel : pretty);
        add("Kernel", kernel);
    }
    {
        SYSTEM_INFO si{};
        GetSystemInfo(&si);
        const std::string brand = win::GetCpuBrand();
        const std::string vendor = win::GetCpuVendor();
        add("Processor", brand.empty() ? vendor : brand);
        add("Logical processors", std::to_string(si.dwNumberOfProcessors));
    }
    {
        MEMORYSTATUSEX ms{};
        // The Win32 call takes the structure's size from this field, so it has to be set before
        // the call.
        ms.dwLength = sizeof ms;
        if (GlobalMemoryStatusEx(&ms)) {
            add("Physical memory", MiB(ms.ullTotalPhys));
            add("Available memory", MiB(ms.ullAvailPhys));
        } else {
            add("Physical memory", "unknown");
        }
    }
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        add("Displays", std::to_string(screens.size()));
        int index = 1;
        for (const QScreen* screen : screens) {
            const QRect g = screen->geometry();
            char text[160];
            // Gives for example "1920 x 1080 at (0, 0), 24 bits, 60 Hz". The position is the
            // screen's place in the virtual desktop and may be negative; the rate is rounded, so
            // 59.94 shows as 60. Qt gives the geometry in device-independent pixels, so a scaled
            // screen can show fewer than it physically has.
            std::snprintf(text, sizeof text, "%d x %d at (%d, %d), %d bits, %.0f Hz", g.width(), g.height(), g.x(),
                          g.y(), screen->depth(), screen->refreshRate());
            add("Display " + std::to_string(index++), std::string(text) + " " + screen->name().toStdString());
        }
    }
    std::string report;
    for (const std::string& line : lines)
        report += line + "\n";
    return report;
}

bool WriteSystemReport(const std::string& path)
{
    if (path.empty())
        return false;
    // The report is complete before a file is opened, so gathering the facts never leaves a
    // half-written file.
    const std::string report = BuildSystemReport();
    std::string text;
    // Each LF gets a CR in front here, and the stream below is opened in binary mode so that it
    // writes these bytes unchanged.
    for (char c : report) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    const std::filesystem::path target(path);
    std::filesystem::path temp = target;
    // The ending is appended, not replaced: "report.txt" becomes "report.txt.tmp". Being in the
    // target's folder, the temporary file can normally be renamed without crossing file systems.
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Buffered data may reach the disk only on closing, so the stream is tested after close; a
        // full disk would otherwise go unnoticed and a short file would replace the target.
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    // An existing target stays untouched until this step and is then replaced as a whole. The
    // error_code form reports failure without throwing.
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// ---- CRunMSInfo ----

CRunMSInfo::CRunMSInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD_SYSTEM_REPORT));
    setWindowTitle("System Report");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);
    // Adds one choice: the control id becomes both its object name and its group id, and the
    // shared group keeps the choices exclusive.
    auto radio = [&](UINT id, const char* text) {
        auto* r = new QRadioButton(text, this);
        r->setObjectName(QString::number(id));
        group->addButton(r, static_cast<int>(id));
        layout->addWidget(r);
        return r;
    };
    m_display = radio(IDC_SYSREPORT_DISPLAY, "Run a System Report on your computer, display the results");
    m_save = radio(IDC_SYSREPORT_SAVE, "Run a System Report and save the results in a file");
    m_mail = radio(IDC_SYSREPORT_MAIL, "Run a System Report and send the results to Norvek by e-mail");
    // The mail choice is hidden and disabled, so the user cannot pick it, but the button still
    // exists and GetChoice returns it.
    m_mail->setVisible(false);
    m_mail->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName(QString::number(IDOK));
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName(QString::number(IDCANCEL));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // OK goes through OnOK, which does the work and then accepts; Cancel rejects directly and no
    // report is made.
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QRadioButton* CRunMSInfo::GetChoice(UINT id) const
{
    switch (id) {
    case IDC_SYSREPORT_DISPLAY:
        return m_display;
    case IDC_SYSREPORT_SAVE:
        return m_save;
    case IDC_SYSREPORT_MAIL:
        return m_mail;
    default:
        return nullptr;
    }
}

void CRunMSInfo::OnInitDialog()
{
    m_display->setChecked(true);
}

void CRunMSInfo::OnOK()
{
    ui::Prompts& prompts = ui::CurrentPrompts();
    if (m_display->isChecked()) {
        // The report is shown on screen.
        prompts.MessageBox(BuildSystemReport(), MB_OK | MB_ICONINFORMATION);
    } else if (m_save->isChecked()) {
        ui::FileRequest request;
        request.open = false;
        request.defaultExt = "txt";
        request.filter = "Text Files (*.txt)|*.txt||";
        request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
        // A cancelled file dialog yields no path, so nothing is written and no message appears;
        // the report dialog still closes as accepted.
        if (const auto path = prompts.FileDialog(request)) {
            if (WriteSystemReport(*path))
                prompts.MessageBox("It will take about 1 minute to inspect your computer and save the report.",
                                   MB_OK | MB_ICONINFORMATION);
            else
                prompts.MessageBox(kReportFailed, MB_OK | MB_ICONERROR);
        }
    }
    accept();
}

int CRunMSInfo::DoModal()
{
    // Runs before each showing, so a dialog object used again starts from the first choice and not
    // from the last one picked.
    OnInitDialog();
    return RunModalDialog(*this);
}
