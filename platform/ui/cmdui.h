// Command routing: command ids carried by menu items, toolbar buttons and accelerators, a
// command map (id -> member function) and the update pass that asks each command's update
// handler whether it is enabled, checked and visible.
//
//     static const ui::CommandMap<CMyFrame> kCommands{
//         ui::CommandEntry(ID_FILE_OPEN, &CMyFrame::OnFileOpen),
//         ui::UpdateEntry(ID_FILE_OPEN, &CMyFrame::OnUpdateFileOpen),
//         ui::CommandRangeEntry(ID_FIRST, ID_LAST, &CMyFrame::OnOneOf)};
//     bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override {
//         return kCommands.Route(*this, id, code, cmdUI) || CFrameWnd::OnCmdMsg(id, code, cmdUI);
//     }
//
// UI thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/uidef.h"

namespace ui {

// What OnCmdMsg is asked: run the command, fill a CCmdUI, or only tell whether a handler exists.
enum class CmdCode { Execute, Update, HasHandler };

// The state an update handler sets for one command id. Fields the handler leaves alone stay as
// they are on the menu items and buttons, except the enabled state: a command whose update
// handler does not enable it is enabled exactly when it has a command handler.
class CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}

    void Enable(BOOL on = TRUE) { enabled = on != FALSE; }
    // 0 unchecked, 1 checked (2, indeterminate, shows as checked).
    void SetCheck(int check = 1) { checked = check != 0; }
    void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
    void SetText(const std::string& text) { this->text = text; }
    void Show(BOOL on = TRUE) { visible = on != FALSE; }
    // Why the command cannot run now; while it is disabled its menu items and buttons show the
    // reason after their own tooltip and status text. Empty: no reason the user can act on.
    void SetDisabledReason(const std::string& why) { disabledReason = why; }

    UINT m_nID;
    std::optional<bool> enabled;
    std::optional<bool> checked;
    std::optional<bool> visible;
    std::optional<std::string> text;
    std::optional<std::string> disabledReason;
};

template <class T>
class CommandMap {
public:
    using Command = void (T::*)();
    using RangeCommand = void (T::*)(UINT);
    using Update = void (T::*)(CCmdUI*);

    struct Entry {
        UINT first = 0;
        UINT last = 0;
        Command command = nullptr;
        RangeCommand rangeCommand = nullptr;
        Update update = nullptr;
    };

    CommandMap(std::initializer_list<Entry> entries) : entries_(entries) {}

    // TRUE when the map handled the request (ran the command, filled the update, or has a
    // command handler for HasHandler).
    bool Route(T& target, UINT id, CmdCode code, CCmdUI* cmdUI) const
    {
        for (const Entry& e : entries_) {
            if (id < e.first || id > e.last)
                continue;
            switch (code) {
            case CmdCode::Execute:
                if (e.command) {
                    (target.*e.command)();
                    return true;
                }
                if (e.rangeCommand) {
                    (target.*e.rangeCommand)(id);
                    return true;
                }
                break;
            case CmdCode::HasHandler:
                if (e.command || e.rangeCommand)
                    return true;
                break;
            case CmdCode::Update:
                if (e.update && cmdUI) {
                    (target.*e.update)(cmdUI);
                    return true;
                }
                break;
            }
        }
        return false;
    }

private:
    std::vector<Entry> entries_;
};

template <class T>
typename CommandMap<T>::Entry CommandEntry(UINT id, void (T::*fn)())
{
    typename CommandMap<T>::Entry e;
    e.first = e.last = id;
    e.command = fn;
    return e;
}

template <class T>
typename CommandMap<T>::Entry CommandRangeEntry(UINT first, UINT last, void (T::*fn)(UINT))
{
    typename CommandMap<T>::Entry e;
    e.first = first;
    e.last = last;
    e.rangeCommand = fn;
    return e;
}

template <class T>
typename CommandMap<T>::Entry UpdateEntry(UINT id, void (T::*fn)(CCmdUI*))
{
    typename CommandMap<T>::Entry e;
    e.first = e.last = id;
    e.update = fn;
    return e;
}

template <class T>
typename CommandMap<T>::Entry UpdateRangeEntry(UINT first, UINT last, void (T::*fn)(CCmdUI*))
{
    typename CommandMap<T>::Entry e;
    e.first = first;
    e.last = last;
    e.update = fn;
    return e;
}

} // namespace ui
