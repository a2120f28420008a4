// Status-bar panes that draw themselves: a text pane that can be highlighted with its
// background colour, a recording-progress pane (a bar with a text over it) and a bitmap pane
// (an indicator picture). They are widgets that the frame puts into its status bar
// (ui::CStatusBar::AddPaneWidget); the frame and the recording code fill them and repaint the
// bar. Paint draws a pane into any painter, so a test can draw one into an image. UI thread only.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <string>

#include "platform/ui/statusbar.h"
#include "platform/ui/uidef.h"

namespace shell {

// Text alignment of a text pane.
constexpr int DT_LEFT = 0x0000;
constexpr int DT_CENTER = 0x0001;
// The pop-out border style of a pane.
constexpr UINT SBPS_POPOUT = 0x0200;

// The status bar's text and colour setters (ui::CStatusBar::SetPaneText and the rest) reach the
// pane; its font is the widget's (the bar's bold setter changes it).
class QVXStatusTextPane : public ui::CStatusTextWidget {
public:
    explicit QVXStatusTextPane(QWidget* parent = nullptr);

    void SetPaneText(const std::string& text) override { SetText(text); }
    std::string GetPaneText() const override { return text_; }
    void SetPaneTextColor(COLORREF color) override { SetTextColor(color); }
    void SetPaneBackgroundColor(COLORREF color) override { SetBackgroundColor(color); }

    void SetText(const std::string& text);
    const std::string& GetText() const { return text_; }
    void SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return textColor_; }
    void SetBackgroundColor(COLORREF c);
    COLORREF GetBackgroundColor() const { return backColor_; }
    void SetStyle(UINT style) { style_ = style; }
    UINT GetStyle() const { return style_; }
    void SetTextAlignment(int alignment) { alignment_ = alignment; }
    int GetTextAlignment() const { return alignment_; }
    void SetTextFont(const QFont& font);
    // Plain false: the next paint fills the face with the background colour.
    void SetHighlight(bool plain) { plain_ = plain; }
    bool IsPlain() const { return plain_; }

    // Draws the pane into rectangle r.
    virtual void Paint(QPainter& painter, const QRect& r) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    // Draws the text centred vertically in r, in `color`, centred or left-aligned with an end
    // ellipsis.
    void DrawPaneText(QPainter& painter, QRect r, COLORREF color, bool centred) const;

    std::string text_;
    COLORREF textColor_;
    COLORREF backColor_;
    UINT style_ = SBPS_POPOUT;
    int alignment_ = DT_CENTER;
    bool plain_ = true;
};

class QVXRecordingProgressPane : public QVXStatusTextPane {
public:
    static constexpr COLORREF kLightGreen = RGB(128, 255, 128);
    static constexpr COLORREF kYellow = RGB(255, 255, 0);
    static constexpr COLORREF kSilver = RGB(192, 192, 192);
    static constexpr COLORREF kGreen = RGB(0, 200, 0);

    explicit QVXRecordingProgressPane(QWidget* parent = nullptr);

    void SetPercent(int percent) { percent_ = percent; }
    int GetPercent() const { return percent_; }
    void ShowProgress(bool show) { shown_ = show; }
    bool IsProgressShown() const { return shown_; }
    void SetTrackSilver() { track_ = kSilver; }
    void SetTrackLightGreen() { track_ = kLightGreen; }
    void SetTrackYellow() { track_ = kYellow; }
    COLORREF GetTrackColor() const { return track_; }

    void Paint(QPainter& painter, const QRect& r) const override;

private:
    int percent_ = 0;
    bool shown_ = false;
    COLORREF track_ = kSilver;
};

class QVXStatusBitmapPane : public QWidget {
public:
    explicit QVXStatusBitmapPane(QWidget* parent = nullptr);

    // Drops the picture held and takes the bitmap resource of that id in its own colours.
    void SetBitmap(UINT resourceId);
    bool HasBitmap() const { return !bitmap_.isNull(); }
    int GetBitmapWidth() const { return bitmapWidth_; }
    int GetBitmapHeight() const { return bitmapHeight_; }
    const QPixmap& GetBitmap() const { return bitmap_; }

    void Paint(QPainter& painter, const QRect& r) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int bitmapWidth_ = 0;
    int bitmapHeight_ = 0;
    QPixmap bitmap_;
};

} // namespace shell
