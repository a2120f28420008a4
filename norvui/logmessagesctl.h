// CLogMessagesCtl: the list of the message pane. It shows the logger's ring as a virtual list
// (its cells are read from the logger when they are drawn; the list keeps no texts): one row per
// shown entry with its time, optionally its message code, and its message; an entry of level 1
// shows as "*DEBUG* <message>".
//
// Rows: with L the newest entry the list has caught up with, it shows the newest
// min(L + 1, 1000) entries, oldest first: row r is entry L - count + 1 + r (ring slot that
// modulo 1000), so after the ring wrapped the rows stay in time order and end with the newest.
//
// Threads: the logger calls OnLogEntry on whatever thread logs, under its mutex. OnLogEntry only
// reads the list's flags, its handle and the logger's maximum level, and posts message 1043
// (WM_USER + 19) to the list; it never calls the logger. Everything else runs on the UI thread:
// the posted message updates the row count, commands and keys change the display. The
// subscription ends in the destructor (which waits for a call under way, since the logger holds
// its mutex around the callbacks), before the window goes.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "norvui/norvpane.h"
#include "vantor3/core/norvlog.h"

class QMenu;
class QTreeView;

constexpr UINT WM_NORV_LOG_NEW_ENTRY = WM_USER + 19; // 1043
constexpr UINT ID_LOG_SAVE_TO_FILE = 46001;
constexpr UINT ID_LOG_COPY_ALL = 46002;
constexpr UINT ID_LOG_ERASE = 46023;
constexpr UINT ID_LOG_MAIL = 46024;
constexpr UINT ID_LOG_SHOW_DEBUG = 46025;
constexpr UINT ID_LOG_PAUSE = 46061;
constexpr int kLogListControlId = 9721;

class CLogMessagesCtl : public ui::CWnd, public NorvLogSubscriber, public CNorvCmdTarget {
public:
    // Subscribes to `log` (which must outlive the list).
    explicit CLogMessagesCtl(NorvLog& log = TheNorvLog(), bool showCodeColumn = false);
    ~CLogMessagesCtl() override;

    // Makes the list window as a child of `parent` (an existing id above 0 takes the list as it
    // is), its columns, and the rows of what the logger holds now.
    bool CreateList(QWidget* parent, int existingId = 0);

    void OnLogEntry(int level, const char* sourceFile, int line, const SYSTEMTIME& localTime, const char* message,
                    int slot, int lastIndex) override;

    // The lines of the newest 1000 entries, oldest first ("" for an empty log).
    std::string BuildLogText() const;
    void TogglePause();
    bool IsPaused() const { return m_paused; }

    int GetRowCount() const;
    int GetColumnCount() const;
    // The text of a cell as the list shows it.
    std::string GetCellText(int row, int column) const;
    QTreeView* GetView() const;

    // Saves the log text (CR LF lines) to `path` through "<path>.tmp"; false when it cannot be
    // written.
    bool SaveLogText(const std::filesystem::path& path) const;
    // The context menu (menu 14002), its items' states set; owned by the caller.
    QMenu* CreateContextMenu(QWidget* parent);

    bool OnCmdMsg(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI) override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnDestroy() override;

private:
    class Model;
    class View;
    void OnNewEntry(int slot, int lastIndex);
    void ShowUpTo(int lastIndex);
    void SaveToFile();
    void MailLog();

    NorvLog& m_log;
    const bool m_showCodeColumn;
    std::atomic<bool> m_created{false};
    std::atomic<HWND> m_hwnd{nullptr};
    bool m_paused = false;
    bool m_pauseRequested = false;
    bool m_resumeRequested = false;
    const UINT m_contextMenuId = 14002;
    std::unique_ptr<Model> m_model;
};

// The "mailto:" address of the maker's support with subject and body, percent-encoded.
std::string SupportMailUrl(const std::string& subject, const std::string& body);
// Hands a mail to the desktop's mail program; false when none took it.
bool SendMailToSupport(const std::string& subject, const std::string& body);
