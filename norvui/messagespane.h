// CMessagesPane: the docking pane "Messages" (pane id 46063) with the log list as its client.
// Its options section holds one key, "ShowDebugLevel" (default true): reading it sets the
// logger's maximum stored level to 1 (true) or 0; writing stores whether it is 1. UI thread only.
#pragma once

#include <memory>

#include "norvui/logmessagesctl.h"
#include "norvui/norvpane.h"

constexpr int ID_VIEW_MESSAGES = 46063;

class CMessagesPane : public CNorvPane {
public:
    class Options : public CNorvPane::Options {
    public:
        explicit Options(NorvLog& log) : log_(log) {}
        void Exchange(CNorvPropExchange& px) override;

    private:
        NorvLog& log_;
    };

    // Without the code column (the pane opened from the menu).
    CMessagesPane();
    // With the code column when `showCodeColumn` (the default layout and layouts pass 1); the
    // list shows `log`, which must outlive the pane.
    explicit CMessagesPane(bool showCodeColumn, NorvLog& log = TheNorvLog());
    ~CMessagesPane() override;

    std::string GetTitle() const override { return "Messages"; }
    QSize GetDefaultSize() const override { return QSize(500, 200); }
    QWidget* CreateClient(QWidget* parent) override;

    CLogMessagesCtl* GetList() const { return m_list.get(); }
    bool ShowsCodeColumn() const { return m_showCodeColumn; }

private:
    NorvLog& m_log;
    std::unique_ptr<CLogMessagesCtl> m_list;
    bool m_showCodeColumn;
};
