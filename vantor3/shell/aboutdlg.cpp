/*
 * Builds a fixed-size dialog in the constructor and fills in its texts later. The constructor
 * creates the labels and buttons and names most of them by their numeric control id, which
 * GetControlText later searches for. DoModal calls OnInitDialog before each run, so the build date
 * and the version block have to be set before it, while SetAgreementPath changes its link at once.
 * Link targets are kept as members beside the labels, and GetLinkTarget answers from those rather
 * than from the label markup.
 */
#include "vantor3/shell/aboutdlg.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

#include "norvui/modaldlg.h"
#include "norvui/sysinfo.h"
#include "vantor3/core/fileversioninfo.h"
#include "vantor3/core/vantorapp.h"

namespace {

// Dialog units of the dialog font to pixels (4 x 8 units to one average character cell).
QRect Units(int x, int y, int w, int h)
{
    // Integer division drops the fraction of each value separately: Units(7, 7, 257, 48) gives x
    // 10, y 11, width 385 and height 78.
    auto px = [](int du) { return du * 3 / 2; };
    auto py = [](int du) { return du * 13 / 8; };
    return QRect(px(x), py(y), px(w), py(h));
}

QLabel* Static(QWidget* parent, UINT id, const QString& text, QRect r)
{
    auto* label = new QLabel(text, parent);
    // Id 0 marks a label nobody looks up; it stays unnamed, so GetControlText cannot find it.
    if (id != 0)
        label->setObjectName(QString::number(id));
    label->setGeometry(r);
    return label;
}

// Accepts both slash kinds and drops the separator too: "/opt/app/bin" becomes "/opt/app", and a
// path without a separator becomes empty.
std::string CutAtLastSeparator(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The banner picture: the program's name on the maker's blue.
QPixmap Banner(QSize size)
{
    QPixmap picture(size);
    picture.fill(QColor(0, 70, 140));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // A third of the height, but at least 12 pixels; the 78-pixel banner gets 26.
    font.setPixelSize(std::max(12, size.height() / 3));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QString::fromStdString(AppDisplayName()));
    return picture;
}

} // namespace

CQVXAboutDlg::CQVXAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD_ABOUTBOX));
    // 272 by 261 units come to 408 by 424 pixels. The children sit at absolute positions without a
    // layout, so the size must not change.
    setFixedSize(Units(0, 0, 272, 261).size());

    auto* picture = Static(this, IDC_ABOUT_PICTURE, {}, Units(7, 7, 257, 48));
    picture->setPixmap(Banner(picture->size()));
    m_version = Static(this, IDC_ABOUT_VERSION, {}, Units(48, 59, 208, 8));
    auto* icon = Static(this, 0, {}, Units(15, 69, 20, 20));
    const QRect iconRect = Units(15, 69, 20, 20);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(iconRect.size()));
    m_build = Static(this, IDC_ABOUT_BUILD, {}, Units(66, 78, 204, 8));
    m_copyright = Static(this, IDC_ABOUT_COPYRIGHT, {}, Units(44, 97, 196, 8));
    auto* frame = new QLabel(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(Units(7, 162, 258, 51));
    Static(this, 0, "Visit our web site :", Units(55, 172, 60, 8));
    m_webLink = Static(this, IDC_ABOUT_WEB_LINK, {}, Units(142, 172, 56, 8));
    Static(this, 0, "Support e-mail :", Units(55, 186, 52, 8));
    m_mailLink = Static(this, IDC_ABOUT_MAIL_LINK, {}, Units(142, 186, 69, 8));
    m_agreementLink = Static(this, IDC_ABOUT_AGREEMENT_LINK, {}, Units(87, 200, 92, 8));
    for (QLabel* link : {m_webLink, m_mailLink, m_agreementLink}) {
        // Lets Qt hand a clicked link to the desktop's handler for its scheme, so no click handler
        // is needed here.
        link->setOpenExternalLinks(true);
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    }
    // The version line and the build line may be longer than their template boxes.
    m_version->resize(Units(0, 0, 272 - 48 - 7, 8).size());
    // The width is what remains right of the label's x of 66 with 2 units spare: 204 units, or 306
    // pixels.
    m_build->resize(Units(0, 0, 272 - 66 - 2, 8).size());

    auto* report = new QPushButton("System Report ...", this);
    report->setObjectName(QString::number(IDC_ABOUT_SYSTEM_REPORT));
    report->setGeometry(Units(7, 240, 82, 14));
    // Buttons in a QDialog are auto-default unless told otherwise; without this, Enter would open
    // the report whenever this button has the focus, instead of pressing OK.
    report->setAutoDefault(false);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName(QString::number(IDOK));
    ok->setGeometry(Units(215, 240, 50, 14));
    ok->setDefault(true);
    connect(report, &QPushButton::clicked, this, [this] { OnSystemReport(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // With an empty target this shows as plain text until SetAgreementPath supplies one.
    SetLink(m_agreementLink, {}, "End User License Agreement");
}

void CQVXAboutDlg::SetLink(QLabel* label, const std::string& target, const std::string& text)
{
    const QString shown = QString::fromStdString(text).toHtmlEscaped();
    if (target.empty()) {
        label->setText(shown);
        return;
    }
    // Escaped because it goes inside a quoted attribute: a double quote in a path would otherwise
    // end the href early.
    QString href = QString::fromStdString(target).toHtmlEscaped();
    label->setText("<a href=\"" + href + "\">" + shown + "</a>");
}

void CQVXAboutDlg::SetAgreementPath(const std::string& programPath)
{
    // The first cut removes the program's file name, the second its folder: "/opt/app/bin/prog"
    // gives "/opt/app/Manual/eula.pdf". The member keeps this bare path; only the label's link
    // gets the scheme in front.
    m_agreementTarget = CutAtLastSeparator(CutAtLastSeparator(programPath)) + "/Manual/eula.pdf";
    // A local file opens through a file URL.
    SetLink(m_agreementLink, "file://" + m_agreementTarget, "End User License Agreement");
}

void CQVXAboutDlg::SetVersionBlock(std::vector<std::uint8_t> block, std::string programPath)
{
    // Replaces any earlier block and is read at the next OnInitDialog, so a dialog already filled
    // keeps its texts.
    m_versionBlock.emplace(std::move(block), std::move(programPath));
}

void CQVXAboutDlg::OnInitDialog()
{
    FileVersionInfo info;
    if (m_versionBlock)
        info.Load(m_versionBlock->first, m_versionBlock->second);
    const std::string version = info.GetProductVersionText();
    const std::string name = AppDisplayName();
    setWindowTitle(QString::fromStdString("About " + name));
    m_version->setText(QString::fromStdString(name + " Version " + version));
    m_build->setText(QString::fromStdString("Built on " + buildDate));
    m_copyright->setText(QString::fromStdString(info.GetValue(4)));
    m_webTarget = kNorvekWebAddress;
    m_mailTarget = std::string("mailto:") + kNorvekSupportMail;
    SetLink(m_webLink, m_webTarget, "www.norvek.com");
    SetLink(m_mailLink, m_mailTarget, kNorvekSupportMail);
    info.Release();
}

void CQVXAboutDlg::OnSystemReport()
{
    // Lives on the stack, so it is destroyed as soon as its modal run returns.
    CRunMSInfo dialog(this);
    dialog.DoModal();
}

// Refills the texts on every call, so a build date changed between two runs shows up in the
// second.
int CQVXAboutDlg::DoModal()
{
    OnInitDialog();
    return RunModalDialog(*this);
}

std::string CQVXAboutDlg::GetControlText(UINT id) const
{
    // Searches labels only, so a button's id such as IDOK gives an empty string. For a link label
    // the result is the anchor markup, not just the visible words.
    const auto* label = findChild<QLabel*>(QString::number(id));
    return label ? label->text().toStdString() : std::string();
}

// The web and mail targets stay empty until OnInitDialog has run, the agreement target until
// SetAgreementPath. The mail target includes its "mailto:" prefix.
std::string CQVXAboutDlg::GetLinkTarget(UINT id) const
{
    switch (id) {
    case IDC_ABOUT_WEB_LINK:
        return m_webTarget;
    case IDC_ABOUT_MAIL_LINK:
        return m_mailTarget;
    case IDC_ABOUT_AGREEMENT_LINK:
        return m_agreementTarget;
    default:
        return {};
    }
}
