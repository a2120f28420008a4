/*
 * Paints recorded animal-track files into an off-screen bottom-up image and stretches that image
 * over a pane, either as a grid with one cell per group or as one picture for the current session.
 * A paint event reaches the view through its widget; the view allocates its image when needed,
 * renders into it, and then shows either the image or a line of text. Both views borrow the source
 * processors for zone outlines, colours, frame size and rate, so session scenes are loaded only
 * after the host has kept the live ones. The group view renders at every paint, the single view
 * only when the session number changes.
 */
#include "vantor3/panes/trackviews/trackviews.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QWidget>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <cmath>

#include "platform/win/kernel.h"
#include "vantor3/core/corelog.h"
#include "vantor3/core/coreutils.h"
#include "vantor3/core/paths.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/expervisualiz.h"
#include "vantor3/processing/sessionload.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace {

ITrackViewHost* g_host = nullptr;
// These two pointers do not own their views. A view registers itself on construction and again
// when its pane attaches it. Its destructor clears the pointer only if it still names that view,
// so destroying an old view does not unregister a newer one.
CGroupTrackView* g_groupView = nullptr;
CSingleTrackView* g_singleView = nullptr;

using ListLock = QVX_ExperimentListLock;

std::uint32_t Rgb(const QVX_Rgb& c)
{
    // Packs to 0x00RRGGBB: red 255, green 128, blue 0 gives 0xFF8000.
    return (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
}

// The stretched copy of a bottom-up image over the whole rectangle (the aspect is not kept).
void StretchImage(QPainter& painter, const QVX_TrackImage& image, const QRect& target)
{
    // The QImage wraps the image's own memory without copying, with a stride of four bytes per
    // pixel, so the image must stay allocated until the draw is done. Row 0 of the buffer is the
    // bottom row, which is why the copy is mirrored vertically before it is drawn.
    const QImage view(image.Data(), image.Width(), image.Height(), image.Width() * 4, QImage::Format_RGB32);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, view.mirrored(false, true));
}

// Background and one centred grey line of text.
void ShowText(QPainter& painter, const QRect& rect, const QColor& background, const std::string& text)
{
    painter.fillRect(rect, background);
    painter.setPen(QColor(192, 192, 192));
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(text));
}

// With IsFiles() true and IsCameras() false, this is the exact opposite of UsesSessionScenes, so
// one of the two holds. With neither files nor cameras, both are false.
bool PlaysSessionsAsRecorded(const QVX_ExperimentList& list)
{
    return TheVideoConfig().IsFiles() && list.IsViewingAsRecorded();
}

bool UsesSessionScenes(const QVX_ExperimentList& list)
{
    return TheVideoConfig().IsCameras() || (TheVideoConfig().IsFiles() && !list.IsViewingAsRecorded());
}

// The session's own scene loaded into the processor of its camera (its scene flags as the
// loader sets them); nothing for an experiment without per-session scenes.
void LoadSceneForDrawing(QVX_ExperimentList& list, QVX_Trial& session)
{
    const std::string folder = SessionSceneFolder(list);
    if (folder.empty() || session.m_cameraIndex >= GetActiveSourceCount())
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(session.m_cameraIndex);
    if (!p)
        return;
    // The lock is taken before the target is built and, as locals are destroyed in reverse order,
    // released after the target is gone. The processor therefore stays locked for the whole scene
    // load.
    QVX_ProcessorLock hold(*p);
    QVX_ProcessorSessionTarget target(*p);
    LoadSessionScene(StoredFilePath(folder, session.m_sceneFile), session, target);
}

// A widget that hands its paint, size and context-menu events to its view.
template <class View> class TrackWidget : public QWidget {
public:
    TrackWidget(View& view, QWidget* parent) : QWidget(parent), m_view(view)
    {
        // Qt does not clear the background for an opaque widget, so each path through a view's
        // Paint has to cover the whole client area, or old pixels stay visible.
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_view.Paint(painter, width(), height());
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        // The single view has no OnSize and no context menu. The constexpr test drops these calls
        // from its instantiation, which would not compile otherwise.
        if constexpr (std::is_same_v<View, CGroupTrackView>)
            m_view.OnSize(e->size().width(), e->size().height());
        update();
    }
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        if constexpr (std::is_same_v<View, CGroupTrackView>) {
            QMenu* menu = m_view.CreateContextMenu(this);
            // exec blocks until the menu closes, so a chosen command has already run through the
            // action's triggered signal when the menu is deleted.
            menu->exec(e->globalPos());
            delete menu;
        }
    }

private:
    // A plain reference, so the view has to outlive any event delivered to this widget.
    View& m_view;
};

} // namespace

void SetTrackViewHost(ITrackViewHost* host) { g_host = host; }
ITrackViewHost& TrackViewHost()
{
    if (!g_host) {
        core::LogLine(__FILE__, __LINE__, "No track view host installed");
        std::fputs("No track view host installed\n", stderr);
        std::abort();
    }
    return *g_host;
}

// Unrecorded slots are skipped, so the result is indexed by position among the recorded slots and
// not by slot number. With only slots 0 and 2 set, entry 1 holds the colour of slot 2. One lock
// spans the whole loop, so the colours belong to the same state of the processor.
std::vector<std::uint32_t> TrackColours(QVX_SourceProcessor& p, const QVX_TrackHeader& h)
{
    std::vector<std::uint32_t> colours;
    QVX_ProcessorLock hold(p);
    for (int s = 0; s < QVX_TrackHeader::kSlots; ++s) {
        if (!h.slots[static_cast<std::size_t>(s)])
            continue;
        switch (h.kind) {
        case QVX_TrackHeader::kKindLeds: colours.push_back(Rgb(p.GetLedTrackColor(s))); break;
        case QVX_TrackHeader::kKindMarkers: colours.push_back(Rgb(p.GetMarkerTrackColor(s))); break;
        case QVX_TrackHeader::kKindBody: colours.push_back(Rgb(p.GetBodyTrackColor())); break;
        default: return {};
        }
    }
    // A whole-body file is read as holding one object.
    if (h.kind == QVX_TrackHeader::kKindBody && colours.empty())
        colours.push_back(Rgb(p.GetBodyTrackColor()));
    return colours;
}

// ---- group track view ---------------------------------------------------------------------------

void GroupGrid(int groups, int& rows, int& columns)
{
    const int r = groups > 0 ? static_cast<int>(std::floor(std::sqrt(static_cast<double>(groups)))) : 0;
    if (groups == r * r) {
        rows = columns = r;
        return;
    }
    columns = r + 1;
    rows = groups > r * (r + 1) ? r + 1 : r;
}

// Keeps the image's aspect and fills the tighter side of the client. A 640 x 480 image in a 400 x
// 400 client needs a height of 300, which fits, so the result is 400 x 300. In a 400 x 200 client
// it does not fit, and the result is 266 x 200, the fraction being cut off. An image without area
// gives 0 x 0.
QSize FitPicture(int cx, int cy, int w, int h)
{
    if (w <= 0 || h <= 0)
        return QSize(0, 0);
    if (w == h) {
        const int side = std::min(cx, cy);
        return QSize(side, side);
    }
    const double hw = static_cast<double>(h) / w, wh = static_cast<double>(w) / h;
    if (cy > hw * cx)
        return QSize(cx, static_cast<int>(hw * cx));
    return QSize(static_cast<int>(wh * cy), cy);
}

CGroupTrackView::CGroupTrackView(QWidget* parent)
{
    CreateWnd(new TrackWidget<CGroupTrackView>(*this, parent));
    g_groupView = this;
}

CGroupTrackView::~CGroupTrackView()
{
    if (g_groupView == this)
        g_groupView = nullptr;
}

CGroupTrackView* GetGroupTrackView() { return g_groupView; }
bool IsGroupTrackPaneOpen() { return g_groupView && g_groupView->GetSafeHwnd(); }

// Five groups with cells of 640 x 480 make a grid of 2 rows and 3 columns, hence an image of 1920
// x 960. Only the geometry changes here: the prepared flag is cleared but an existing image is
// kept, so a caller that has already painted must also call FreeImage. The picture is fitted again
// because its aspect follows the new image size.
void CGroupTrackView::LayoutGroup(int cellBufferSize, int cellWidth, int cellHeight)
{
    m_cellBuffer = cellBufferSize;
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    QVX_ExperimentList& list = MainExperimentList();
    GroupGrid(static_cast<int>(list.m_groups.size()), m_rows, m_columns);
    m_imageWidth = m_columns * cellWidth;
    m_imageHeight = m_rows * cellHeight;
    m_imageBuffer = m_rows * m_columns * cellBufferSize;
    m_imagePrepared = false;
    if (QWidget* w = GetWidget())
        OnSize(w->width(), w->height());
}

void CGroupTrackView::UpdateLayout(int cellBufferSize, int cellWidth, int cellHeight)
{
    if (MainExperimentList().m_groups.empty())
        LayoutGroup(0, 0, 0);
    else
        LayoutGroup(cellBufferSize, cellWidth, cellHeight);
    // Paint allocates only when no image exists. Without this call an image of the old size would
    // remain, with its prepared flag cleared, and the view would keep showing "No data."
    FreeImage();
}

void CGroupTrackView::FreeImage()
{
    m_image.Free();
    m_imagePrepared = false;
}

// Runs its body once per view. If source 0 has no processor the geometry stays at zero, and since
// the flag is already set, a later call does not try again; UpdateLayout then has to supply the
// cell size.
void CGroupTrackView::OnInitialUpdate()
{
    if (m_firstLayout)
        return;
    m_firstLayout = true;
    if (QVX_SourceProcessor* p = GetSourceProcessor(0)) {
        // The lambda returns the frame by value, so the processor's lock is released before the
        // layout reads the experiment list.
        const QVX_Frame f = [&] {
            QVX_ProcessorLock hold(*p);
            return p->GetFrame();
        }();
        LayoutGroup(f.imageBytes4, f.width, f.height);
    }
    m_textFont = 2;
}

void CGroupTrackView::OnSize(int cx, int cy) { m_picture = FitPicture(cx, cy, m_imageWidth, m_imageHeight); }

void CGroupTrackView::InvalidateView()
{
    if (QWidget* w = GetWidget())
        w->update();
}

// Groups run left to right and top to bottom on screen, but the image is bottom-up, so the first
// row gets the highest y0. With 2 rows, 3 columns and 640 x 480 cells, group 0 starts at (0, 480)
// and group 4 at (640, 0). Before any layout there are no columns, and the early return avoids a
// division by zero.
QVX_TrackCell CGroupTrackView::CellOf(int i) const
{
    QVX_TrackCell c;
    if (m_columns <= 0)
        return c;
    c.x0 = (i % m_columns) * m_cellWidth;
    c.y0 = (m_rows - 1 - i / m_columns) * m_cellHeight;
    c.cw = m_cellWidth;
    c.ch = m_cellHeight;
    return c;
}

std::uint32_t CGroupTrackView::Background() const
{
    return TheExperVisualiz().IsWhiteBackground() ? QVX_TrackImage::kWhite : QVX_TrackImage::kBlack;
}
std::uint32_t CGroupTrackView::Foreground() const
{
    return TheExperVisualiz().IsWhiteBackground() ? QVX_TrackImage::kBlack : QVX_TrackImage::kWhite;
}

// A grid without cells, or a failed allocation, leaves the prepared flag as it is, normally false,
// and Paint turns that into the "No data." text.
void CGroupTrackView::AllocateImage()
{
    if (m_imageBuffer <= 0 || m_imageWidth <= 0 || m_imageHeight <= 0)
        return;
    if (!m_image.Allocate(m_imageWidth, m_imageHeight))
        return;
    m_image.FillBytes(TheExperVisualiz().IsWhiteBackground() ? 0xFF : 0);
    m_imagePrepared = true;
}

void CGroupTrackView::Paint(QPainter& painter, int width, int height)
{
    const QColor background = TheExperVisualiz().IsWhiteBackground() ? Qt::white : Qt::black;
    painter.fillRect(QRect(0, 0, width, height), background);
    // A picture of 0 x 0 means no usable layout yet, so the text is centred in the whole client
    // instead. Only the text uses this rectangle; the track image is stretched over the full
    // client.
    const QRect picture(QPoint(0, 0), m_picture.isEmpty() ? QSize(width, height) : m_picture);
    QVX_ExperimentList& list = MainExperimentList();
    // Held until Paint returns, because rendering walks the groups and sessions of the list.
    // Processor locks are taken inside it, never the other way round.
    ListLock lock(list);
    if (!m_image.Exists())
        AllocateImage();
    // The session-update job owns the sessions; the main frame repaints when it ends.
    if (list.IsSessionUpdateJobRunning()) {
        m_shownText.clear();
        return;
    }
    if (!m_imagePrepared) {
        m_shownText = "No data.";
        ShowText(painter, picture, background, m_shownText);
        return;
    }
    RenderGroups(list);
    if (m_trackData) {
        m_shownText.clear();
        StretchImage(painter, m_image, QRect(0, 0, width, height));
    } else {
        m_shownText = "No track data available.";
        ShowText(painter, picture, background, m_shownText);
    }
}

void CGroupTrackView::DrawGroupNames(QVX_ExperimentList& list)
{
    // The matrix is a header over the image's own pixels, so the flips and the text change m_image
    // directly. The second flip at the end has to match the first, or the tracks drawn afterwards
    // would land in the wrong rows.
    cv::Mat mat(m_image.Height(), m_image.Width(), CV_8UC4, m_image.Data());
    cv::flip(mat, mat, 0);  // top-down for the text
    const bool white = TheExperVisualiz().IsWhiteBackground();
    const cv::Scalar colour = white ? cv::Scalar(0, 0, 0, 0) : cv::Scalar(255, 255, 255, 0);
    for (std::size_t i = 0; i < list.m_groups.size(); ++i) {
        const QVX_Group* g = list.m_groups[i].get();
        if (!g)
            continue;
        int baseline = 0;
        const cv::Size t = cv::getTextSize(g->m_name, m_textFont, 1.0, 1, &baseline);
        const int cx = static_cast<int>(i % static_cast<std::size_t>(m_columns)) * m_cellWidth;
        // Counts rows from the top, unlike CellOf, because the image is upside down relative to
        // its stored order while the text is drawn.
        const int cy = static_cast<int>(i / static_cast<std::size_t>(m_columns)) * m_cellHeight;
        cv::Point origin(0, 0);
        const int position = TheExperVisualiz().groupNamePosition;
        // putText takes the lower left end of the text's baseline as its origin, so the text
        // height is added to keep the name below the cell's top edge, with 10 pixels to spare.
        if (position == 0)
            origin = cv::Point(cx + 2, cy + t.height + 10);
        else if (position == 1)
            origin = cv::Point(cx + 2, cy + m_cellHeight - t.height);
        cv::putText(mat, g->m_name, origin, m_textFont, 1.0, colour, 1, cv::LINE_8);
    }
    cv::flip(mat, mat, 0);
}

// Names are drawn before the groups, so tracks and zone outlines lie on top of them. The host must
// keep the live scenes before the first DrawGroup call, since that call can load a session's scene
// over them.
void CGroupTrackView::RenderGroups(QVX_ExperimentList& list)
{
    m_trackData = false;
    if (!m_image.Exists() || !list.GetCurrentExperiment())
        return;
    m_image.FillBytes(TheExperVisualiz().IsWhiteBackground() ? 0xFF : 0);
    DrawGroupNames(list);
    const bool sessionScenes = UsesSessionScenes(list);
    if (sessionScenes)
        TrackViewHost().ReloadSceneIntoProcessors();
    for (int i = 0; i < static_cast<int>(list.m_groups.size()); ++i)
        DrawGroup(list, i);
    if (TheVideoConfig().IsFiles() && list.IsAnalyzing()) {
        // The sources that play a session get the current session's scene back.
        QVX_Experiment* e = list.GetCurrentExperiment();
        const int n = list.GetCurrentSessionIndex();
        if (e && n >= 0 && n < static_cast<int>(e->m_sessions.size()) && e->m_sessions[static_cast<std::size_t>(n)]) {
            QVX_Trial& s = *e->m_sessions[static_cast<std::size_t>(n)];
            // Cleared first, so that marks from an earlier load do not survive; the loader sets
            // them again as it finds the scene.
            s.m_sceneMissing = s.m_sceneMismatch = 0;
            if (QVX_SourceProcessor* p = GetSourceProcessor(s.m_cameraIndex); p && p->IsVideoFileOpen())
                LoadSceneForDrawing(list, s);
        }
    } else if (sessionScenes) {
        TrackViewHost().RestoreProcessorScenes();
    }
    // Every source draws its tracking again, without tracking windows while the group shows.
    // The source's frame thread reads the flag while it draws a frame under the processor's
    // lock, so the flag is set and cleared under that lock too: frames drawn meanwhile keep
    // their tracking windows.
    for (int v = 0; v < kMaxVideoSources; ++v)
        if (QVX_Source* source = GetSource(v)) {
            QVX_SourceProcessor* p = source->GetProcessor();
            if (p == nullptr)
                continue;
            QVX_ProcessorLock hold(*p);
            // Sources numbered beyond the last view share the last entry, which keeps the index
            // inside the array.
            QVX_VisualizStruct& vis = g_VisualizStruct[std::min(v, kVisualizViewCount - 1)];
            vis.trackingWindowsSuppressed = 1;
            source->RedrawTracking();
            vis.trackingWindowsSuppressed = 0;
        }
}

void CGroupTrackView::DrawGroup(QVX_ExperimentList& list, int i)
{
    QVX_Experiment* e = list.GetCurrentExperiment();
    const QVX_Group* g = list.m_groups[static_cast<std::size_t>(i)].get();
    if (!e || !g)
        return;
    const std::string base = list.GetCurrentExperimentFolder();
    const QVX_TrackCell cell = CellOf(i);
    const bool asRecorded = PlaysSessionsAsRecorded(list);
    const int sources = GetActiveSourceCount();
    for (std::size_t k = 0; k < g->m_sessions.size(); ++k) {
        // Groups hold session numbers, not sessions. A number out of range or an empty entry is
        // skipped, and if that is the group's first entry, its cell gets no border and no
        // outlines.
        const int n = g->m_sessions[k];
        if (n < 0 || n >= static_cast<int>(e->m_sessions.size()) || !e->m_sessions[static_cast<std::size_t>(n)])
            continue;
        QVX_Trial& session = *e->m_sessions[static_cast<std::size_t>(n)];
        const int source = session.m_cameraIndex;
        QVX_SourceProcessor* outlines = nullptr;
        // Border and outlines are drawn once per cell, for the first session only. When session
        // scenes are in use, that session's scene is loaded first, so that the arena read below is
        // its own.
        if (k == 0) {
            if (asRecorded) {
                if (i == list.GetCurrentSessionIndex())
                    outlines = GetSourceProcessor(0);
            } else {
                session.m_sceneMissing = session.m_sceneMismatch = 0;
                LoadSceneForDrawing(list, session);
                outlines = source < sources ? GetSourceProcessor(source) : nullptr;
            }
            m_image.DrawCellBorder(cell, Foreground());
            if (outlines) {
                QVX_ProcessorLock hold(*outlines);
                m_image.DrawZoneOutlines(outlines->GetArena(), outlines->GetFrameWidth(), outlines->GetFrameHeight(),
                                         cell, &cell);
            }
        }
        const std::string trackFile = StoredFilePath(base, session.m_trackFile);
        m_trackData = false;
        if (!FileExists(trackFile))
            continue;
        m_trackData = true;
        if (asRecorded && i != list.GetCurrentSessionIndex())
            continue;
        QVX_SourceProcessor* p = source < sources ? GetSourceProcessor(source) : nullptr;
        QVX_TrackFileSpan span;
        // A missing processor or unreadable header skips this session only; the group's other
        // sessions are still drawn.
        if (!p || !ReadTrackFileHeader(trackFile, span.header))
            continue;
        double rate = 30.0;
        int width = 0, height = 0;
        {
            QVX_ProcessorLock hold(*p);
            rate = p->GetCameraFrameRate() > 0 ? p->GetCameraFrameRate() : 30.0;
            width = p->GetFrameWidth();
            height = p->GetFrameHeight();
        }
        list.GetIntervalFrames(&span.first, &span.last, static_cast<std::uint32_t>(span.header.records), rate);
        DrawTrackFile(m_image, trackFile, span, TrackColours(*p, span.header),
                      QVX_TrackTransform::ForCell(cell, width, height), &cell);
    }
}

QMenu* CGroupTrackView::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setTitle(QStringLiteral("Context Menu"));
    // Check marks come from the same OnCmdMsg that executes the commands, so the menu and the
    // settings cannot disagree when it opens. The lambda for triggered copies the id, as the
    // parameter is gone by the time an item is chosen, and using the menu as context ends the
    // connection with it.
    auto add = [&](UINT id, const char* text) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setCheckable(true);
        a->setData(static_cast<int>(id));
        ui::CCmdUI state(id);
        OnCmdMsg(id, ui::CmdCode::Update, &state);
        a->setChecked(state.checked.value_or(false));
        QObject::connect(a, &QAction::triggered, menu, [this, id] { OnCmdMsg(id, ui::CmdCode::Execute, nullptr); });
    };
    add(ID_GROUP_NAME_TOP_LEFT, "Group Name at the Top Left Corner");
    add(ID_GROUP_NAME_BOTTOM_LEFT, "Group Name at the Bottom Left Corner");
    menu->addSeparator();
    add(ID_GROUP_BACKGROUND_BLACK, "Black Background");
    add(ID_GROUP_BACKGROUND_WHITE, "White Background");
    return menu;
}

// Each command is a pair of a settings field and the value it stands for. Update checks the item
// whose value the field holds: with background at 1, the white item is checked and the black one
// is not. Execute stores the value, so choosing one item unchecks its partner the next time the
// menu is built. Unknown ids return false and change nothing.
bool CGroupTrackView::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    QVX_ExperVisualiz& v = TheExperVisualiz();
    int* field = nullptr;
    int value = 0;
    switch (id) {
    case ID_GROUP_NAME_TOP_LEFT: field = &v.groupNamePosition; value = 0; break;
    case ID_GROUP_NAME_BOTTOM_LEFT: field = &v.groupNamePosition; value = 1; break;
    case ID_GROUP_BACKGROUND_BLACK: field = &v.background; value = 0; break;
    case ID_GROUP_BACKGROUND_WHITE: field = &v.background; value = 1; break;
    default: return false;
    }
    if (code == ui::CmdCode::Update) {
        if (cmdUI)
            cmdUI->SetCheck(*field == value ? 1 : 0);
        return true;
    }
    if (code == ui::CmdCode::Execute) {
        *field = value;
        // This only schedules a repaint. The next Paint reads the new value and fills and draws
        // the image afresh, so the image need not be freed.
        InvalidateView();
        TrackViewHost().UpdateOverlaySettingsRecord(10091, -1, -1, -1);
    }
    return true;
}

CGroupTrackPane::CGroupTrackPane(int bufferSize, int width, int height)
    : CNorvPane(kGroupTrackPaneId), m_bufferSize(bufferSize), m_width(width), m_height(height)
{
    SetViewClass([](QWidget* parent) { return std::make_unique<CGroupTrackView>(parent); });
}

void CGroupTrackPane::AttachView(ui::CWnd* view)
{
    CNorvPane::AttachView(view);
    // A view of another type fails the cast and is attached without being registered or laid out.
    if (auto* v = dynamic_cast<CGroupTrackView*>(view)) {
        g_groupView = v;
        v->OnInitialUpdate();
    }
}

// ---- single track view --------------------------------------------------------------------------

CSingleTrackView::CSingleTrackView(QWidget* parent)
{
    CreateWnd(new TrackWidget<CSingleTrackView>(*this, parent));
    g_singleView = this;
}

CSingleTrackView::~CSingleTrackView()
{
    if (g_singleView == this)
        g_singleView = nullptr;
}

CSingleTrackView* GetSingleTrackView() { return g_singleView; }
bool IsSingleTrackPaneOpen() { return g_singleView && g_singleView->GetSafeHwnd(); }

// Unchanged geometry keeps the image and what is drawn in it, so repeated calls with the same
// values cost no redraw.
void CSingleTrackView::SetImageGeometry(int bufferSize, int width, int height)
{
    // An image of another size is made again at the next paint.
    if (bufferSize != m_bufferSize || width != m_width || height != m_height)
        FreeImage();
    m_bufferSize = bufferSize;
    m_width = width;
    m_height = height;
}

void CSingleTrackView::FreeImage()
{
    m_image.Free();
    // No session counts as drawn any more, so the next Render draws the current session even if
    // its number has not changed.
    m_drawnSession = -1;
    m_imageReady = false;
}

void CSingleTrackView::InvalidateView()
{
    if (QWidget* w = GetWidget())
        w->update();
}

void CSingleTrackView::Paint(QPainter& painter, int width, int height)
{
    const QRect client(0, 0, width, height);
    const QColor grey(128, 128, 128);
    // Allocation waits for the first paint after a geometry is set. Until all three values are
    // positive the view shows "No data."
    if (!m_image.Exists() && m_bufferSize > 0 && m_width > 0 && m_height > 0)
        m_imageReady = m_image.Allocate(m_width, m_height);
    if (!m_imageReady) {
        m_shownText = "No data.";
        ShowText(painter, client, grey, m_shownText);
        return;
    }
    Render(MainExperimentList());
    if (!m_trackFound) {
        m_shownText = "No track file available.";
        ShowText(painter, client, grey, m_shownText);
    } else if (m_objectCount > 0) {
        m_shownText.clear();
        StretchImage(painter, m_image, client);
    } else {
        m_shownText = "No tracking data available.";
        ShowText(painter, client, grey, m_shownText);
    }
}

// The image is a cache keyed by session number alone. If the session's track file or scene changes
// under the same number, InvalidateView just stretches the old drawing again; FreeImage is needed
// to have it redrawn.
void CSingleTrackView::Render(QVX_ExperimentList& list)
{
    if (!m_image.Exists() || list.GetCurrentSessionIndex() == m_drawnSession)
        return;
    // Recorded before the checks below, so a number without a valid session is not tried again at
    // each paint.
    m_drawnSession = list.GetCurrentSessionIndex();
    m_image.FillBytes(0);
    QVX_Experiment* e = list.GetCurrentExperiment();
    const int n = m_drawnSession;
    if (n < 0 || !e || n >= static_cast<int>(e->m_sessions.size()) || !e->m_sessions[static_cast<std::size_t>(n)])
        return;
    QVX_Trial& session = *e->m_sessions[static_cast<std::size_t>(n)];
    const std::string trackFile = StoredFilePath(list.GetCurrentExperimentFolder(), session.m_trackFile);
    const bool sessionScenes = UsesSessionScenes(list);
    if (sessionScenes) {
        TrackViewHost().ReloadSceneIntoProcessors();
        if (TheVideoConfig().IsFiles()) {
            // The list is locked before the processor, which LoadSceneForDrawing locks inside, in
            // keeping with the lock order used by the group view.
            ListLock lock(list);
            LoadSceneForDrawing(list, session);
        }
    }
    m_trackFound = FileExists(trackFile);
    if (m_trackFound)
        DrawTrackFile(list, trackFile);
    if (sessionScenes) {
        ListLock lock(list);
        TrackViewHost().RestoreProcessorScenes();
    }
    // Comes after the live scenes are back in the processors, so the source redraws its tracking
    // with its own scene and not with the one borrowed for the drawing.
    if (session.m_cameraIndex < GetActiveSourceCount())
        if (QVX_Source* source = GetSource(session.m_cameraIndex))
            source->RedrawTracking();
}

// Relies on Render having checked that an experiment is current and that m_drawnSession names an
// existing session; both are dereferenced here without a test.
void CSingleTrackView::DrawTrackFile(QVX_ExperimentList& list, const std::string& trackFile)
{
    QVX_Experiment* e = list.GetCurrentExperiment();
    const QVX_Trial& session = *e->m_sessions[static_cast<std::size_t>(m_drawnSession)];
    QVX_TrackFileSpan span;
    if (!ReadTrackFileHeader(trackFile, span.header) || session.m_cameraIndex >= GetActiveSourceCount())
        return;
    QVX_SourceProcessor* p = GetSourceProcessor(session.m_cameraIndex);
    // Sessions viewed as recorded take their outlines from processor 0, while colours, rate and
    // frame size still come from the session's own camera.
    QVX_SourceProcessor* outline = list.IsViewingAsRecorded() ? GetSourceProcessor(0) : p;
    if (!p)
        return;
    const QVX_TrackCell whole{0, 0, m_image.Width(), m_image.Height()};
    bool scaled = false;
    // This block ends, and with it the lock, before p is locked below. The two pointers can name
    // the same processor, and two different ones are never held at once.
    if (outline) {
        QVX_ProcessorLock hold(*outline);
        const QVX_Arena* arena = outline->GetArena();
        scaled = arena && (arena->GetShapeCount() > 0 || arena->HasAnyShape());
        if (scaled)
            m_image.DrawZoneOutlines(arena, outline->GetFrameWidth(), outline->GetFrameHeight(), whole, nullptr);
    }
    // Paint shows the image only if this count is above zero, and otherwise the text about missing
    // tracking data.
    m_objectCount = span.header.points;
    double rate = 30.0;
    int width = 0, height = 0;
    {
        QVX_ProcessorLock hold(*p);
        rate = p->GetCameraFrameRate() > 0 ? p->GetCameraFrameRate() : 30.0;
        width = p->GetFrameWidth();
        height = p->GetFrameHeight();
    }
    list.GetIntervalFrames(&span.first, &span.last, static_cast<std::uint32_t>(span.header.records), rate);
    // With shapes in the arena, track points are mapped from the frame to the whole image, just
    // like the outlines, so the two line up. Without shapes the default transform is used. The
    // call below needs its leading :: because this method hides the free function of the same
    // name.
    const QVX_TrackTransform t = scaled ? QVX_TrackTransform::ForCell(whole, width, height) : QVX_TrackTransform{};
    ::DrawTrackFile(m_image, trackFile, span, TrackColours(*p, span.header), t, nullptr);
}

CSingleTrackPane::CSingleTrackPane(int bufferSize, int width, int height)
    : CNorvPane(kSingleTrackPaneId), m_bufferSize(bufferSize), m_width(width), m_height(height)
{
    SetViewClass([](QWidget* parent) { return std::make_unique<CSingleTrackView>(parent); });
}

CSingleTrackPane::~CSingleTrackPane() = default;

void CSingleTrackPane::AttachView(ui::CWnd* view)
{
    CNorvPane::AttachView(view);
    // Only here does the view receive the frame geometry given to the pane; until then its sizes
    // are zero and it paints "No data."
    if (auto* v = dynamic_cast<CSingleTrackView*>(view)) {
        g_singleView = v;
        v->SetImageGeometry(m_bufferSize, m_width, m_height);
    }
}
