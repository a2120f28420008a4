// A window that owns a property grid in tests: it records every grid notification with the
// item's id and value text at the time it arrived, and can run a reaction on it.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/propgrid.h"
#include "platform/ui/wnd.h"

namespace norv::test {

class GridOwner : public ui::CWnd {
public:
    struct Note {
        WPARAM code;
        ui::CPropertyGridItem* item;
        UINT id;
        std::string value;
    };

    GridOwner() { CreateWnd(new QWidget); }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg != ui::WM_PROPERTYGRID_NOTIFY)
            return CWnd::OnMessage(msg, wParam, lParam);
        ui::CPropertyGridItem* item = wParam == ui::PGN_EDIT_CHANGED
                                          ? reinterpret_cast<ui::CPropertyGridInplaceEdit*>(lParam)->GetItem()
                                          : reinterpret_cast<ui::CPropertyGridItem*>(lParam);
        notes.push_back(Note{wParam, item, item ? item->GetID() : 0, item ? item->GetValue() : std::string()});
        if (onNote)
            onNote(notes.back());
        return 0;
    }

    // Notes of one code only.
    std::vector<Note> Of(WPARAM code) const
    {
        std::vector<Note> out;
        for (const Note& n : notes)
            if (n.code == code)
                out.push_back(n);
        return out;
    }

    std::vector<Note> notes;
    std::function<void(const Note&)> onNote;
};

// A shown grid in a top-level window of a fixed size, notifying `owner`.
struct GridFixture {
    explicit GridFixture(GridOwner& owner, int width = 500, int height = 420)
    {
        window.resize(width, height);
        grid.Create(&window, owner.GetSafeHwnd());
        grid.GetWidget()->setGeometry(0, 0, width, height);
        window.show();
    }
    QWidget window;
    ui::CPropertyGrid grid;
};

} // namespace norv::test
