// The two track panes: "Track Group View" (pane 1013, CGroupTrackPane / CGroupTrackView), the
// recorded tracks of the current experiment with one cell per session group, and "Track View"
// (pane 1012, CSingleTrackPane / CSingleTrackView), the track of the current session. Both draw
// into a QVX_TrackImage and stretch it over the view in one copy.
//
// The group view's two options (name position, background) are the program's
// QVX_ExperVisualiz; its four context-menu commands change them and save settings record 10091
// into the current overlay's settings through the host.
//
// UI thread only. Painting the group view holds the experiment list's lock; a scene loaded into
// a source for drawing is loaded under that source's processor lock (list first, then processor).
#pragma once

#include <QSize>

#include <cstdint>
#include <string>
#include <vector>

#include "norvui/norvpane.h"
#include "platform/ui/wnd.h"
#include "vantor3/panes/trackviews/trackimage.h"

class QPainter;
class QPoint;
class QMenu;
class QVX_ExperimentList;
class QVX_SourceProcessor;

constexpr int kGroupTrackPaneId = 1013;
constexpr int kSingleTrackPaneId = 1012;
constexpr UINT ID_GROUP_NAME_TOP_LEFT = 33309;
constexpr UINT ID_GROUP_NAME_BOTTOM_LEFT = 33311;
constexpr UINT ID_GROUP_BACKGROUND_BLACK = 33371;
constexpr UINT ID_GROUP_BACKGROUND_WHITE = 33372;

// What the track views ask of the main frame (installed by the main frame while it lives).
class ITrackViewHost {
public:
    virtual ~ITrackViewHost() = default;
    // Keep each behaviour source's live scene, so session scenes can be loaded for drawing, and
    // put the live scenes back afterwards.
    virtual void ReloadSceneIntoProcessors() = 0;
    virtual void RestoreProcessorScenes() = 0;
    // Rewrites one record of the current overlay's settings store.
    virtual void UpdateOverlaySettingsRecord(std::uint16_t type, int key1, int key2, int key3) = 0;
};
void SetTrackViewHost(ITrackViewHost* host);  // null: none; not owned
// The installed host. Drawing without one is a programming error: logged, and the process ends.
ITrackViewHost& TrackViewHost();

// The object colours of a track file's recorded slots, in slot order, from the source's
// trackers: LED track colours (kind 1), marker track colours (kind 2), the body track colour
// (kind 3); empty for another kind. Colours are 0x00RRGGBB.
std::vector<std::uint32_t> TrackColours(QVX_SourceProcessor& p, const QVX_TrackHeader& h);

// ---- group track view -------------------------------------------------------------------------

// The near-square grid of g cells: r = floor(sqrt(g)); r x r when g = r^2, else r + 1 columns
// and r + 1 rows when g > r(r + 1), r rows otherwise.
void GroupGrid(int groups, int& rows, int& columns);
// The size of the picture control in a client of cx x cy for an image of w x h.
QSize FitPicture(int cx, int cy, int w, int h);

class CGroupTrackView : public ui::CWnd, public CNorvCmdTarget {
public:
    explicit CGroupTrackView(QWidget* parent);
    ~CGroupTrackView() override;

    // Stores the cell geometry and computes the grid and the image geometry from the experiment
    // list's groups; fits the picture control.
    void LayoutGroup(int cellBufferSize, int cellWidth, int cellHeight);
    // LayoutGroup with the values, or with 0, 0, 0 when there are no groups; then FreeImage.
    void UpdateLayout(int cellBufferSize, int cellWidth, int cellHeight);
    void FreeImage();
    void OnInitialUpdate();

    // Paints the whole client area into the painter (what the widget's paint event does).
    void Paint(QPainter& painter, int width, int height);
    // The context menu's four items, their check marks set (owned by the caller).
    QMenu* CreateContextMenu(QWidget* parent);
    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;

    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }
    // The cell geometry of the last layout (one source frame per cell).
    int GetCellWidth() const { return m_cellWidth; }
    int GetCellHeight() const { return m_cellHeight; }
    int GetCellBufferSize() const { return m_cellBuffer; }
    const QVX_TrackImage& GetImage() const { return m_image; }
    bool HasTrackData() const { return m_trackData; }
    // The cell of group i in the bottom-up image.
    QVX_TrackCell CellOf(int i) const;
    // The text the view shows instead of the image ("" when it shows the image).
    const std::string& GetShownText() const { return m_shownText; }
    void InvalidateView();
    void OnSize(int cx, int cy);

    // Fills the image and draws every group (the image must exist; an experiment is current).
    void RenderGroups(QVX_ExperimentList& list);

private:
    void AllocateImage();
    void DrawGroupNames(QVX_ExperimentList& list);
    void DrawGroup(QVX_ExperimentList& list, int i);
    std::uint32_t Background() const;
    std::uint32_t Foreground() const;

    QVX_TrackImage m_image;
    bool m_imagePrepared = false;
    bool m_trackData = false;
    bool m_firstLayout = false;
    int m_textFont = 2;
    int m_cellBuffer = 0, m_cellWidth = 0, m_cellHeight = 0;
    int m_rows = 0, m_columns = 0;
    int m_imageBuffer = 0, m_imageWidth = 0, m_imageHeight = 0;
    QSize m_picture;
    std::string m_shownText;
};

class CGroupTrackPane : public CNorvPane {
public:
    CGroupTrackPane(int bufferSize, int width, int height);
    std::string GetTitle() const override { return "Track Group View"; }
    QSize GetDefaultSize() const override { return QSize(440, 400); }
    void AttachView(ui::CWnd* view) override;

private:
    int m_bufferSize, m_width, m_height;
};

CGroupTrackView* GetGroupTrackView();
bool IsGroupTrackPaneOpen();

// ---- single track view --------------------------------------------------------------------------

class CSingleTrackView : public ui::CWnd {
public:
    explicit CSingleTrackView(QWidget* parent);
    ~CSingleTrackView() override;

    // The frame geometry the track image is made with; another one frees the image.
    void SetImageGeometry(int bufferSize, int width, int height);
    int GetImageWidth() const { return m_width; }
    int GetImageHeight() const { return m_height; }
    int GetImageBufferSize() const { return m_bufferSize; }
    void FreeImage();
    void Paint(QPainter& painter, int width, int height);
    // Draws the current session anew when it differs from the one drawn.
    void Render(QVX_ExperimentList& list);

    const QVX_TrackImage& GetImage() const { return m_image; }
    int GetDrawnSession() const { return m_drawnSession; }
    int GetObjectCount() const { return m_objectCount; }
    bool IsTrackFound() const { return m_trackFound; }
    const std::string& GetShownText() const { return m_shownText; }
    void InvalidateView();

private:
    void DrawTrackFile(QVX_ExperimentList& list, const std::string& trackFile);

    QVX_TrackImage m_image;
    bool m_imageReady = false;
    bool m_trackFound = false;
    int m_objectCount = 0;
    int m_bufferSize = 0, m_width = 0, m_height = 0;
    int m_drawnSession = -1;
    std::string m_shownText;
};

class CSingleTrackPane : public CNorvPane {
public:
    CSingleTrackPane(int bufferSize, int width, int height);
    ~CSingleTrackPane() override;
    std::string GetTitle() const override { return "Track View"; }
    QSize GetDefaultSize() const override { return QSize(300, 300); }
    void AttachView(ui::CWnd* view) override;

private:
    int m_bufferSize, m_width, m_height;
};

CSingleTrackView* GetSingleTrackView();
bool IsSingleTrackPaneOpen();
