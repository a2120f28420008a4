// The win-queue pump inside Qt's event loop: messages posted and sent from other threads reach
// a window of the UI thread through the wake-up, window timers fire, WM_QUIT ends the loop with
// its exit code.
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/ui/winapp.h"
#include "platform/ui/wnd.h"

namespace {

// Test ids sit above WM_USER, the range Windows leaves to a window class. The modal test below
// takes WM_USER + 10 for itself, so a new id here must not reuse that value.
constexpr UINT WM_TEST_VALUE = WM_USER + 1;
constexpr UINT WM_TEST_QUIT = WM_USER + 2;
constexpr UINT WM_TEST_ADD = WM_USER + 3;

// The window shared by the pump tests. Its members are plain, unlocked data: worker threads get
// only the HWND, the handlers write on the UI thread, and the tests read the results after Run has
// returned.
class CTestWnd : public ui::CWnd {
public:
    LRESULT OnValue(WPARAM w, LPARAM)
    {
        values.push_back(static_cast<int>(w));
        // The flag latches: one call on a wrong thread makes it false, and later correct calls
        // cannot set it back.
        onUiThread = onUiThread && std::this_thread::get_id() == uiThread;
        return 0;
    }
    // Carries the exit code in wParam, so posting 17 makes Run return 17.
    LRESULT OnQuit(WPARAM w, LPARAM)
    {
        ::PostQuitMessage(static_cast<int>(w));
        return 0;
    }
    LRESULT OnAdd(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w) + l; }

    LRESULT OnMessage(UINT m, WPARAM w, LPARAM l) override
    {
        static const win::MessageMap<CTestWnd> kMap{
            {WM_TEST_VALUE, &CTestWnd::OnValue}, {WM_TEST_QUIT, &CTestWnd::OnQuit}, {WM_TEST_ADD, &CTestWnd::OnAdd}};
        if (kMap.Find(m))
            return kMap.Dispatch(*this, GetSafeHwnd(), m, w, l);
        // Ids outside the map need the base class: the handle test relies on its default answer to
        // WM_CLOSE.
        return ui::CWnd::OnMessage(m, w, l);
    }

    void OnTimer(UINT_PTR id) override
    {
        // The id is tested first, so other timers do not raise ticks. The third tick stops the
        // timer before asking for the quit, which keeps ticks at exactly 3.
        if (id == 7 && ++ticks == 3) {
            KillTimer(7);
            ::PostQuitMessage(3);
        }
    }

    // Taken at construction, so the window must be built on the thread that will run the loop.
    std::thread::id uiThread = std::this_thread::get_id();
    std::vector<int> values;
    bool onUiThread = true;
    int ticks = 0;
};

// A stuck loop fails the test instead of hanging it.
void Watchdog()
{
    // The timer fires only inside a running event loop, so it is armed before Run. No test expects
    // -99, so that code shows up as a failure.
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(-99); });
}

TEST(UiMessagePump, messages_posted_from_another_thread_are_dispatched_by_the_qt_loop)
{
    ui::CWinApp app("Pump Test");
    CTestWnd wnd;
    ASSERT_TRUE(wnd.CreateWnd(new QLabel));
    HWND h = wnd.GetSafeHwnd();
    ASSERT_TRUE(IsWindow(h));

    constexpr int kCount = 200;
    std::thread worker([h] {
        for (int i = 0; i < kCount; ++i)
            PostMessageA(h, WM_TEST_VALUE, static_cast<WPARAM>(i), 0);
        // Posted last by the same thread, so all 200 values are handled before the loop ends.
        PostMessageA(h, WM_TEST_QUIT, 17, 0);
    });
    Watchdog();
    int code = app.Run();
    worker.join();

    EXPECT_EQ(code, 17);
    ASSERT_EQ(wnd.values.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(wnd.values[static_cast<std::size_t>(i)], i);
    EXPECT_TRUE(wnd.onUiThread);
}

TEST(UiMessagePump, message_sent_from_another_thread_is_answered_while_the_loop_runs)
{
    ui::CWinApp app("Pump Test");
    CTestWnd wnd;
    ASSERT_TRUE(wnd.CreateWnd(new QLabel));
    HWND h = wnd.GetSafeHwnd();
    std::atomic<LRESULT> answer{0};
    std::thread worker([h, &answer] {
        // Blocks the worker until the UI thread has answered 40 + 2 = 42. Joining the worker
        // before Run would therefore deadlock.
        answer = SendMessageA(h, WM_TEST_ADD, 40, 2);
        PostMessageA(h, WM_TEST_QUIT, 0, 0);
    });
    Watchdog();
    int code = app.Run();
    worker.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(answer.load(), 42);
}

TEST(UiMessagePump, window_timers_fire_and_wm_quit_ends_the_loop_with_its_exit_code)
{
    ui::CWinApp app("Pump Test");
    CTestWnd wnd;
    ASSERT_TRUE(wnd.CreateWnd(new QLabel));
    ASSERT_NE(wnd.SetTimer(7, 10), 0u);
    Watchdog();
    EXPECT_EQ(app.Run(), 3);
    EXPECT_EQ(wnd.ticks, 3);
}

// A handler that runs a modal loop (a message box, a dialog) keeps the queue flowing: messages
// posted meanwhile are dispatched inside the nested loop.
TEST(UiMessagePump, messages_are_dispatched_inside_a_modal_loop_of_a_handler)
{
    class CModalWnd : public CTestWnd {
    public:
        LRESULT OnMessage(UINT m, WPARAM w, LPARAM l) override
        {
            if (m == WM_USER + 10) {
                QEventLoop modal;
                nested = &modal;
                HWND h = GetSafeHwnd();
                std::thread worker([h] { PostMessageA(h, WM_TEST_VALUE, 99, 0); });
                modal.exec();
                // The worker must be joined before it leaves scope, or its destructor ends the
                // program.
                worker.join();
                nested = nullptr;
                // Posted only after the nested loop has ended, so the quit code 11 goes to the
                // outer Run.
                PostMessage(WM_TEST_QUIT, 11);
                return 0;
            }
            // The base handler records the value first; only then is the nested loop told to quit.
            LRESULT r = CTestWnd::OnMessage(m, w, l);
            // A non-null nested proves the message came during modal.exec(). Dispatched later, 99
            // would leave insideModal false.
            if (m == WM_TEST_VALUE && w == 99 && nested) {
                insideModal = true;
                nested->quit();
            }
            return r;
        }
        QEventLoop* nested = nullptr;
        bool insideModal = false;
    };
    ui::CWinApp app("Pump Test");
    CModalWnd wnd;
    ASSERT_TRUE(wnd.CreateWnd(new QLabel));
    // Queued before Run, so the handler opens its modal loop from within the main one.
    wnd.PostMessage(WM_USER + 10);
    Watchdog();
    EXPECT_EQ(app.Run(), 11);
    EXPECT_TRUE(wnd.insideModal);
    EXPECT_EQ(wnd.values, std::vector<int>{99});
}

TEST(UiMessagePump, work_queued_while_no_application_lives_is_pumped_by_the_next_one)
{
    CTestWnd wnd;
    {
        ui::CWinApp first("Pump Test");
        ASSERT_TRUE(wnd.CreateWnd(new QLabel));
    } // its pump clears the wake-up before it goes
    HWND h = wnd.GetSafeHwnd();
    std::thread worker([h] {
        PostMessageA(h, WM_TEST_VALUE, 5, 0);
        PostMessageA(h, WM_TEST_QUIT, 9, 0);
    });
    // Joining here guarantees both messages are queued before the second application exists, so it
    // has to find the backlog without a new post to wake it.
    worker.join(); // posted with no wake-up registered
    ui::CWinApp second("Pump Test");
    Watchdog();
    EXPECT_EQ(second.Run(), 9);
    EXPECT_EQ(wnd.values, std::vector<int>{5});
}

TEST(UiMessagePump, quit_drained_before_run_ends_run_at_once)
{
    ui::CWinApp app("Pump Test");
    ::PostQuitMessage(4);
    // This takes WM_QUIT out of the queue before Run starts. The pump has to remember it with its
    // code, or Run would wait for a quit that has already gone by.
    app.Pump().Pump(); // a nested loop during start-up drains the queue
    EXPECT_TRUE(app.Pump().QuitPending());
    EXPECT_EQ(app.Run(), 4);
    // Run uses up the pending quit, so it cannot end a later loop.
    EXPECT_FALSE(app.Pump().QuitPending());
}

class CFailingApp : public ui::CWinApp {
public:
    CFailingApp() : ui::CWinApp("Failing") {}
    BOOL InitInstance() override { return FALSE; }
    int ExitInstance() override
    {
        // Shows that ExitInstance runs even after InitInstance has failed; its 5 becomes the
        // result of RunApplication.
        exited = true;
        return 5;
    }
    bool exited = false;
};

TEST(UiMessagePump, failed_init_instance_skips_the_loop)
{
    CFailingApp app;
    EXPECT_EQ(ui::RunApplication(app), 5);
    EXPECT_TRUE(app.exited);
}

TEST(UiWindow, handle_lives_from_create_to_destroy)
{
    ui::CWinApp app("Window Test");
    // Declared outside the block so that the stale handle can be checked after the window's
    // destructor has run.
    HWND h = nullptr;
    {
        CTestWnd wnd;
        EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
        ASSERT_TRUE(wnd.CreateWnd(new QLabel));
        h = wnd.GetSafeHwnd();
        EXPECT_TRUE(IsWindow(h));
        EXPECT_EQ(ui::CWnd::FromHandle(h), &wnd);
        // Sent on the window's own thread, so the answer 1 + 2 = 3 comes back with no loop
        // running.
        EXPECT_EQ(wnd.SendMessage(WM_TEST_ADD, 1, 2), 3);
        EXPECT_FALSE(wnd.CreateWnd(new QLabel)); // exists already
    }
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(ui::CWnd::FromHandle(h), nullptr);

    CTestWnd closed;
    ASSERT_TRUE(closed.CreateWnd(new QLabel));
    HWND c = closed.GetSafeHwnd();
    closed.SendMessage(WM_CLOSE); // the default close destroys the window
    EXPECT_FALSE(IsWindow(c));
    EXPECT_EQ(closed.GetSafeHwnd(), nullptr);
}

class CRefusingWnd : public ui::CWnd {
protected:
    // A result of -1 makes CreateWnd fail and leaves the window without a handle.
    int OnCreate() override { return -1; }
};

TEST(UiWindow, create_fails_when_on_create_refuses)
{
    ui::CWinApp app("Window Test");
    CRefusingWnd wnd;
    EXPECT_FALSE(wnd.CreateWnd(new QLabel));
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
}

} // namespace
