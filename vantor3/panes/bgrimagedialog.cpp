#include "vantor3/panes/bgrimagedialog.h"
#include "norvui/modaldlg.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>

#include <cstdlib>

namespace {

CShowBgrImageDialog::Runner& TheRunner()
{
    static CShowBgrImageDialog::Runner runner;
    return runner;
}

} // namespace

void CShowBgrImageDialog::AlignedFree::operator()(std::uint8_t* p) const { std::free(p); }

CShowBgrImageDialog::CShowBgrImageDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Background Image");
    setSizeGripEnabled(true);
}

CShowBgrImageDialog::~CShowBgrImageDialog() = default;

std::uint8_t* CShowBgrImageDialog::CreateImageBuffer(std::size_t size, int width, int height)
{
    if (width <= 0 || height <= 0 || size < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return nullptr;
    // The rows lie bottom-up. A buffer that holds rows padded to a multiple of 4 bytes is read
    // with that stride (the bitmap layout); a smaller one holds its rows packed, and is read as
    // it is packed, so no row is read past the buffer's end.
    const std::size_t bytesPerPixel = size / (static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const std::size_t packed = static_cast<std::size_t>(width) * bytesPerPixel;
    const std::size_t padded = (packed + 3) / 4 * 4;
    const std::size_t stride = size >= padded * static_cast<std::size_t>(height) ? padded : packed;
    const std::size_t rounded = (size + 15) / 16 * 16;
    m_image.reset(static_cast<std::uint8_t*>(std::aligned_alloc(16, rounded)));
    if (!m_image)
        return nullptr;
    m_size = size;
    m_width = width;
    m_height = height;
    m_bitsPerPixel = 8 * static_cast<int>(bytesPerPixel);
    m_stride = stride;
    return m_image.get();
}

void CShowBgrImageDialog::ReleaseImage()
{
    m_image.reset();
    m_size = 0;
    m_stride = 0;
    m_width = m_height = m_bitsPerPixel = 0;
}

bool CShowBgrImageDialog::PixelAt(int x, int y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const
{
    if (!m_image || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    const int bpp = m_bitsPerPixel / 8;
    const std::uint8_t* px = m_image.get() + static_cast<std::size_t>(m_height - 1 - y) * m_stride +
                             static_cast<std::size_t>(x) * bpp;
    if (bpp >= 3) {
        b = px[0];
        g = px[1];
        r = px[2];
    } else {
        // A one-byte image has no colour table: its values are shown as grey levels.
        r = g = b = px[0];
    }
    return true;
}

int CShowBgrImageDialog::RunModal()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 1280;
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int w = screenWidth / 2;
    // The window is the caption plus three quarters of its width high. A widget's geometry is
    // its client area (the window manager draws the caption above it), so the client area takes
    // the window's height without the caption: 4:3.
    const int windowHeight = caption + w * 3 / 4;
    setGeometry(frame, caption, w, windowHeight - caption);
    if (TheRunner())
        return TheRunner()(*this);
    return RunModalDialog(*this);
}

void CShowBgrImageDialog::SetRunner(Runner runner) { TheRunner() = std::move(runner); }

void CShowBgrImageDialog::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QRect client = rect();
    if (!m_image) {
        painter.fillRect(client, QColor(128, 128, 128));
        painter.setPen(QColor(192, 192, 192));
        painter.drawText(client, Qt::AlignCenter | Qt::TextSingleLine, kNotReadyText);
        return;
    }
    // The image stretched over the whole client area (the aspect ratio is not kept).
    QImage image(m_width, m_height, QImage::Format_RGB32);
    for (int y = 0; y < m_height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < m_width; ++x) {
            std::uint8_t r = 0, g = 0, b = 0;
            PixelAt(x, y, r, g, b);
            line[x] = qRgb(r, g, b);
        }
    }
    painter.drawImage(client, image);
}

void CShowBgrImageDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    update();
}
