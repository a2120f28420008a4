/*
 * Carries a property or definition pane from construction to teardown. The constructor settles
 * slot, caption and toolbar id, OnCreate fixes the toolbar in place, and CreateClient makes the
 * grid window and fills it; DestroyClient takes the window and its table entry away again. The
 * client code reaches the window through GetPropWnd, so one body serves every window class.
 */
#include "vantor3/panes/propbase/proppaneframe.h"

#include <QToolBar>

// The caption is computed from m_slot, so the class must keep m_slot declared before m_caption.
CPaneFrameBase::CPaneFrameBase(PaneKind kind, int paneId)
    : CNorvPane(paneId), m_kind(kind), m_slot(PaneSlotOf(kind, paneId)), m_caption(PaneCaptionOf(kind, m_slot))
{
    if (const PaneToolbarInfo* bar = PaneToolbarOf(kind)) {
        SetToolbar(bar->resourceId, PaneToolbarCaptionOf(kind, m_caption));
        auto options = std::make_unique<Options>();
        options->m_bShowToolbar = 1;
        SetOptions(std::move(options));
    }
}

int CPaneFrameBase::OnCreate()
{
    if (CNorvPane::OnCreate() == -1)
        return -1;
    if (QToolBar* bar = GetToolbar()) {
        // A fixed toolbar: it stays where the pane puts it and offers no customisation.
        bar->setMovable(false);
        bar->setFloatable(false);
        SetTextBelowIcons(false);
        SyncTextBelowIcons();
    }
    return 0;
}

bool CPaneFrameBase::LoadToolbar(QToolBar* toolbar, UINT /*toolbarResourceId*/)
{
    const PaneToolbarInfo* info = PaneToolbarOf(m_kind);
    if (!info || !toolbar)
        return false;
    toolbar->setIconSize(QSize(info->buttonWidth, info->buttonHeight));
    for (UINT id : info->buttons) {
        // An id of 0 in the button row stands for a separator, not a command.
        if (id == 0)
            toolbar->addSeparator();
        else
            AddToolButton(id, GetToolButtonText(id));
    }
    return true;
}

std::string CPaneFrameBase::GetToolButtonText(UINT id) const { return std::to_string(id); }

void CPropPaneBase::OnPaneAction(CNorvPane* sender, int code, LPARAM /*param*/)
{
    CPropGridWnd& wnd = GetPropWnd();
    if (sender == this || !wnd.GetSafeHwnd())
        return;
    switch (code) {
    case kPaneActionThemeChanged:
        wnd.ApplyGridTheme();
        break;
    case kPaneActionShownAgain:
        wnd.FocusWindow();
        break;
    default:
        break;
    }
}

QWidget* CPropPaneBase::CreateClient(QWidget* parent)
{
    CPropGridWnd& wnd = GetPropWnd();
    // The window knows its pane and slot before WM_CREATE, so a build on creation sees them.
    wnd.SetPane(this);
    wnd.SetSourceIndex(GetSourceIndex());
    wnd.Create(parent, AFX_IDW_PANE_FIRST);
    wnd.ModifyStyleEx(0, WS_EX_STATICEDGE);
    SetClient(wnd.GetWidget(), &wnd);
    // The entry is set before FillClient, so a lookup through the table during that build finds
    // the window; a build run by WM_CREATE inside Create comes earlier than this.
    StoreInTable(true);
    if (wnd.GetSafeHwnd())
        FillClient();
    return wnd.GetWidget();
}

void CPropPaneBase::FillClient()
{
    CPropGridWnd& wnd = GetPropWnd();
    wnd.ResetGrid();
    wnd.BuildGrid();
}

void CPropPaneBase::DestroyClient()
{
    CPropGridWnd& wnd = GetPropWnd();
    if (wnd.GetSafeHwnd())
        wnd.DestroyWindow();
    // Runs even without a handle, since CreateClient sets the entry whether or not Create
    // succeeded.
    StoreInTable(false);
    SetClient(nullptr, nullptr);
}
