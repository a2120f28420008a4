// CShowBgrImageDialog: the modal "Background Image" dialog of the tracker pane. It shows the
// background image that a source's whole-body tracker took, stretched over its client area, or
// a grey area with "Backround image is not ready." while it has none. It only displays.
//
// The caller creates it, hands it the image (CreateImageBuffer, then the pixels written into
// the buffer: rows bottom-up, 4 bytes per pixel blue, green, red, unused) and runs it with
// RunModal, which goes through the installed runner (tests install their own; the default runs
// the dialog's event loop). UI thread only.
#pragma once

#include <QDialog>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class CShowBgrImageDialog : public QDialog {
public:
    explicit CShowBgrImageDialog(QWidget* parent = nullptr);
    ~CShowBgrImageDialog() override;

    // Allocates the image buffer (16-byte aligned) and describes it: width × height, bits per
    // pixel 8 × (size / (width × height)); its rows padded to a multiple of 4 bytes when the size
    // holds them so, else packed. Returns the buffer, null for sizes that do not fit.
    std::uint8_t* CreateImageBuffer(std::size_t size, int width, int height);
    // Back to no image (the grey "not ready" picture).
    void ReleaseImage();
    bool HasImage() const { return m_image != nullptr; }
    int GetImageWidth() const { return m_width; }
    int GetImageHeight() const { return m_height; }
    int GetBitsPerPixel() const { return m_bitsPerPixel; }
    // The colour (red, green, blue) the painting gives image pixel (x, y), top-down.
    bool PixelAt(int x, int y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const;

    // Places the window (half the screen wide, a client area of three quarters of that high)
    // and runs it modally through the runner.
    int RunModal();

    static constexpr const char* kNotReadyText = "Backround image is not ready.";

    using Runner = std::function<int(CShowBgrImageDialog&)>;
    // Null restores the dialog's own event loop.
    static void SetRunner(Runner runner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct AlignedFree {
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t, AlignedFree> m_image;
    std::size_t m_size = 0;
    std::size_t m_stride = 0;  // bytes from one row to the next
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
};
