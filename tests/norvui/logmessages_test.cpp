// The message pane's log list: rows after the ring wrapped, debug entries, pause and resume,
// erase, the log text and its file, and entries logged from other threads.
#include <QApplication>
#include <QKeyEvent>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include <pugixml.hpp>

#include "norvui/logmessagesctl.h"
#include "norvui/messagespane.h"
#include "norvui/propexchange.h"
#include "platform/ui/winapp.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"

namespace {

// Feeds a NorvLog of its own and reads back what CLogMessagesCtl shows of it. An entry is in the
// log at once, but an existing list learns of it through a posted notice, so a test logs, calls
// Pump and only then looks at the rows. Commands go in through OnCmdMsg, and the scripted prompts
// answer the file dialogs. The log keeps the newest 1000 entries while their indexes go on rising,
// so row and index part once it has wrapped.
class LogListTest : public ::testing::Test {
protected:
    LogListTest() { app_.SetPrompts(&prompts_); }
    ~LogListTest() override { app_.SetPrompts(nullptr); }

    void Log(int level, const std::string& text, const char* code = nullptr)
    {
        // File, line and level apply to the entry logged next, so they are set before each one.
        log_.SetLocation(__FILE__, __LINE__, level);
        if (code)
            log_.LogCode(code, "%s", text.c_str());
        else
            log_.Log("%s", text.c_str());
    }
    // The end is not included: LogMany(0, 3) logs entries 0, 1 and 2.
    void LogMany(int from, int to)
    {
        for (int i = from; i < to; ++i)
            Log(0, "entry " + std::to_string(i));
    }
    // Delivers the posted notices.
    static void Pump() { win::PumpMessages(); }
    std::unique_ptr<CLogMessagesCtl> MakeList(bool showCode = false)
    {
        auto list = std::make_unique<CLogMessagesCtl>(log_, showCode);
        EXPECT_TRUE(list->CreateList(&parent_));
        return list;
    }
    static std::string Message(const CLogMessagesCtl& list, int row)
    {
        // The message is the last column, with or without a code column before it.
        return list.GetCellText(row, list.GetColumnCount() - 1);
    }
    static std::string ReadFile(const std::filesystem::path& p)
    {
        // Binary mode keeps line ends as they are in the file, which the CR LF comparison relies
        // on.
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    ui::CWinApp app_{"Log Test"};
    ui::ScriptedPrompts prompts_;
    // Tests hold their lists in local variables, so a list is gone before log_ and parent_, which
    // it was built on.
    NorvLog log_;
    QWidget parent_;
    norv::test::TempDir dir_;
};

TEST_F(LogListTest, LogList_after_ring_wrap_shows_the_newest_1000_rows_in_time_order)
{
    // Entries 0 to 1499 go in and the newest 1000 stay, so row r shows entry 500 + r. The list is
    // made afterwards and is filled without a notice.
    LogMany(0, 1500);
    auto list = MakeList();
    ASSERT_EQ(list->GetRowCount(), 1000);
    EXPECT_EQ(Message(*list, 0), "entry 500");
    EXPECT_EQ(Message(*list, 999), "entry 1499");
    EXPECT_EQ(list->GetView()->model()->rowCount(), 1000);

    // One more entry pushes out the oldest: the row count stays at 1000 and each row moves up by
    // one.
    LogMany(1500, 1501);
    Pump();
    EXPECT_EQ(list->GetRowCount(), 1000);
    EXPECT_EQ(Message(*list, 0), "entry 501");
    EXPECT_EQ(Message(*list, 999), "entry 1500");
    // Ten probes from row 0 to row 999 catch a break in the order where the ring starts over.
    for (int row = 0; row < 1000; row += 111)
        EXPECT_EQ(Message(*list, row), "entry " + std::to_string(501 + row)) << row;
}

TEST_F(LogListTest, rows_follow_the_log_before_it_wraps_with_time_and_code_columns)
{
    auto list = MakeList(true);
    EXPECT_EQ(list->GetRowCount(), 0);
    EXPECT_EQ(list->GetColumnCount(), 3);
    Log(0, "first", "C123");
    Log(0, "second");
    Pump();
    ASSERT_EQ(list->GetRowCount(), 2);
    EXPECT_EQ(list->GetCellText(0, 1), "C123");
    EXPECT_EQ(list->GetCellText(0, 2), "first");
    EXPECT_EQ(list->GetCellText(0, 0), log_.GetEntryTime(0));
    EXPECT_EQ(list->GetView()->model()->headerData(1, Qt::Horizontal).toString(), "Code");
    EXPECT_EQ(MakeList(false)->GetColumnCount(), 2);
}

TEST_F(LogListTest, debug_entries_are_stored_and_shown_only_at_level_1)
{
    auto list = MakeList();
    // Dropped when it is logged, not just hidden: after debug is switched on, the list has only
    // the later entry.
    Log(1, "hidden");
    Pump();
    EXPECT_EQ(list->GetRowCount(), 0);
    list->OnCmdMsg(ID_LOG_SHOW_DEBUG, ui::CmdCode::Execute, nullptr);
    EXPECT_EQ(log_.m_maxLevel.load(), 1);
    Log(1, "visible");
    Pump();
    ASSERT_EQ(list->GetRowCount(), 1);
    EXPECT_EQ(Message(*list, 0), "*DEBUG* visible");
    // The same command in its Update form does not switch anything; it reports the check mark for
    // the menu.
    ui::CCmdUI state(ID_LOG_SHOW_DEBUG);
    list->OnCmdMsg(ID_LOG_SHOW_DEBUG, ui::CmdCode::Update, &state);
    EXPECT_EQ(state.checked, std::optional<bool>(true));
}

TEST_F(LogListTest, space_twice_shows_pause_line_freezes_then_catches_up)
{
    auto list = MakeList();
    Log(0, "before");
    Pump();
    list->GetView()->setFocus();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(list->GetView(), &space);
    Pump();
    // The pause line is a log entry itself, here index 1.
    ASSERT_EQ(list->GetRowCount(), 2);
    EXPECT_EQ(Message(*list, 1), "****** Log is Paused, press space bar to resume");
    EXPECT_TRUE(list->IsPaused());
    LogMany(0, 5);
    Pump();
    EXPECT_EQ(list->GetRowCount(), 2);
    EXPECT_EQ(log_.m_lastIndex.load(), 6);
    QApplication::sendEvent(list->GetView(), &space);
    Pump();
    EXPECT_FALSE(list->IsPaused());
    ASSERT_EQ(list->GetRowCount(), 8);
    EXPECT_EQ(Message(*list, 2), "entry 0");
    EXPECT_EQ(Message(*list, 7), "****** Log Resuming");
}

TEST_F(LogListTest, erase_empties_the_list_and_the_next_entry_is_row_0)
{
    auto list = MakeList();
    LogMany(0, 10);
    // Notices still queued when the log is erased name entries that are gone.
    list->OnCmdMsg(ID_LOG_ERASE, ui::CmdCode::Execute, nullptr);
    Pump();
    EXPECT_EQ(list->GetRowCount(), 0);
    // -1 is the last index of an empty log, so the next entry gets index 0 again.
    EXPECT_EQ(log_.m_lastIndex.load(), -1);
    Log(0, "fresh");
    Pump();
    ASSERT_EQ(list->GetRowCount(), 1);
    EXPECT_EQ(Message(*list, 0), "fresh");
}

TEST_F(LogListTest, log_text_holds_the_newest_1000_entries_oldest_first)
{
    auto list = MakeList();
    EXPECT_EQ(list->BuildLogText(), "");
    LogMany(0, 1500);
    const std::string text = list->BuildLogText();
    // Each entry ends with one line feed, so counting them counts the entries.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1000);
    EXPECT_EQ(text.substr(0, text.find('\n')), log_.GetEntryTime(500) + " entry 500");
    // The search starts at size - 2 to step over the final line feed. It finds the one before the
    // last line, and + 1 moves to that line's first character.
    EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), log_.GetEntryTime(1499) + " entry 1499\n");

    NorvLog small;
    // Has to be raised before logging, otherwise the level 1 entry would not be stored.
    small.m_maxLevel = 1;
    // CreateList is not called for these two: BuildLogText works from the log and needs no view.
    CLogMessagesCtl withCode(small, true), plain(small, false);
    small.SetLocation(__FILE__, __LINE__, 1);
    small.LogCode("C042", "%s", "deep");
    small.SetLocation(__FILE__, __LINE__, 0);
    small.Log("%s", "flat");
    const std::string t0 = small.GetEntryTime(0), t1 = small.GetEntryTime(1);
    // With the code column on, an entry without a code leaves it empty, hence the two spaces
    // before "flat".
    EXPECT_EQ(withCode.BuildLogText(), t0 + " C042 *DEBUG* deep\n" + t1 + "  flat\n");
    EXPECT_EQ(plain.BuildLogText(), t0 + " *DEBUG* deep\n" + t1 + " flat\n");
}

TEST_F(LogListTest, save_writes_crlf_lines_where_the_user_chooses_and_reports_failure)
{
    auto list = MakeList();
    LogMany(0, 3);
    const auto file = dir_ / "chosen.log";
    // The answer is queued before the command that asks for it, and serves one dialog. The last
    // save in this test finds none left, which counts as cancelled.
    prompts_.AnswerFile(file.string());
    list->OnCmdMsg(ID_LOG_SAVE_TO_FILE, ui::CmdCode::Execute, nullptr);
    ASSERT_EQ(prompts_.fileDialogs.size(), 1u);
    const ui::FileRequest& r = prompts_.fileDialogs[0];
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.defaultExt, "log");
    EXPECT_EQ(r.fileName, "Norvek.log");
    EXPECT_EQ(r.filter, "Norvek log (*.log)|*.log|All Files (*.*)|*.*||");
    EXPECT_TRUE(r.flags & OFN_OVERWRITEPROMPT);
    std::string expected;
    // In the file the lines end in CR LF, while BuildLogText uses a bare line feed.
    for (int i = 0; i < 3; ++i)
        expected += log_.GetEntryTime(i) + " entry " + std::to_string(i) + "\r\n";
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_TRUE(prompts_.messageBoxes.empty());

    // The folder does not exist, so the file cannot be opened and the user gets a message.
    prompts_.AnswerFile((dir_ / "missing-folder" / "x.log").string());
    list->OnCmdMsg(ID_LOG_SAVE_TO_FILE, ui::CmdCode::Execute, nullptr);
    EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"Cannot open output file!"}));
    // Cancelled: nothing happens.
    list->OnCmdMsg(ID_LOG_SAVE_TO_FILE, ui::CmdCode::Execute, nullptr);
    EXPECT_EQ(prompts_.messageBoxes.size(), 1u);
}

TEST_F(LogListTest, entries_logged_on_other_threads_arrive_through_posted_notices)
{
    auto list = MakeList();
    std::vector<std::thread> threads;
    // Four threads with 500 entries each make 2000, twice what the log keeps. Which ones remain
    // depends on the scheduling, so rows are compared with the log by index and not with fixed
    // texts.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 500; ++i) {
                log_.SetLocation(__FILE__, __LINE__, 0);
                log_.Log("thread %d entry %d", t, i);
            }
        });
    // After the joins no more entries can come, so one Pump on this thread delivers the remaining
    // notices.
    for (auto& th : threads)
        th.join();
    Pump();
    ASSERT_EQ(list->GetRowCount(), 1000);
    EXPECT_EQ(Message(*list, 999), log_.GetEntryMessage(log_.m_lastIndex.load()));
    EXPECT_EQ(Message(*list, 0), log_.GetEntryMessage(log_.m_lastIndex.load() - 999));
}

TEST_F(LogListTest, message_pane_options_map_ShowDebugLevel_to_the_log_level)
{
    CMessagesPane pane(true, log_);
    EXPECT_EQ(pane.GetPaneId(), 46063);
    EXPECT_EQ(pane.GetTitle(), "Messages");
    EXPECT_EQ(pane.GetDefaultSize(), QSize(500, 200));
    pugi::xml_document doc;
    pugi::xml_node section = doc.append_child("Messages_46063_101");
    {
        // True means reading. The section has no attributes yet, so the level of 1 comes from the
        // default.
        CNorvPropExchange missing(section, true);
        pane.ExchangeOptions(missing);
        EXPECT_EQ(log_.m_maxLevel.load(), 1);
    }
    log_.m_maxLevel = 0;
    {
        CNorvPropExchange out(section, false);
        pane.ExchangeOptions(out);
        EXPECT_STREQ(section.attribute("ShowDebugLevel").value(), "false");
        // A pugixml attribute handle tests false when the attribute does not exist: nothing was
        // written for the toolbar.
        EXPECT_FALSE(section.attribute("m_bShowToolbar"));
    }
    // Set to the opposite of the stored value, so the 0 below can only come from reading it.
    log_.m_maxLevel = 1;
    CNorvPropExchange in(section, true);
    pane.ExchangeOptions(in);
    EXPECT_EQ(log_.m_maxLevel.load(), 0);

    QWidget* client = pane.CreateClient(&parent_);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(pane.GetList()->GetColumnCount(), 3);
    EXPECT_EQ(pane.GetClientWidget(), client);
}

TEST(SupportMail, mailto_url_carries_subject_and_body)
{
    // Subject and body are percent-encoded: a space becomes %20 and not a plus sign, which a
    // mailto link would keep as a plus. Colon and slash are encoded too.
    EXPECT_EQ(SupportMailUrl("Log Output", "file: /tmp/a b/Norvek.log"),
              "mailto:support@norvek.com?subject=Log%20Output&body=file%3A%20%2Ftmp%2Fa%20b%2FNorvek.log");
}

} // namespace
