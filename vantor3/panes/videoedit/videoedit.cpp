/*
 * Steps, seeks, repeats and plays the open video files from a small form. Two pure functions work
 * out the slider range and the places of the controls, and the view feeds them with the state of
 * the file sources and of the pane host. User input becomes calls on the host, and the controls
 * are then filled from the frame the host reports. Frames count from 0 in the host and from 1 on
 * screen, so crossing over adds or subtracts 1. The pane registers its view in a global pointer on
 * attachment; the view clears it when its window or the object goes.
 */
#include "vantor3/panes/videoedit/videoedit.h"
#include "vantor3/panes/propbase/viewwindow.h"

#include <algorithm>
#include <cstdio>

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QResizeEvent>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

#include "vantor3/core/vantorapp.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/panes/propbase/panehost.h"
#include "vantor3/panes/propbase/panelocks.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

using videoedit::PlayFace;

// ---- pure rules --------------------------------------------------------------------------------

namespace videoedit {

// With no open file, or with a count below 1, the default range 1 to 100 stays, so the slider has
// a valid range even when there is nothing to seek in.
FrameRangeDisplay DescribeFrameRange(bool anyOpen, int maxCount, int shownFrame)
{
    FrameRangeDisplay d;
    if (!anyOpen)
        return d;
    if (maxCount < 1) {
        d.countText = "N/A";
        return d;
    }
    d.maximum = maxCount;
    d.countText = std::to_string(maxCount);
    // The clamp needs maxCount of at least 1, which the test above ensures. With 300 frames, shown
    // frame 299 gives position 300, and a shown frame of -1 gives 1.
    d.position = std::clamp(shownFrame + 1, 1, maxCount);
    return d;
}

// Three rows of height bh share the height with four equal gaps t. For 250 x 200 and buttons of 32
// x 32, t = (200 - 96) / 4 = 26, so the rows start at y = 26, 84 and 142. When the height is under
// three rows the gap stays at 0.
VideoEditLayout ComputeVideoEditLayout(int w, int h, int bw, int bh)
{
    VideoEditLayout l;
    const int t = std::max(0, (h - 3 * bh) / 4);
    l.slider = QRect(0, t, w, bh);
    const int rowY = bh + 2 * t;
    int x = std::max(0, (w - 4 * bw - 3) / 2);
    // The order of this list is the order on screen from left to right, with 1 pixel between
    // buttons. For a width of 250, x starts at (250 - 128 - 3) / 2 = 59 and the buttons stand at
    // 59, 92, 125 and 158.
    for (QRect* r : {&l.back, &l.forward, &l.play, &l.repeat}) {
        *r = QRect(x, rowY, bw, bh);
        x += bw + 1;
    }
    const int ew = (5 * bw + 3) / 2;
    const int editY = 2 * bh + 3 * t;
    const int ex = (w - 2 * ew) / 2;
    l.currentFrame = QRect(ex, editY, ew, bh);
    l.frameCount = QRect(ex + ew, editY, ew, bh);
    return l;
}

} // namespace videoedit

// ---- the view ------------------------------------------------------------------------------------

namespace {

// Not an owning pointer. CVideoEditPane::AttachView sets it, not the view's constructor.
CVideoEditView* g_pVideoEditView = nullptr;

constexpr int kButtonSize = 32;
constexpr int kIconSize = 24;

bool FilesConfig() { return TheVideoConfig().IsFiles(); }

// The processor of source i, or null unless the source is switched on in the configuration and has
// its file open. The index goes straight into fileOn, so it must lie from 0 to kMaxVideoSources -
// 1.
QVX_SourceProcessor* OpenFileSource(int i)
{
    if (!TheVideoConfig().fileOn[static_cast<std::size_t>(i)])
        return nullptr;
    QVX_SourceProcessor* p = GetSourceProcessor(i);
    return p && p->IsVideoFileOpen() ? p : nullptr;
}

bool AnyOpenFileSource()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (OpenFileSource(i))
            return true;
    return false;
}

// Some open file source's file is not one of the system's own recordings.
bool AnyOpenFileUnready()
{
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = OpenFileSource(i); p && !p->IsOwnRecordingOpen())
            return true;
    return false;
}

// Files may differ in length; the longest one sets the slider's range. The result is 0 when no
// file is open or no count is known.
int MaxOpenFrameCount()
{
    int count = 0;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = OpenFileSource(i))
            count = std::max(count, p->GetFileFrameCount());
    return count;
}

void Warn(const std::string& text)
{
    if (CVantorApp* app = GetVantorApp())
        app->Prompts().ShowWarning(app->GetMessageTitle(), text);
}

// The states in which GoToFrame leaves reading the frame to the timer and OnSliderReleased starts
// that timer again.
bool IsPlayingState(int state) { return state == 0 || state == 3; }

QToolButton* MakeButton(QWidget* parent, int id, QStyle::StandardPixmap icon, const char* tip, bool checkable = false)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString("videoedit-%1").arg(id));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(kIconSize, kIconSize));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setCheckable(checkable);
    b->setToolTip(tip);
    b->resize(kButtonSize, kButtonSize);
    return b;
}

// Boxes start read-only; the constructor opens the current-frame box for typing afterwards.
QLineEdit* MakeEdit(QWidget* parent, int id, double points)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString("videoedit-%1").arg(id));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignCenter);
    QFont f("Arial");
    f.setPointSizeF(points);
    e->setFont(f);
    return e;
}

// The text stays whole in its box: a text wider than the box is drawn smaller (down to a
// floor), and the box's tooltip always carries it.
void FitEditText(QLineEdit* e, double points)
{
    constexpr double kFloorPoints = 7.0;
    const QString text = e->text();
    e->setToolTip(text);
    QFont f = e->font();
    // Measuring starts from the nominal size, not from the font now in use, so a text that has
    // become shorter gets its full size back.
    f.setPointSizeF(points);
    const int room = e->width() - 8;
    const int needed = QFontMetrics(f).horizontalAdvance(text);
    // The size shrinks in proportion to the overrun. At 15 points with room for 73 pixels, a text
    // of 146 pixels gets 7.5 points; one of 219 would get 5 and is held at 7.
    if (room > 0 && needed > room)
        f.setPointSizeF(std::max(kFloorPoints, points * room / needed));
    if (f != e->font())
        e->setFont(f);
}

constexpr double kCurrentFramePoints = 15.0;
constexpr double kFrameCountPoints = 13.5;

} // namespace

// An attached view whose window has gone counts as no view, so callers need no window test of
// their own.
CVideoEditView* GetVideoEditView() { return g_pVideoEditView && g_pVideoEditView->GetSafeHwnd() ? g_pVideoEditView : nullptr; }

bool IsVideoEditViewOpen() { return GetVideoEditView() != nullptr; }

CVideoEditView::CVideoEditView(QWidget* parent)
{
    // The form: resizes lay the controls out again.
    auto* form = NewFormWindow(parent, [this](QWidget& w) { OnSize(w.width(), w.height()); });
    m_static = new QLabel(form);
    m_static->setObjectName(QString("videoedit-%1").arg(videoedit::kStaticText));
    m_back = MakeButton(form, videoedit::kBackButton, QStyle::SP_MediaSkipBackward, "One frame backward");
    m_play = MakeButton(form, videoedit::kPlayButton, QStyle::SP_MediaPlay, "Play");
    m_forward = MakeButton(form, videoedit::kForwardButton, QStyle::SP_MediaSkipForward, "One frame forward");
    m_repeat = MakeButton(form, videoedit::kRepeatButton, QStyle::SP_BrowserReload, "Turn repeat on", true);
    m_slider = new QSlider(Qt::Horizontal, form);
    m_slider->setObjectName(QString("videoedit-%1").arg(videoedit::kPositionSlider));
    // Range and value are set before the slider's signals are connected, so building the form
    // starts no seek.
    m_slider->setRange(1, 100);
    m_slider->setValue(1);
    m_current = MakeEdit(form, videoedit::kCurrentFrameEdit, kCurrentFramePoints);
    m_count = MakeEdit(form, videoedit::kFrameCountEdit, kFrameCountPoints);
    m_current->setReadOnly(false);
    // The form is the context object of these connections: Qt drops them when the form is
    // destroyed, so no handler runs for a form that has gone.
    QObject::connect(m_current, &QLineEdit::returnPressed, form, [this] { OnFrameTyped(); });

    QObject::connect(m_back, &QToolButton::clicked, form, [this] { OnBackButton(); });
    QObject::connect(m_forward, &QToolButton::clicked, form, [this] { OnForwardButton(); });
    QObject::connect(m_play, &QToolButton::clicked, form, [this] { OnPlayButton(); });
    // A click inverts the repeat button's check state; the flag and tooltip follow it.
    QObject::connect(m_repeat, &QToolButton::clicked, form, [this](bool on) { ApplyRepeat(on); });
    // valueChanged also fires when the program moves the slider. Without the flag, showing the
    // current frame would seek to that frame again.
    QObject::connect(m_slider, &QSlider::valueChanged, form, [this](int v) {
        if (!m_settingSlider)
            OnSliderMoved(v);
    });
    QObject::connect(m_slider, &QSlider::sliderReleased, form, [this] { OnSliderReleased(); });
    CreateWnd(form);
}

CVideoEditView::~CVideoEditView()
{
    // The pointer may already name a newer view, so it is cleared only while it still names this
    // one.
    if (g_pVideoEditView == this)
        g_pVideoEditView = nullptr;
}

void CVideoEditView::OnDestroy()
{
    if (g_pVideoEditView == this)
        g_pVideoEditView = nullptr;
}

QToolButton* CVideoEditView::GetButton(int id) const
{
    switch (id) {
    case videoedit::kBackButton:
        return m_back;
    case videoedit::kPlayButton:
        return m_play;
    case videoedit::kForwardButton:
        return m_forward;
    case videoedit::kRepeatButton:
        return m_repeat;
    default:
        return nullptr;
    }
}

std::string CVideoEditView::GetToolTip(int id) const
{
    QToolButton* b = GetButton(id);
    return b ? b->toolTip().toStdString() : std::string();
}

bool CVideoEditView::IsRepeatOn() const { return m_repeat->isChecked(); }

// Hiding the label happens once, while the enabling and the contents are worked out again on each
// call.
void CVideoEditView::OnInitialUpdate()
{
    if (!m_initialised) {
        m_initialised = true;
        m_static->hide();
    }
    UpdateEnabling();
    m_backWidth = m_back->width();
    UpdateControls();
}

// Outside the Files configuration nothing can be operated. An open file that is not one of the
// system's own recordings leaves at most the play button, and that only until all open files are
// at their end.
void CVideoEditView::UpdateEnabling()
{
    if (!FilesConfig()) {
        for (QWidget* w : {static_cast<QWidget*>(m_back), static_cast<QWidget*>(m_play), static_cast<QWidget*>(m_forward),
                           static_cast<QWidget*>(m_repeat), static_cast<QWidget*>(m_slider), static_cast<QWidget*>(m_current),
                           static_cast<QWidget*>(m_count)})
            w->setEnabled(false);
        return;
    }
    if (AnyOpenFileUnready())
        EnableForFileEnd(!PaneHost().AreAllOpenFilesAtEnd());
    else
        EnableControls(true);
}

void CVideoEditView::UpdateControls()
{
    IPaneHost& host = PaneHost();
    const int shown = host.GetCurrentFileFrame();
    m_current->setText(QString::number(shown + 1));
    const videoedit::FrameRangeDisplay d = videoedit::DescribeFrameRange(AnyOpenFileSource(), MaxOpenFrameCount(), shown);
    // The flag has to cover setRange as well: narrowing the range can push the old value inside
    // the new limits, which fires valueChanged too.
    m_settingSlider = true;
    m_slider->setRange(d.minimum, d.maximum);
    m_slider->setValue(d.position);
    m_settingSlider = false;
    m_count->setText(QString::fromStdString(d.countText));
    // Fitting measures the text in the box, so it comes after both texts are set.
    FitEditText(m_current, kCurrentFramePoints);
    FitEditText(m_count, kFrameCountPoints);
    UpdateEnabling();
    if (FilesConfig())
        UpdatePlayButton();
}

// Moves the number and the slider and nothing else; the range, the count, the font size and the
// enabling wait for UpdateControls. QSlider keeps a value beyond its range at the nearest limit.
void CVideoEditView::SetPosition(int frame)
{
    if (!GetSafeHwnd())
        return;
    m_current->setText(QString::number(frame + 1));
    m_settingSlider = true;
    m_slider->setValue(frame + 1);
    m_settingSlider = false;
}

void CVideoEditView::GoToFrame(int sliderPosition)
{
    IPaneHost& host = PaneHost();
    if (IsPlayingState(host.GetFilePlaybackState())) {
        // Playing: the next tick reads and shows the frame sought.
        host.StopFilePlaybackTimer();
        // Positions count from 1 and frames from 0, so position 1 seeks frame 0. The timer stopped
        // above is started again by OnSliderReleased.
        host.SeekFilesTo(sliderPosition - 1);
        return;
    }
    // Paused or stopped no tick comes: the frame sought is read and shown now in every view, and
    // playing goes on after it.
    host.SeekAndProcessFilesTo(sliderPosition - 1);
}

void CVideoEditView::EnableControls(bool e)
{
    m_back->setEnabled(e);
    m_play->setEnabled(e);
    m_forward->setEnabled(e);
    m_slider->setEnabled(e);
    m_repeat->setEnabled(e && !AnyOpenFileUnready());
}

void CVideoEditView::EnableForFileEnd(bool e)
{
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    m_repeat->setEnabled(false);
    m_slider->setEnabled(false);
    m_play->setEnabled(e);
}

void CVideoEditView::ShowPlayIcon()
{
    if (FilesConfig())
        SetPlayFace(PlayFace::Play);
}

// State 0 alone gives the pause or stop face; any other state offers Play.
void CVideoEditView::UpdatePlayButton()
{
    if (PaneHost().GetFilePlaybackState() != 0)
        SetPlayFace(PlayFace::Play);
    else
        SetPlayFace(IsOverlayEdition() ? PlayFace::Stop : PlayFace::Pause);
}

void CVideoEditView::SetPlayFace(PlayFace face)
{
    m_face = face;
    QStyle* style = m_play->style();
    switch (face) {
    case PlayFace::Play:
        m_play->setIcon(style->standardIcon(QStyle::SP_MediaPlay));
        m_play->setToolTip("Play");
        break;
    case PlayFace::Pause:
        m_play->setIcon(style->standardIcon(QStyle::SP_MediaPause));
        m_play->setToolTip("Pause");
        break;
    case PlayFace::Stop:
        m_play->setIcon(style->standardIcon(QStyle::SP_MediaStop));
        m_play->setToolTip("Stop");
        break;
    }
}

// The refusal is shown when a source has no open file; outside the Files configuration the call
// does nothing and says nothing.
void CVideoEditView::StepFrame(int delta, const char* refusal)
{
    if (!FilesConfig())
        return;
    IPaneHost& host = PaneHost();
    if (!host.AreAllFileSourcesOpen()) {
        Warn(refusal);
        return;
    }
    host.StopFilePlaybackTimer();
    const int shown = host.GetCurrentFileFrame();
    // The slider's maximum counts from 1, so the last frame is maximum - 1. With 300 frames a step
    // forward from 298 shows 299, and from 299 there is none; a step back needs a frame above 0.
    const bool may = delta < 0 ? shown > 0 : shown < m_slider->maximum() - 1;
    if (may)
        ShowPausedAt(shown + delta);
    // Also reached when the step was not possible at either end, so the stop above always has its
    // restart.
    host.RestartFilePlaybackTimer();
}

// The pause command runs before the seek, and UpdateControls comes last because it reads the frame
// to show back from the host. The callers stop the timer before this and restart it after.
void CVideoEditView::ShowPausedAt(int frame)
{
    IPaneHost& host = PaneHost();
    host.RunFilePauseCommand();
    host.SeekAndProcessFilesTo(frame);
    SetPlayFace(PlayFace::Play);
    UpdateControls();
}

void CVideoEditView::OnFrameTyped()
{
    if (!FilesConfig())
        return;
    IPaneHost& host = PaneHost();
    // The text is copied first: restore() overwrites the box, and the message below still has to
    // quote what was typed.
    const QString text = m_current->text().trimmed();
    bool number = false;
    const int frame = text.toInt(&number);
    const int last = m_slider->maximum();
    auto restore = [this, &host] { m_current->setText(QString::number(host.GetCurrentFileFrame() + 1)); };
    if (!host.AreAllFileSourcesOpen() || !m_slider->isEnabled()) {
        restore();
        Warn("Cannot go to a frame until video files are loaded for all active sources.");
        return;
    }
    // toInt fails on an empty text, on letters and on a number too large for int, and all of these
    // end here. With a last frame of 300, "300" goes to frame 299, while "0" and "301" are
    // refused.
    if (!number || frame < 1 || frame > last) {
        restore();
        Warn("\"" + text.toStdString() + "\" is no frame of the open files: type a frame number from 1 to " +
             std::to_string(last) + ".");
        return;
    }
    host.StopFilePlaybackTimer();
    ShowPausedAt(frame - 1);
    host.RestartFilePlaybackTimer();
}

void CVideoEditView::OnBackButton()
{
    StepFrame(-1, "Cannot step backward until video files are loaded for all active sources.");
}

void CVideoEditView::OnForwardButton()
{
    StepFrame(+1, "Cannot step forward until video files are loaded for all active sources.");
}

// Goes through the button's own click, so the check state, the host's flag and the tooltip change
// together. Qt ignores the click while the button is disabled.
void CVideoEditView::OnRepeatButton() { m_repeat->click(); }

// The button has already toggled when this runs. Setting the check state back emits no clicked
// signal, so this handler is not entered again.
void CVideoEditView::ApplyRepeat(bool on)
{
    if (!FilesConfig()) {
        // Outside the Files configuration the button keeps its state.
        m_repeat->setChecked(!on);
        return;
    }
    PaneHost().SetFileRepeat(on);
    m_repeat->setToolTip(on ? "Turn repeat off" : "Turn repeat on");
}

// The face is not changed here; it follows the playback state when UpdatePlayButton next runs.
void CVideoEditView::OnPlayButton()
{
    // The main frame's playback command (the button's command id 1088).
    PaneHost().RunFilePlayCommand();
}

void CVideoEditView::OnSliderMoved(int position) { GoToFrame(position); }

// Ends the drag that GoToFrame began by stopping the timer. When paused or stopped there is no
// timer to bring back, as the frame was shown during the move.
void CVideoEditView::OnSliderReleased()
{
    IPaneHost& host = PaneHost();
    if (IsPlayingState(host.GetFilePlaybackState()))
        host.RestartFilePlaybackTimer();
}

LRESULT CVideoEditView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITIALUPDATE) {
        OnInitialUpdate();
        return 0;
    }
    return ui::CWnd::OnMessage(msg, wParam, lParam);
}

// The buttons keep their fixed size and only move. The texts are fitted after the boxes have their
// new width, since the room is taken from that width.
void CVideoEditView::OnSize(int w, int h)
{
    const videoedit::VideoEditLayout l = videoedit::ComputeVideoEditLayout(w, h, kButtonSize, kButtonSize);
    m_slider->setGeometry(l.slider);
    m_back->setGeometry(l.back);
    m_forward->setGeometry(l.forward);
    m_play->setGeometry(l.play);
    m_repeat->setGeometry(l.repeat);
    m_current->setGeometry(l.currentFrame);
    m_count->setGeometry(l.frameCount);
    FitEditText(m_current, kCurrentFramePoints);
    FitEditText(m_count, kFrameCountPoints);
}

// ---- the pane --------------------------------------------------------------------------------------

CVideoEditPane::CVideoEditPane() : CNorvPane(kVideoEditPaneId)
{
    // The pane makes its view through this factory; the view becomes reachable only in AttachView.
    SetViewClass([](QWidget* parent) { return std::make_unique<CVideoEditView>(parent); });
}

CVideoEditPane::~CVideoEditPane() = default;

void CVideoEditPane::AttachView(ui::CWnd* view)
{
    CNorvPane::AttachView(view);
    // A null view or one of another class leaves the registered pointer as it was.
    if (auto* v = dynamic_cast<CVideoEditView*>(view))
        g_pVideoEditView = v;
}
