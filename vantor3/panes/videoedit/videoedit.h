// The "Video Edit" pane: the playback controls of the Files configuration. One frame backward,
// play (with pause or stop), one frame forward, repeat, a position slider, the current frame and
// the frame count. CVideoEditPane (pane id 33253) hosts the form view CVideoEditView; one view
// exists at a time, reachable through GetVideoEditView() while it has a window.
//
// The Play button runs the main frame's playback command; the other buttons and the slider reach
// the main frame through the pane host (IPaneHost, videoedit block). UI thread only.
#pragma once

#include <memory>
#include <string>

#include <QRect>

#include "norvui/norvpane.h"
#include "platform/ui/wnd.h"

class QLineEdit;
class QSlider;
class QToolButton;
class QLabel;

constexpr int kVideoEditPaneId = 33253;

// Control ids of the view's form.
namespace videoedit {
constexpr int kStaticText = 1086;
constexpr int kBackButton = 1087;
constexpr int kPlayButton = 1088;
constexpr int kForwardButton = 1089;
constexpr int kCurrentFrameEdit = 1090;
constexpr int kRepeatButton = 1091;
constexpr int kPositionSlider = 1092;
constexpr int kFrameCountEdit = 1093;

// What the slider and the frame count show for the open file sources.
struct FrameRangeDisplay {
    int minimum = 1;
    int maximum = 100;
    int position = 1;
    std::string countText = "No Video Loaded";
};
// anyOpen: some file source has its file open; maxCount: the largest frame count over them;
// shownFrame: the frame every file source shows (0-based).
FrameRangeDisplay DescribeFrameRange(bool anyOpen, int maxCount, int shownFrame);

// The controls' places for a view of w x h with buttons of bw x bh.
struct VideoEditLayout {
    QRect slider, back, forward, play, repeat, currentFrame, frameCount;
};
VideoEditLayout ComputeVideoEditLayout(int w, int h, int bw, int bh);

// The play button's face.
enum class PlayFace { Play, Pause, Stop };
} // namespace videoedit

class CVideoEditView : public ui::CWnd {
public:
    explicit CVideoEditView(QWidget* parent);
    ~CVideoEditView() override;

    // The first update (once) and every later one: enabling by the files' state, then the
    // texts, the slider and the play button.
    void OnInitialUpdate();
    // Texts, slider, enabling and the play button's face.
    void UpdateControls();
    // Current frame edit and slider to frame + 1 (while the view has a window).
    void SetPosition(int frame);
    // Stops the playback timer while playing and puts all file sources on sliderPosition - 1.
    void GoToFrame(int sliderPosition);
    // Back, play, forward and slider := e; repeat := e unless some open file is not one of the
    // system's own recordings.
    void EnableControls(bool e);
    // Back, forward, repeat and slider disabled; play := e.
    void EnableForFileEnd(bool e);
    // Files configuration: the play face with the tooltip "Play".
    void ShowPlayIcon();
    // The face by the playback state (play when not playing; stop in the workflow editions,
    // pause in the others, while playing).
    void UpdatePlayButton();
    void SetPlayFace(videoedit::PlayFace face);

    // The buttons' actions (also what a click runs).
    void OnBackButton();
    void OnForwardButton();
    // Inverts the repeat button (as a click does).
    void OnRepeatButton();
    void OnPlayButton();
    // Slider notifications: end of scroll (restarts the timer while playing) or a move.
    void OnSliderMoved(int position);
    void OnSliderReleased();
    // Enter in the current-frame box: a frame number of the open files is shown (playback
    // pauses, as after a step); anything else is refused with a message and the box shows the
    // current frame again.
    void OnFrameTyped();

    // Inspection (tests).
    QToolButton* GetButton(int id) const;
    QSlider* GetSlider() const { return m_slider; }
    QLineEdit* GetCurrentFrameEdit() const { return m_current; }
    QLineEdit* GetFrameCountEdit() const { return m_count; }
    QLabel* GetStaticText() const { return m_static; }
    videoedit::PlayFace GetPlayFace() const { return m_face; }
    std::string GetToolTip(int id) const;
    bool IsRepeatOn() const;

    void OnSize(int w, int h);
    // WM_INITIALUPDATE runs the first update.
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnDestroy() override;

private:
    void UpdateEnabling();
    void ApplyRepeat(bool on);
    // The step of the back and forward buttons (delta -1 or +1).
    void StepFrame(int delta, const char* refusal);
    // Playback paused and frame `frame` (from 0) read and shown in every view, as after a step.
    void ShowPausedAt(int frame);

    QLabel* m_static = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_play = nullptr;
    QToolButton* m_forward = nullptr;
    QToolButton* m_repeat = nullptr;
    QSlider* m_slider = nullptr;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_count = nullptr;
    videoedit::PlayFace m_face = videoedit::PlayFace::Play;
    int m_backWidth = 0;
    bool m_initialised = false;
    bool m_settingSlider = false;  // the view moves the slider itself: no seek
};

// The view while it exists and has a window (null otherwise).
CVideoEditView* GetVideoEditView();
bool IsVideoEditViewOpen();

class CVideoEditPane : public CNorvPane {
public:
    CVideoEditPane();
    ~CVideoEditPane() override;
    std::string GetTitle() const override { return "Video Edit"; }
    QSize GetMinTrackSize() const override { return QSize(250, 200); }
    QSize GetDefaultSize() const override { return QSize(250, 200); }
    void AttachView(ui::CWnd* view) override;
};
