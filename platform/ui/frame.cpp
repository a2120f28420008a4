#include "platform/ui/frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <set>
#include <system_error>

#include <pugixml.hpp>

#include "platform/ui/commandicons.h"
#include "platform/ui/winapp.h"
#include "platform/win/diag.h"

namespace ui {

namespace {

constexpr const char* kCommandIdProperty = "norvCommandId";

} // namespace

// The main window: its close box becomes WM_CLOSE to the frame's handle.
class CFrameWnd::FrameWidget : public QMainWindow {
public:
    explicit FrameWidget(CFrameWnd* owner) : owner_(owner) {}

    void Disown() { owner_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        if (owner_ && owner_->GetSafeHwnd())
            owner_->SendMessage(WM_CLOSE);
    }

private:
    CFrameWnd* owner_;
};

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd()
{
    if (auto* w = dynamic_cast<FrameWidget*>(GetWidget()))
        w->Disown();
    docking_.reset();
    status_.reset();
}

BOOL CFrameWnd::Create(const std::string& title)
{
    if (GetSafeHwnd())
        return FALSE;
    auto* w = new FrameWidget(this);
    w->setWindowTitle(QString::fromStdString(title));
    // The frame's client view draws nothing and takes no room: a hidden central widget leaves
    // the whole frame to the docked panes.
    auto* client = new QWidget(w);
    client->setObjectName("frame-client");
    w->setCentralWidget(client);
    client->hide();
    w->statusBar()->setObjectName("status-bar");
    status_ = std::make_unique<CStatusBar>(w->statusBar());
    docking_ = std::make_unique<DockingPaneManager>(w);
    docking_->SetNotifier([this](const DockingNotification& n) { return OnDockingNotify(n); });
    idle_ = new QTimer(w);
    idle_->setInterval(100);
    QObject::connect(idle_, &QTimer::timeout, w, [this] {
        if (IsWindowVisible())
            UpdateCommandUI();
    });
    idle_->start();
    if (!CreateWnd(w)) {
        docking_.reset();
        status_.reset();
        idle_ = nullptr;
        return FALSE;
    }
    return TRUE;
}

QMainWindow* CFrameWnd::GetMainWindow() const
{
    return static_cast<QMainWindow*>(GetWidget());
}

// ---- command bars ----

QMenuBar* CFrameWnd::GetMenuBar() const
{
    QMainWindow* w = GetMainWindow();
    return w ? w->menuBar() : nullptr;
}

QMenu* CFrameWnd::AddMenu(const std::string& title, QMenu* parent)
{
    QMainWindow* w = GetMainWindow();
    if (!w)
        return nullptr;
    QMenu* menu = parent ? parent->addMenu(QString::fromStdString(title))
                         : w->menuBar()->addMenu(QString::fromStdString(title));
    // The menu's items are brought up to date before it opens.
    QObject::connect(menu, &QMenu::aboutToShow, w, [this] { UpdateCommandUI(); });
    return menu;
}

QMenu* CFrameWnd::CreateContextMenu()
{
    QMainWindow* w = GetMainWindow();
    if (!w)
        return nullptr;
    auto* menu = new QMenu(w);
    QObject::connect(menu, &QMenu::aboutToShow, w, [this] { UpdateCommandUI(); });
    return menu;
}

void CFrameWnd::Track(QAction* action, UINT id)
{
    action->setProperty(kCommandIdProperty, static_cast<uint>(id));
    commands_.push_back({action, id});
    QObject::connect(action, &QAction::triggered, action, [this, id] { ExecuteCommand(id); });
}

void CFrameWnd::BindCommand(QAction* action, UINT id)
{
    if (action && id)
        Track(action, id);
}

QAction* CFrameWnd::AddCommand(QMenu* menu, UINT id, const std::string& text, const QKeySequence& shortcut)
{
    if (!menu)
        return nullptr;
    QAction* a = menu->addAction(QString::fromStdString(text));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    Track(a, id);
    return a;
}

void CFrameWnd::AddSeparator(QMenu* menu)
{
    if (menu)
        menu->addSeparator();
}

QToolBar* CFrameWnd::AddToolBar(const std::string& name, UINT barId, Qt::ToolBarArea area)
{
    QMainWindow* w = GetMainWindow();
    if (!w || FindToolBar(name))
        return nullptr;
    auto* bar = new QToolBar(QString::fromStdString(name), w);
    bar->setObjectName(QString::fromStdString(name));
    bar->setProperty("norvBarId", static_cast<uint>(barId));
    w->addToolBar(area, bar);
    return bar;
}

QAction* CFrameWnd::AddToolButton(QToolBar* bar, UINT id, const std::string& text, const QIcon* icon)
{
    if (!bar)
        return nullptr;
    // A button without a picture of its own gets the command's picture.
    QAction* a = bar->addAction(icon ? *icon : CommandIcon(id, text), QString::fromStdString(text));
    Track(a, id);
    return a;
}

QToolBar* CFrameWnd::FindToolBar(const std::string& name) const
{
    QMainWindow* w = GetMainWindow();
    if (!w)
        return nullptr;
    for (QToolBar* bar : w->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (bar->objectName().toStdString() == name)
            return bar;
    return nullptr;
}

bool CFrameWnd::RemoveToolBar(const std::string& name)
{
    QToolBar* bar = FindToolBar(name);
    if (!bar)
        return false;
    GetMainWindow()->removeToolBar(bar);
    delete bar;
    return true;
}

QAction* CFrameWnd::AddAccelerator(UINT id, const QKeySequence& keys)
{
    QMainWindow* w = GetMainWindow();
    if (!w)
        return nullptr;
    auto* a = new QAction(w);
    a->setShortcut(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    w->addAction(a);
    Track(a, id);
    return a;
}

std::vector<QAction*> CFrameWnd::FindCommandActions(UINT id) const
{
    std::vector<QAction*> out;
    for (const Command& c : commands_)
        if (c.id == id && c.action)
            out.push_back(c.action.data());
    return out;
}

UINT CFrameWnd::CommandIdOf(const QAction* action)
{
    if (!action)
        return 0;
    QVariant v = action->property(kCommandIdProperty);
    return v.isValid() ? v.toUInt() : 0;
}

void CFrameWnd::ExecuteCommand(UINT id)
{
    SendMessage(WM_COMMAND, id, 0);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM /*lParam*/)
{
    UINT id = static_cast<UINT>(wParam & 0xFFFF);
    return OnCmdMsg(id, CmdCode::Execute, nullptr) ? TRUE : FALSE;
}

bool CFrameWnd::OnCmdMsg(UINT /*id*/, CmdCode /*code*/, CCmdUI* /*cmdUI*/)
{
    return false;
}

void CFrameWnd::UpdateCommandUI()
{
    commands_.erase(std::remove_if(commands_.begin(), commands_.end(), [](const Command& c) { return !c.action; }),
                    commands_.end());
    std::set<UINT> ids;
    for (const Command& c : commands_)
        if (c.id)
            ids.insert(c.id);
    for (UINT id : ids) {
        CCmdUI cmdUI(id);
        OnCmdMsg(id, CmdCode::Update, &cmdUI);
        if (!cmdUI.enabled)
            cmdUI.enabled = OnCmdMsg(id, CmdCode::HasHandler, nullptr);
        for (QAction* a : FindCommandActions(id)) {
            a->setEnabled(*cmdUI.enabled);
            if (cmdUI.checked) {
                a->setCheckable(true);
                a->setChecked(*cmdUI.checked);
            }
            if (cmdUI.visible)
                a->setVisible(*cmdUI.visible);
            if (cmdUI.text)
                a->setText(QString::fromStdString(*cmdUI.text));
        }
    }
}

void CFrameWnd::SetIdleUpdateInterval(int ms)
{
    if (!idle_)
        return;
    if (ms <= 0) {
        idle_->stop();
        return;
    }
    idle_->setInterval(ms);
    idle_->start();
}

void CFrameWnd::OnClose()
{
    CWinApp* app = CWinApp::Current();
    bool mainWindow = app && app->m_pMainWnd == this;
    DestroyWindow();
    if (mainWindow) {
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
}

// ---- layouts ----

DockingPane* CFrameWnd::CreatePaneForId(int /*iconId*/, int /*paneId*/)
{
    return nullptr;
}

void CFrameWnd::DestroyAllPanes()
{
    if (docking_)
        docking_->DestroyAll();
}

void CFrameWnd::SaveLayoutDocument(pugi::xml_document& doc)
{
    doc.reset();
    pugi::xml_node root = doc.append_child(kLayoutRoot);
    pugi::xml_node section = root.append_child(kDockingSection);
    if (docking_)
        docking_->GetLayout().Save(section);
    SaveLayoutSections(root);
}

bool CFrameWnd::LoadLayoutDocument(const pugi::xml_document& doc, std::string* error)
{
    std::string dummy;
    if (!error)
        error = &dummy;
    pugi::xml_node root = doc.child(kLayoutRoot);
    if (!root) {
        *error = std::string("the root element is not \"") + kLayoutRoot + "\"";
        return false;
    }
    if (!docking_) {
        *error = "the frame has no window";
        return false;
    }
    DockingLayout layout;
    if (!layout.Load(root.child(kDockingSection), error))
        return false;
    for (const DockingPaneState& s : layout.panes) {
        if (docking_->FindPane(s.id))
            continue;
        DockingPane* made = CreatePaneForId(s.iconId, s.id);
        if (!made || made->GetID() != s.id) {
            *error = "no pane can be made for pane " + std::to_string(s.id) + " (icon id " + std::to_string(s.iconId) + ")";
            return false;
        }
    }
    if (!docking_->SetLayout(layout, error))
        return false;
    return LoadLayoutSections(root, error);
}

bool CFrameWnd::SaveLayoutFile(const std::filesystem::path& path)
{
    pugi::xml_document doc;
    SaveLayoutDocument(doc);
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    if (!doc.save_file(tmp.c_str(), "  ", pugi::format_default, pugi::encoding_utf8)) {
        win::ReportDiagnostic("layout: cannot write " + tmp.string());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        win::ReportDiagnostic("layout: cannot replace " + path.string() + ": " + ec.message());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

void CFrameWnd::FallBackToDefault(const std::string& why, const std::filesystem::path& path)
{
    layoutError_ = why;
    layoutRefused_ = true;
    win::ReportDiagnostic("layout file " + path.string() + " refused: " + why + "; the default layout is used");
    DestroyAllPanes();
    CreateDefaultLayout();
}

bool CFrameWnd::LoadLayoutFile(const std::filesystem::path& path)
{
    layoutError_.clear();
    layoutRefused_ = false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        layoutError_ = "no layout file";
        DestroyAllPanes();
        CreateDefaultLayout();
        return false;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    if (!parsed) {
        FallBackToDefault(std::string("not an XML document (") + parsed.description() + ")", path);
        return false;
    }
    std::string error;
    if (!LoadLayoutDocument(doc, &error)) {
        FallBackToDefault(error, path);
        return false;
    }
    return true;
}

} // namespace ui
