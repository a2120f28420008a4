/*
 * Shows a modal warning whose text is painted by hand instead of by a label. DoModal sets the
 * title and runs the dialog; each paint has LaidOutLines wrap the text for the current client
 * width and draws the result from the top down. Wrapping and painting use the same m_font, so the
 * measured widths match what is drawn.
 */
#include "vantor3/shell/checkfibersdlg.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>

#include "norvui/modaldlg.h"
#include "vantor3/core/vantorapp.h"

namespace {

constexpr int kSideMargin = 8;

// Converts dialog units to pixels, 3/2 across and 13/8 down, with the fraction dropped: the 481 by
// 170 dialog becomes 721 by 276.
QRect Units(int x, int y, int w, int h)
{
    auto px = [](int du) { return du * 3 / 2; };
    auto py = [](int du) { return du * 13 / 8; };
    return QRect(px(x), py(y), px(w), py(h));
}

} // namespace

CCheckFibersDlg::CCheckFibersDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD_CHECK_FIBERS));
    // The icon-title font's family is the desktop's; the warning asks for its own face at 20 px.
    m_font = font();
    m_font.setFamily("Segoe UI");
    m_font.setPixelSize(20);
    resize(Units(0, 0, 481, 170).size());
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName(QString::number(IDOK));
    ok->setGeometry(Units(424, 148, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString CCheckFibersDlg::WarningText()
{
    return QStringLiteral(
        "\nWarning! Check fiber outlines.\n"
        "The fiber positions may change slightly when the patch cable is disconnected from and re-connected to the "
        "system.\n"
        "Check your fiber outline(s) in Video tabs to make sure they accurately represent the current position(s) of "
        "the fiber(s).");
}

void CCheckFibersDlg::OnInitDialog()
{
    setWindowTitle(QString::fromStdString(AppDisplayName()));
}

int CCheckFibersDlg::DoModal()
{
    OnInitDialog();
    return RunModalDialog(*this);
}

QStringList CCheckFibersDlg::LaidOutLines(int width) const
{
    // The floor of 1 keeps the line width positive when the client area is narrower than both
    // margins.
    const int available = std::max(1, width - 2 * kSideMargin);
    const QFontMetrics metrics(m_font);
    QStringList out;
    for (const QString& paragraph : WarningText().split('\n')) {
        // The text begins with a newline, so split gives an empty first entry; it is kept as a
        // blank line of spacing.
        if (paragraph.isEmpty()) {
            out << QString();
            continue;
        }
        QTextLayout layout(paragraph, m_font);
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before textStart and textLength are read, because it decides
            // where the line breaks.
            line.setLineWidth(available);
            QString text = paragraph.mid(line.textStart(), line.textLength()).trimmed();
            // A single word wider than the line.
            if (metrics.horizontalAdvance(text) > available)
                text = metrics.elidedText(text, Qt::ElideRight, available);
            out << text;
        }
        layout.endLayout();
    }
    return out;
}

void CCheckFibersDlg::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(client, QColor(255, 255, 0));
    painter.setFont(m_font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(m_font);
    const QRect area = client.adjusted(kSideMargin, 0, -kSideMargin, 0);
    int y = area.top();
    for (const QString& line : LaidOutLines(client.width())) {
        painter.drawText(QRect(area.left(), y, area.width(), metrics.height()), Qt::AlignHCenter | Qt::TextSingleLine,
                         line);
        // Blank lines advance y as well, which leaves the gap above the warning.
        y += metrics.lineSpacing();
    }
}
