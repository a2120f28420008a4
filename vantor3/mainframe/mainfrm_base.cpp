#include "vantor3/mainframe/mainfrm_base.h"

#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QToolBar>

#include "norvui/messagespane.h"
#include "norvui/norvapppaths.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/panes/photographview.h"
#include "vantor3/panes/view3d.h"
#include "vantor3/shell/aboutdlg.h"

namespace {

// The start view: the program's name and edition.
class CStartView : public ui::CWnd {
public:
    explicit CStartView(QWidget* parent)
    {
        auto* label = new QLabel(parent);
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(true);
        label->setStyleSheet("QLabel { background: #24364f; color: #f0f4fa; font-size: 16pt; }");
        CreateWnd(label);
    }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_INITIALUPDATE) {
            CVantorApp* app = GetVantorApp();
            const std::string name = app ? app->GetMessageTitle() : std::string(CVantorApp::kAppName);
            const std::string edition = app ? app->GetEdition().Letters() : std::string();
            if (auto* label = static_cast<QLabel*>(GetWidget()))
                label->setText(QString::fromStdString(name + "\nEdition " + edition + "\nNorvek, Inc."));
            return 0;
        }
        return CWnd::OnMessage(msg, wParam, lParam);
    }
};

class CStartPane : public CNorvPane {
public:
    CStartPane() : CNorvPane(ID_VIEW_START_PANE)
    {
        SetViewClass([](QWidget* parent) { return std::make_unique<CStartView>(parent); });
    }
    std::string GetTitle() const override { return "Start"; }
    QSize GetDefaultSize() const override { return QSize(420, 300); }
};

// The layout pane: its own toolbar runs the frame's layout commands; its client names the
// folder of the layout files.
class CLayoutPane : public CNorvPane {
public:
    CLayoutPane() : CNorvPane(ID_VIEW_LAYOUT_PANE)
    {
        SetToolbar(ID_LAYOUT_TOOLBAR, "Layout");
        auto options = std::make_unique<Options>();
        options->m_bShowToolbar = 1;
        SetOptions(std::move(options));
    }
    std::string GetTitle() const override { return "Layouts"; }
    QSize GetDefaultSize() const override { return QSize(300, 300); }

    QWidget* CreateClient(QWidget* parent) override
    {
        CNorvMainFrame* frame = CNorvMainFrame::GetMainFrame();
        auto* label = new QLabel(parent);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        label->setMargin(8);
        label->setText(QString::fromStdString("Layout files are kept in\n" + (frame ? frame->GetConfigFolder() : std::string())));
        SetClient(label);
        return label;
    }

    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override
    {
        if (CNorvPane::OnCmdMsg(id, code, cmdUI))
            return true;
        switch (id) {
        case ID_LAYOUT_RESET:
        case ID_LAYOUT_APPLY_1:
        case ID_LAYOUT_APPLY_2:
        case ID_LAYOUT_SAVE_AS_1:
        case ID_LAYOUT_SAVE_AS_2:
            // Posted: applying a layout destroys this pane, whose button is being clicked.
            if (code == ui::CmdCode::Execute)
                if (CNorvMainFrame* frame = CNorvMainFrame::GetMainFrame())
                    frame->PostMessage(WM_COMMAND, id, 0);
            return code != ui::CmdCode::Update;
        default:
            return false;
        }
    }

protected:
    bool LoadToolbar(QToolBar* /*toolbar*/, UINT /*toolbarResourceId*/) override
    {
        AddToolButton(ID_LAYOUT_RESET, "Reset Layout");
        AddToolButton(ID_LAYOUT_APPLY_1, "Apply Layout 1");
        AddToolButton(ID_LAYOUT_APPLY_2, "Apply Layout 2");
        AddToolButton(ID_LAYOUT_SAVE_AS_1, "Save Layout 1");
        AddToolButton(ID_LAYOUT_SAVE_AS_2, "Save Layout 2");
        return true;
    }
};

void LogCoded(int line, const char* code, const char* text)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, line, 0);
    log.LogCode(code, "%s", text);
}

} // namespace

CMainFrame::CMainFrame(int frameResourceId) : CNorvMainFrame(frameResourceId)
{
    SetMenuButtonTogglesToolbar(true);
    const std::string base = ProgramBaseName();
    m_shrinkedLayoutFile = GetConfigFolder() + base + "_Shrinked_gui.xml";
    m_restoredLayoutFile = GetConfigFolder() + base + "_Restored_gui.xml";
    InitVideoSide();
}

CMainFrame::~CMainFrame() { ShutdownVideoSide(); }

int CMainFrame::OnCreate()
{
    if (CNorvMainFrame::OnCreate() == -1)
        return -1;
    if (!IsExistingFile(GetMainLayoutFile()))
        LogCoded(__LINE__, "C812", "No layout found. Default layout is created.");
    else if (IsObsoleteLayout())
        LogCoded(__LINE__, "C811", "Obsolete layout format. Default layout format added instead.");
    SetUpMediaTimers();
    return 0;
}

int CMainFrame::CreateCommandBars()
{
    QMenu* file = AddMenu("&File");
    AddCommand(file, 32773, "&Save Settings", QKeySequence(Qt::CTRL | Qt::Key_S));
    AddCommand(file, 32774, "Save Settings &As...", QKeySequence(Qt::CTRL | Qt::Key_A));
    AddCommand(file, 32775, "&Load Settings ...", QKeySequence(Qt::CTRL | Qt::Key_L));
    AddCommand(file, 32776, "&Restore Factory Settings");
    AddSeparator(file);
    AddCommand(file, 33499, "Close All Video Files");
    AddSeparator(file);
    AddCommand(file, ID_APP_EXIT, "E&xit");
    QMenu* view = AddMenu("&View");
    AddCommand(view, static_cast<UINT>(ID_VIEW_MESSAGES), "&Messages");
    QMenu* layout = AddMenu("Layout", view);
    layout->setTearOffEnabled(true);
    AddCommand(layout, ID_LAYOUT_RESET, "Reset to Default Layout");
    AddCommand(layout, ID_LAYOUT_APPLY_1, "Apply Layout 1");
    AddCommand(layout, ID_LAYOUT_APPLY_2, "Apply Layout 2");
    AddCommand(layout, ID_LAYOUT_LOAD_FROM_FILE, "Load Layout From File...");
    AddCommand(layout, ID_LAYOUT_SAVE_AS_1, "Save As Layout 1");
    AddCommand(layout, ID_LAYOUT_SAVE_AS_2, "Save As Layout 2");
    AddCommand(layout, ID_LAYOUT_SAVE_TO_FILE, "Save Layout to File...");
    AddSeparator(view);
    AddCommand(view, ID_THEME_NORVEK_BLUE, "&Norvek Blue");
    AddCommand(view, ID_THEME_NORVEK_BLUE_VISTA, "Norvek &Blue Vista");
    AddCommand(view, ID_THEME_ICY_GRAY, "&Icy Gray");
    AddSeparator(view);
    AddCommand(view, ID_TEXT_BELOW_TOOLBAR_ICONS, "&Text Below Toolbar Icons");
    AddCommand(view, ID_HIDE_WINDOW_TITLE_BARS, "&Hide Window Title Bars");
    AddRecordingMenu();
    AddToolsMenu();
    QMenu* help = AddMenu("&Help");
    AddCommand(help, ID_APP_ABOUT, "&About " + AppDisplayName() + "...");
    if (QToolBar* standard = GetStandardToolbar()) {
        AddToolButton(standard, static_cast<UINT>(ID_VIEW_MESSAGES), "Messages");
        AddToolButton(standard, ID_LAYOUT_RESET, "Reset Layout");
    }
    return 0;
}

void CMainFrame::CreateDefaultLayout()
{
    ui::DockingPane* start = AddDockingPane(new CStartPane, 0);
    AddDockingPane(new CLayoutPane, 1);
    AddDockingPane(new CMessagesPane(true), 3);
    if (CNorvPane* pane = FindPane(ID_VIEW_START_PANE); pane && start)
        ShowPane(pane);
}

CNorvPane* CMainFrame::CreatePane(int paneId, int /*dockingId*/)
{
    switch (paneId) {
    case ID_VIEW_MESSAGES:
        return new CMessagesPane(true);
    case ID_VIEW_START_PANE:
        return new CStartPane;
    case ID_VIEW_LAYOUT_PANE:
        return new CLayoutPane;
    case 903: case 904: case 922: case 923: case 924: case 925: case 926: case 927:
        return new CVideoPane(paneId);
    case 1040: case 1041: case 1042: case 1043:
        return new CPhotoGraphPane(paneId);
    case 1044: case 1045: {
        // The 560 nm graphs exist only with three wavelengths.
        CVantorApp* app = GetVantorApp();
        return app && app->GetEdition().IsThreeWavelengthPhotometry() ? new CPhotoGraphPane(paneId) : nullptr;
    }
    case 33244: {
        CVantorApp* app = GetVantorApp();
        return app && app->GetEdition().Has3DFeatures() ? new CGLPane : nullptr;
    }
    default:
        return nullptr;
    }
}

bool CMainFrame::OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    if (OnVideoCommand(id, code, cmdUI))
        return true;
    if (OnRecordingCommand(id, code, cmdUI))
        return true;
    if (OnSettingsCommand(id, code, cmdUI))
        return true;
    if (OnCalib3DCommand(id, code, cmdUI))
        return true;
    switch (id) {
    case ID_APP_EXIT:
        if (code == ui::CmdCode::Execute)
            PostMessage(WM_CLOSE);
        return code != ui::CmdCode::Update;
    case ID_APP_ABOUT:
        if (code == ui::CmdCode::Execute) {
            CQVXAboutDlg about(GetWidget());
            about.SetBuildDate(__DATE__);
            about.SetAgreementPath(NorvAppPaths().GetModulePath());
            about.DoModal();
        }
        return code != ui::CmdCode::Update;
    case static_cast<UINT>(ID_VIEW_MESSAGES):
        if (code == ui::CmdCode::Execute) {
            CNorvPane* pane = FindPane(ID_VIEW_MESSAGES);
            ShowPane(pane ? pane : new CMessagesPane());
        }
        return code != ui::CmdCode::Update;
    default:
        return CNorvMainFrame::OnCmdMsg(id, code, cmdUI);
    }
}
