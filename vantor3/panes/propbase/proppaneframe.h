// The pane side of the property and definition panes, on the docking-pane base CNorvPane.
//
// CPaneFrameBase: what every pane kind shares: its kind (panekinds.h), its slot (the position
// of its pane id in the kind's id row, -1 for an id of another kind), its caption (from the kind,
// the slot, the edition and the sources as they stand when GetTitle is asked), its default
// size and, for definition panes, its toolbar (resource, buttons, caption "Tools" for the Scene
// pane) made when the pane's frame window is created. The toolbar is fixed (no moving, no
// floating) and follows the main frame's "text below toolbar icons" option. Button texts come
// from GetToolButtonText, which derived panes override.
//
// CPropPaneFrame<Wnd>: a pane that embeds its grid window Wnd (derived from CPropGridWnd) by
// value. CreateClient makes the window (control id 0xE900, WS_EX_STATICEDGE), records it as
// the pane's client, puts it into the pane's global table entry and fills it (FillClient: the
// base resets the grid and runs BuildGrid; panes override it with their own steps). Pane
// action 10 (theme switched) re-applies the grid theme, 19 (shown again) focuses the window;
// both are ignored when the sender is the pane itself or the window has no handle. The
// destructor destroys the window and clears the table entry.
//
// CViewPaneFrame<View>: a pane whose client is a view made by the frame from the view class
// (the behaviour definitions and the analysis chart); AttachView keeps it in the pane's global
// pointer, cleared when the pane goes. Pane actions are ignored.
//
// UI thread only.
#pragma once

#include <QSize>

#include <string>

#include "norvui/norvpane.h"
#include "vantor3/panes/propbase/panekinds.h"
#include "vantor3/panes/propbase/panetables.h"
#include "vantor3/panes/propbase/propgridwnd.h"

class CPaneFrameBase : public CNorvPane {
public:
    CPaneFrameBase(PaneKind kind, int paneId);

    PaneKind GetKind() const { return m_kind; }
    int GetSourceIndex() const { return m_slot; }
    // The caption of the kind, the slot and the edition as the sources stand now (the
    // wavelength and behaviour captions are known once the sources exist), or the one set.
    std::string GetTitle() const override { return m_captionSet ? m_caption : PaneCaptionOf(m_kind, m_slot); }
    QSize GetDefaultSize() const override { return PaneDefaultSizeOf(m_kind); }

protected:
    // Replaces the caption the constructor decided (before the docking pane is made).
    void SetCaption(const std::string& caption)
    {
        m_caption = caption;
        m_captionSet = true;
    }
    // Pane WM_CREATE: the base's (toolbar from the kind's table), then the toolbar made fixed
    // and the main frame's text-below-icons option copied; -1 when the base fails.
    int OnCreate() override;
    bool LoadToolbar(QToolBar* toolbar, UINT toolbarResourceId) override;
    // The text of a toolbar button; the base gives the command id as text.
    virtual std::string GetToolButtonText(UINT id) const;

private:
    PaneKind m_kind;
    int m_slot;
    std::string m_caption;
    bool m_captionSet = false;
};

class CPropPaneBase : public CPaneFrameBase {
public:
    CPropPaneBase(PaneKind kind, int paneId) : CPaneFrameBase(kind, paneId) {}

    virtual CPropGridWnd& GetPropWnd() = 0;
    void OnPaneAction(CNorvPane* sender, int code, LPARAM param) override;
    QWidget* CreateClient(QWidget* parent) override;

protected:
    // After the window exists and is in its table: the base resets the grid and builds it.
    virtual void FillClient();
    // Sets (true) or clears (false, only when it holds this pane's window) the table entry.
    virtual void StoreInTable(bool set) = 0;
    // Destroys the window when it has a handle and clears the table entry (the derived
    // destructor calls it while the window is still whole).
    void DestroyClient();
};

template <class Wnd>
class CPropPaneFrame : public CPropPaneBase {
public:
    // A per-source pane: its entry is the table's at the pane's slot (none for a foreign id).
    CPropPaneFrame(PaneKind kind, int paneId, PaneWndTable<Wnd>& table) : CPropPaneBase(kind, paneId)
    {
        if (GetSourceIndex() >= 0 && GetSourceIndex() < kPaneSlotCount)
            m_entry = &table[static_cast<std::size_t>(GetSourceIndex())];
        m_wnd.SetSourceIndex(GetSourceIndex());
    }
    // A single pane: its id is the kind's only id; its entry is the pane's pointer.
    CPropPaneFrame(PaneKind kind, Wnd*& pointer) : CPropPaneBase(kind, PaneIdsOf(kind).front()), m_entry(&pointer)
    {
        m_wnd.SetSourceIndex(GetSourceIndex());
    }
    ~CPropPaneFrame() override { DestroyClient(); }

    Wnd& GetWnd() { return m_wnd; }
    const Wnd& GetWnd() const { return m_wnd; }
    CPropGridWnd& GetPropWnd() override { return m_wnd; }

protected:
    void StoreInTable(bool set) override
    {
        if (!m_entry)
            return;
        if (set)
            *m_entry = &m_wnd;
        else if (*m_entry == &m_wnd)
            *m_entry = nullptr;
    }

private:
    Wnd m_wnd;
    Wnd** m_entry = nullptr;
};

template <class View>
class CViewPaneFrame : public CPaneFrameBase {
public:
    CViewPaneFrame(PaneKind kind, View*& pointer, ViewFactory factory)
        : CPaneFrameBase(kind, PaneIdsOf(kind).front()), m_pointer(pointer)
    {
        SetViewClass(std::move(factory));
    }
    ~CViewPaneFrame() override
    {
        if (m_pointer == m_view)
            m_pointer = nullptr;
    }

    View* GetView() const { return m_view; }
    void OnPaneAction(CNorvPane* /*sender*/, int /*code*/, LPARAM /*param*/) override {}
    void AttachView(ui::CWnd* view) override
    {
        CNorvPane::AttachView(view);
        m_view = dynamic_cast<View*>(view);
        m_pointer = m_view;
    }

private:
    View*& m_pointer;
    View* m_view = nullptr;
};
