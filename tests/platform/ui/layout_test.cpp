// The docking-pane layout: saved to XML, the frame destroyed and rebuilt from the file with the
// panes at the same places; damaged files fall back to the default layout.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDockWidget>
#include <QLabel>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QToolTip>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/ui/frame.h"
#include "platform/ui/winapp.h"
#include "platform/win/diag.h"
#include "support/temp_dir.h"

namespace {

using ui::DockSide;

// A frame whose panes are made from their ids: 101..109 are known, anything else is not.
class CLayoutFrame : public ui::CFrameWnd {
public:
    ui::DockingPane* MakePane(int id, DockSide side, ui::DockingPane* neighbour = nullptr, QSize size = {200, 150})
    {
        ui::DockingPane* p = GetDockingPaneManager()->CreatePane(id, size, side, neighbour);
        if (p) {
            p->SetTitle("Pane " + std::to_string(id));
            p->SetIconID(46000 + id);
            p->Attach(new QLabel(QString("content %1").arg(id)));
        }
        return p;
    }
    ui::DockingPane* Pane(int id) const { return GetDockingPaneManager()->FindPane(id); }

    int defaultLayouts = 0;
    std::vector<int> madeFor;

protected:
    void CreateDefaultLayout() override
    {
        ++defaultLayouts;
        MakePane(101, DockSide::Left);
        MakePane(102, DockSide::Bottom);
    }
    ui::DockingPane* CreatePaneForId(int iconId, int paneId) override
    {
        if (paneId < 101 || paneId > 109 || iconId != 46000 + paneId)
            return nullptr;
        madeFor.push_back(paneId);
        return MakePane(paneId, DockSide::Left);
    }
};

// Calls `seen` for each event of one type that a widget gets, while it lives.
class EventSpy : public QObject {
public:
    EventSpy(QWidget* watched, QEvent::Type type, std::function<void()> seen)
        : watched_(watched), type_(type), seen_(std::move(seen))
    {
        watched_->installEventFilter(this);
    }
    ~EventSpy() override
    {
        if (watched_)
            watched_->removeEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == watched_ && e->type() == type_)
            seen_();
        return false;
    }

private:
    QPointer<QWidget> watched_;
    QEvent::Type type_;
    std::function<void()> seen_;
};

// Collects what the layer reports while the test runs.
class DiagnosticLines {
public:
    DiagnosticLines()
    {
        win::SetDiagnosticSink([this](const std::string& line) {
            std::scoped_lock lock(m_);
            lines_.push_back(line);
        });
    }
    ~DiagnosticLines() { win::SetDiagnosticSink(nullptr); }
    std::vector<std::string> Lines()
    {
        std::scoped_lock lock(m_);
        return lines_;
    }

private:
    std::mutex m_;
    std::vector<std::string> lines_;
};

class UiLayoutTest : public ::testing::Test {
protected:
    std::unique_ptr<CLayoutFrame> MakeFrame()
    {
        auto f = std::make_unique<CLayoutFrame>();
        EXPECT_TRUE(f->Create("Layout Test"));
        f->GetMainWindow()->resize(1000, 700);
        f->ShowWindow(SW_SHOW);
        QApplication::processEvents();
        return f;
    }
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    std::map<int, ui::DockingPaneState> StatesById(const ui::DockingLayout& l)
    {
        std::map<int, ui::DockingPaneState> m;
        for (const auto& s : l.panes)
            m[s.id] = s;
        return m;
    }
    void WriteFile(const std::filesystem::path& p, const std::string& text)
    {
        std::ofstream(p, std::ios::binary) << text;
    }
    // The frame's default panes closed, three groups side by side on the left of three tabs
    // each, with two-word titles whose one-line rows are wider than a desktop screen together;
    // the tabs are left out when `tabbed` is false (each pane docked on the right, alone).
    static void MakeWideTabGroups(ui::DockingPaneManager& m, bool tabbed)
    {
        m.ClosePane(m.FindPane(101));
        m.ClosePane(m.FindPane(102));
        ui::DockingPane* previous = nullptr;
        std::vector<ui::DockingPane*> firsts;
        for (int g = 0; g < 3; ++g) {
            previous = m.CreatePane(200 + 10 * g, QSize(200, 150), DockSide::Left, previous);
            previous->SetTitle("Visualizations " + std::to_string(g));
            firsts.push_back(previous);
        }
        Settle();
        for (int g = 0; g < 3; ++g)
            for (int t = 1; t < 3; ++t) {
                ui::DockingPane* p = m.CreatePane(200 + 10 * g + t, QSize(200, 150), DockSide::Right);
                p->SetTitle("Source number" + std::to_string(t));
                if (tabbed)
                    m.AttachPane(p, firsts[static_cast<std::size_t>(g)]);
            }
        Settle();
    }
    static std::vector<QTabBar*> ShownTabRows(QMainWindow* w)
    {
        std::vector<QTabBar*> out;
        for (QTabBar* bar : w->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
            if (bar->isVisible() && bar->count() > 1)
                out.push_back(bar);
        return out;
    }

    ui::CWinApp app_{"Layout Test"};
    norv::test::TempDir dir_;
};

TEST_F(UiLayoutTest, docked_tabbed_floating_and_closed_panes_stand_at_the_same_places_after_rebuild)
{
    const std::filesystem::path file = dir_ / "frame_gui.xml";
    const QRect floatRect(300, 200, 320, 240);
    ui::DockingLayout before;
    {
        auto f = MakeFrame();
        ui::DockingPaneManager* m = f->GetDockingPaneManager();
        ui::DockingPane* a = f->MakePane(101, DockSide::Left);
        ui::DockingPane* b = f->MakePane(102, DockSide::Left);
        m->AttachPane(b, a);                             // a and b tabbed
        ui::DockingPane* c = f->MakePane(103, DockSide::Bottom);
        ui::DockingPane* d = f->MakePane(104, DockSide::Right);
        m->FloatPane(d, floatRect);                      // floating
        f->MakePane(105, DockSide::Left);                // second group on the left
        ui::DockingPane* g = f->MakePane(106, DockSide::Right);
        ui::DockingPane* h = f->MakePane(107, DockSide::Bottom);
        m->AttachPane(h, c);                             // c and h tabbed, h closed
        Settle();
        m->ShowPane(a);                                  // a is the selected tab
        m->ClosePane(g);
        m->ClosePane(h);
        Settle();
        before = m->GetLayout();
        ASSERT_TRUE(f->SaveLayoutFile(file));
    } // the frame is destroyed
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "frame_gui.xml.tmp"));

    auto f = MakeFrame();
    ASSERT_TRUE(f->LoadLayoutFile(file)) << f->GetLayoutError();
    Settle();
    EXPECT_EQ(f->defaultLayouts, 0);
    EXPECT_EQ(f->madeFor.size(), 7u);
    auto was = StatesById(before);
    auto now = StatesById(f->GetDockingPaneManager()->GetLayout());
    ASSERT_EQ(now.size(), was.size());

    // What the layout was meant to hold.
    EXPECT_EQ(was[101].side, DockSide::Left);
    EXPECT_EQ(was[101].group, was[102].group);
    EXPECT_NE(was[105].group, was[101].group);
    EXPECT_TRUE(was[101].selected);
    EXPECT_FALSE(was[102].selected);
    EXPECT_TRUE(was[104].floating);
    EXPECT_EQ(was[104].floatRect, floatRect);
    EXPECT_FALSE(was[106].visible);
    EXPECT_FALSE(was[107].visible);
    EXPECT_EQ(was[107].group, was[103].group);

    for (auto& [id, s] : was) {
        SCOPED_TRACE("pane " + std::to_string(id));
        const ui::DockingPaneState& n = now[id];
        EXPECT_EQ(n.iconId, s.iconId);
        EXPECT_EQ(n.title, s.title);
        EXPECT_EQ(n.side, s.side);
        EXPECT_EQ(n.group, s.group);
        EXPECT_EQ(n.tab, s.tab);
        EXPECT_EQ(n.selected, s.selected);
        EXPECT_EQ(n.floating, s.floating);
        EXPECT_EQ(n.visible, s.visible);
        if (s.floating) {
            EXPECT_EQ(n.floatRect, s.floatRect);
        }
    }

    // And the Qt widgets agree.
    QMainWindow* w = f->GetMainWindow();
    EXPECT_TRUE(w->tabifiedDockWidgets(f->Pane(101)->GetDockWidget()).contains(f->Pane(102)->GetDockWidget()));
    EXPECT_EQ(w->dockWidgetArea(f->Pane(103)->GetDockWidget()), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(f->Pane(104)->GetDockWidget()->isFloating());
    EXPECT_EQ(f->Pane(104)->GetDockWidget()->geometry(), floatRect);
    EXPECT_TRUE(f->Pane(106)->GetDockWidget()->isHidden());
    EXPECT_TRUE(f->Pane(106)->IsClosed());
    EXPECT_FALSE(f->Pane(105)->IsClosed());
}

// A hand-written file in the format the layout reader takes.
TEST_F(UiLayoutTest, golden_layout_file_places_its_panes)
{
    const std::filesystem::path file = dir_ / "golden.xml";
    WriteFile(file,
              "<?xml version=\"1.0\"?>\r\n"
              "<Settings>\r\n"
              "  <DockingPane Version=\"1\" PaneCount=\"3\" CaptionsHidden=\"0\">\r\n"
              "    <Pane Id=\"103\" IconId=\"46103\" Title=\"Pane 103\" Side=\"Bottom\" Group=\"0\" Tab=\"1\""
              " Selected=\"1\" Floating=\"0\" Visible=\"1\" Width=\"400\" Height=\"200\"/>\r\n"
              "    <Pane Id=\"101\" IconId=\"46101\" Title=\"Pane 101\" Side=\"Bottom\" Group=\"0\" Tab=\"0\""
              " Selected=\"0\" Floating=\"0\" Visible=\"1\" Width=\"400\" Height=\"200\"/>\r\n"
              "    <Pane Id=\"108\" IconId=\"46108\" Title=\"Pane 108\" Side=\"Right\" Group=\"0\" Tab=\"0\""
              " Floating=\"1\" Visible=\"1\" FloatX=\"120\" FloatY=\"80\" FloatWidth=\"250\" FloatHeight=\"180\"/>\r\n"
              "  </DockingPane>\r\n"
              "</Settings>\r\n");
    auto f = MakeFrame();
    ASSERT_TRUE(f->LoadLayoutFile(file)) << f->GetLayoutError();
    Settle();
    QMainWindow* w = f->GetMainWindow();
    EXPECT_EQ(w->dockWidgetArea(f->Pane(101)->GetDockWidget()), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(w->tabifiedDockWidgets(f->Pane(101)->GetDockWidget()).contains(f->Pane(103)->GetDockWidget()));
    EXPECT_TRUE(f->Pane(108)->IsFloating());
    EXPECT_EQ(f->Pane(108)->GetDockWidget()->geometry(), QRect(120, 80, 250, 180));
    auto now = StatesById(f->GetDockingPaneManager()->GetLayout());
    EXPECT_EQ(now[101].tab, 0);
    EXPECT_EQ(now[103].tab, 1);
    EXPECT_TRUE(now[103].selected);
    EXPECT_EQ(now[103].iconId, 46103);
}

struct DamagedCase {
    const char* name;
    const char* text;
};

// A pane line with the given attributes replaced into an otherwise sound file.
std::string Layout(const std::string& section, const std::string& panes)
{
    return "<?xml version=\"1.0\"?>\n<Settings>\n  <DockingPane " + section + ">\n" + panes + "  </DockingPane>\n</Settings>\n";
}
const std::string kPaneA =
    "    <Pane Id=\"103\" IconId=\"46103\" Side=\"Left\" Group=\"0\" Tab=\"0\" Floating=\"0\" Visible=\"1\"/>\n";
const std::string kPaneB =
    "    <Pane Id=\"104\" IconId=\"46104\" Side=\"Top\" Group=\"0\" Tab=\"0\" Floating=\"0\" Visible=\"1\"/>\n";

TEST_F(UiLayoutTest, damaged_layout_falls_back_to_the_default_layout)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not XML", "this is not <xml"},
        {"empty file", ""},
        {"wrong root", "<Other><DockingPane Version=\"1\" PaneCount=\"0\"/></Other>"},
        {"section missing", "<Settings/>"},
        {"unknown version", Layout("Version=\"2\" PaneCount=\"2\"", kPaneA + kPaneB)},
        {"count larger than present", Layout("Version=\"1\" PaneCount=\"3\"", kPaneA + kPaneB)},
        {"huge count", Layout("Version=\"1\" PaneCount=\"2147483647\"", kPaneA + kPaneB)},
        {"count smaller than present", Layout("Version=\"1\" PaneCount=\"1\"", kPaneA + kPaneB)},
        {"count not a number", Layout("Version=\"1\" PaneCount=\"2x\"", kPaneA + kPaneB)},
        {"no pane that can be made", Layout("Version=\"1\" PaneCount=\"1\"",
                                            "    <Pane Id=\"999\" IconId=\"46999\" Side=\"Left\" Group=\"0\" Tab=\"0\""
                                            " Floating=\"0\" Visible=\"1\"/>\n")},
        {"negative width", Layout("Version=\"1\" PaneCount=\"1\"",
                                  "    <Pane Id=\"103\" IconId=\"46103\" Side=\"Left\" Group=\"0\" Tab=\"0\""
                                  " Floating=\"0\" Visible=\"1\" Width=\"-5\" Height=\"10\"/>\n")},
        {"negative float height", Layout("Version=\"1\" PaneCount=\"1\"",
                                         "    <Pane Id=\"103\" IconId=\"46103\" Side=\"Left\" Group=\"0\" Tab=\"0\""
                                         " Floating=\"1\" Visible=\"1\" FloatWidth=\"50\" FloatHeight=\"-1\"/>\n")},
        {"negative group", Layout("Version=\"1\" PaneCount=\"1\"",
                                  "    <Pane Id=\"103\" IconId=\"46103\" Side=\"Left\" Group=\"-1\" Tab=\"0\""
                                  " Floating=\"0\" Visible=\"1\"/>\n")},
        {"unknown side", Layout("Version=\"1\" PaneCount=\"1\"",
                                "    <Pane Id=\"103\" IconId=\"46103\" Side=\"Middle\" Group=\"0\" Tab=\"0\""
                                " Floating=\"0\" Visible=\"1\"/>\n")},
        {"repeated id", Layout("Version=\"1\" PaneCount=\"2\"", kPaneA + kPaneA)},
        {"missing id", Layout("Version=\"1\" PaneCount=\"1\"",
                              "    <Pane IconId=\"46103\" Side=\"Left\" Group=\"0\" Tab=\"0\" Floating=\"0\""
                              " Visible=\"1\"/>\n")},
        {"arrangement not base64", Layout("Version=\"1\" PaneCount=\"2\"",
                                          kPaneA + kPaneB + "    <Arrangement Version=\"1\">*not base64*</Arrangement>\n")},
        {"arrangement of an unknown version", Layout("Version=\"1\" PaneCount=\"2\"",
                                                     kPaneA + kPaneB + "    <Arrangement Version=\"7\">AAAA</Arrangement>\n")},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        DiagnosticLines diag;
        const std::filesystem::path file = dir_ / "damaged.xml";
        WriteFile(file, text);
        auto f = MakeFrame();
        f->MakePane(105, DockSide::Right); // a pane from before the load does not survive it
        EXPECT_FALSE(f->LoadLayoutFile(file));
        EXPECT_TRUE(f->LayoutRefused());
        EXPECT_FALSE(f->GetLayoutError().empty());
        EXPECT_EQ(f->defaultLayouts, 1);
        std::vector<int> ids;
        for (ui::DockingPane* p : f->GetDockingPaneManager()->GetPanes())
            ids.push_back(p->GetID());
        EXPECT_EQ(ids, (std::vector<int>{101, 102}));
        auto lines = diag.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("refused"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("default layout"), std::string::npos) << lines[0];
    }
}

// A layout naming a pane this frame cannot make (another edition's pane) keeps every other pane
// where it was and says which one was left out.
TEST_F(UiLayoutTest, a_pane_that_cannot_be_made_is_left_out_and_the_rest_of_the_layout_kept)
{
    DiagnosticLines diag;
    const std::filesystem::path file = dir_ / "other_edition.xml";
    WriteFile(file, Layout("Version=\"1\" PaneCount=\"3\"",
                           kPaneA +
                               "    <Pane Id=\"999\" IconId=\"46999\" Side=\"Left\" Group=\"0\" Tab=\"1\""
                               " Floating=\"0\" Visible=\"1\"/>\n" +
                               kPaneB));
    auto f = MakeFrame();
    ASSERT_TRUE(f->LoadLayoutFile(file)) << f->GetLayoutError();
    Settle();
    EXPECT_FALSE(f->LayoutRefused());
    EXPECT_EQ(f->defaultLayouts, 0);
    std::set<int> ids;
    for (ui::DockingPane* p : f->GetDockingPaneManager()->GetPanes())
        ids.insert(p->GetID());
    EXPECT_EQ(ids, (std::set<int>{103, 104}));
    EXPECT_EQ(f->GetMainWindow()->dockWidgetArea(f->Pane(104)->GetDockWidget()), Qt::TopDockWidgetArea);
    auto lines = diag.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pane 999"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("left out"), std::string::npos) << lines[0];
}

// Panes split beside each other inside one side, with the splitters moved by the user, come
// back with the same splits and sizes; an arrangement that names panes not there leaves the
// groups' places.
TEST_F(UiLayoutTest, splits_inside_a_side_and_their_sizes_come_back_after_rebuild)
{
    const std::filesystem::path file = dir_ / "nested.xml";
    std::map<int, QRect> before;
    {
        auto f = MakeFrame();
        ui::DockingPaneManager* m = f->GetDockingPaneManager();
        ui::DockingPane* a = f->MakePane(101, DockSide::Left);
        ui::DockingPane* b = f->MakePane(102, DockSide::Right, a);   // right of a, inside the left side
        f->MakePane(103, DockSide::Bottom, b);                        // below b
        f->MakePane(104, DockSide::Bottom);
        Settle();
        QMainWindow* w = f->GetMainWindow();
        w->resizeDocks({a->GetDockWidget()}, {180}, Qt::Horizontal);
        w->resizeDocks({b->GetDockWidget()}, {120}, Qt::Vertical);
        Settle();
        for (ui::DockingPane* p : m->GetPanes())
            before[p->GetID()] = p->GetDockWidget()->geometry();
        ASSERT_TRUE(f->SaveLayoutFile(file));
    }
    auto f = MakeFrame();
    ASSERT_TRUE(f->LoadLayoutFile(file)) << f->GetLayoutError();
    Settle();
    for (const auto& [id, r] : before) {
        SCOPED_TRACE("pane " + std::to_string(id));
        ASSERT_NE(f->Pane(id), nullptr);
        const QRect now = f->Pane(id)->GetDockWidget()->geometry();
        EXPECT_LE(std::abs(now.x() - r.x()), 2);
        EXPECT_LE(std::abs(now.y() - r.y()), 2);
        EXPECT_LE(std::abs(now.width() - r.width()), 2);
        EXPECT_LE(std::abs(now.height() - r.height()), 2);
    }

    // The same file with one pane left out: read by the groups alone.
    {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(file.c_str()));
        pugi::xml_node section = doc.child("Settings").child("DockingPane");
        section.remove_child(section.find_child_by_attribute("Pane", "Id", "104"));
        section.attribute("PaneCount") = 3;
        ASSERT_TRUE(doc.save_file((dir_ / "fewer.xml").c_str()));
    }
    auto g = MakeFrame();
    ASSERT_TRUE(g->LoadLayoutFile(dir_ / "fewer.xml")) << g->GetLayoutError();
    Settle();
    for (int id : {101, 102, 103}) {
        ASSERT_NE(g->Pane(id), nullptr);
        EXPECT_TRUE(g->Pane(id)->GetDockWidget()->isVisible()) << id;
    }
    EXPECT_EQ(g->Pane(104), nullptr);

    // Read while the frame is hidden: placed when it shows at the size the splits were taken
    // at; a frame that opens at another size keeps the groups' places, every pane with room.
    for (const QSize opening : {QSize(1000, 700), QSize(640, 420)}) {
        SCOPED_TRACE(std::to_string(opening.width()) + "x" + std::to_string(opening.height()));
        auto h = std::make_unique<CLayoutFrame>();
        ASSERT_TRUE(h->Create("Layout Test"));
        ASSERT_TRUE(h->LoadLayoutFile(file)) << h->GetLayoutError();
        h->GetMainWindow()->resize(opening);
        h->ShowWindow(SW_SHOW);
        ui::DockingPaneManager* m = h->GetDockingPaneManager();
        const QDeadlineTimer limit(10000);
        while (m->SettlePending() && !limit.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(m->SettlePending());
        for (const auto& [id, r] : before) {
            SCOPED_TRACE("pane " + std::to_string(id));
            const QRect now = h->Pane(id)->GetDockWidget()->geometry();
            if (opening == QSize(1000, 700)) {
                EXPECT_LE(std::abs(now.width() - r.width()), 2);
                EXPECT_LE(std::abs(now.height() - r.height()), 2);
            }
            EXPECT_GT(now.height(), 20);
            EXPECT_GT(now.width(), 20);
        }
    }
}

// A pane's hosted window keeps 64 x 64 however small the frame is made and however the
// splitters are dragged, with captions drawn or hidden: the frame's least size holds it; a
// hosted window that asks for more keeps what it asks.
TEST_F(UiLayoutTest, a_hosted_window_keeps_its_least_room_when_the_frame_is_made_small)
{
    auto f = MakeFrame();
    ui::DockingPaneManager* m = f->GetDockingPaneManager();
    QMainWindow* w = f->GetMainWindow();
    ui::DockingPane* top = f->MakePane(103, DockSide::Left);
    ui::DockingPane* middle = f->MakePane(104, DockSide::Bottom, top);
    ui::DockingPane* below = f->MakePane(105, DockSide::Bottom, middle);
    ui::DockingPane* tall = f->MakePane(106, DockSide::Right);
    tall->GetChild()->setMinimumHeight(120);
    Settle();
    auto cramped = [&] {
        std::string out;
        for (ui::DockingPane* p : m->GetPanes()) {
            const QWidget* content = p->GetChild();
            if (p->IsClosed() || !content || !content->isVisible())
                continue;
            const int least = p == tall ? 120 : ui::DockingPane::kLeastContent;
            if (content->width() < ui::DockingPane::kLeastContent || content->height() < least)
                out += " " + std::to_string(p->GetID()) + " " + std::to_string(content->width()) + "x" +
                       std::to_string(content->height());
        }
        return out;
    };
    for (const bool captions : {true, false}) {
        SCOPED_TRACE(captions ? "captions drawn" : "captions hidden");
        m->ShowCaptions(captions);
        w->resize(1000, 700);
        Settle();
        w->resizeDocks({top->GetDockWidget(), middle->GetDockWidget(), below->GetDockWidget()}, {600, 1, 1},
                       Qt::Vertical);
        w->resizeDocks({top->GetDockWidget(), tall->GetDockWidget()}, {1, 1}, Qt::Horizontal);
        Settle();
        EXPECT_EQ(cramped(), "") << "after the splitters were dragged";
        w->resize(120, 120);
        Settle();
        EXPECT_EQ(cramped(), "") << "in a frame made " << w->width() << "x" << w->height();
        EXPECT_GT(w->height(), 120);
    }
}

TEST_F(UiLayoutTest, missing_layout_file_builds_the_default_layout_quietly)
{
    DiagnosticLines diag;
    auto f = MakeFrame();
    EXPECT_FALSE(f->LoadLayoutFile(dir_ / "none.xml"));
    EXPECT_FALSE(f->LayoutRefused());
    EXPECT_EQ(f->defaultLayouts, 1);
    EXPECT_NE(f->Pane(101), nullptr);
    EXPECT_NE(f->Pane(102), nullptr);
    EXPECT_TRUE(diag.Lines().empty());
}

TEST_F(UiLayoutTest, pane_manager_refuses_taken_ids_and_destroys_panes)
{
    auto f = MakeFrame();
    ui::DockingPaneManager* m = f->GetDockingPaneManager();
    ASSERT_NE(f->MakePane(101, DockSide::Left), nullptr);
    EXPECT_EQ(m->CreatePane(101, QSize(10, 10), DockSide::Left), nullptr);
    EXPECT_EQ(m->CreatePane(0, QSize(10, 10), DockSide::Left), nullptr);
    ui::DockingPane* p = f->MakePane(102, DockSide::Top);
    m->ActivatePane(p);
    EXPECT_EQ(m->GetActivePane(), p);
    m->DestroyPane(p);
    EXPECT_EQ(m->FindPane(102), nullptr);
    EXPECT_EQ(m->GetActivePane(), nullptr);

    // Captions hidden survive a save and load.
    m->ShowCaptions(false);
    const std::filesystem::path file = dir_ / "captions.xml";
    ASSERT_TRUE(f->SaveLayoutFile(file));
    auto g = MakeFrame();
    ASSERT_TRUE(g->LoadLayoutFile(file)) << g->GetLayoutError();
    EXPECT_FALSE(g->GetDockingPaneManager()->CaptionsShown());
    EXPECT_NE(g->Pane(101)->GetDockWidget()->titleBarWidget(), nullptr);
}

TEST_F(UiLayoutTest, user_closing_a_pane_is_notified)
{
    class CNotifyFrame : public CLayoutFrame {
    public:
        std::vector<std::pair<ui::DockingNotify, int>> seen;

    protected:
        bool OnDockingNotify(const ui::DockingNotification& n) override
        {
            seen.emplace_back(n.code, n.pane->GetID());
            if (n.code == ui::DockingNotify::Action && n.action == ui::DockingAction::Closed)
                GetDockingPaneManager()->DestroyPane(n.pane);
            return true;
        }
    };
    CNotifyFrame f;
    ASSERT_TRUE(f.Create("Notify"));
    f.ShowWindow(SW_SHOW);
    ui::DockingPane* p = f.MakePane(101, DockSide::Left);
    f.GetDockingPaneManager()->ShowPane(p);
    p->GetDockWidget()->close(); // what the close button does
    QApplication::processEvents();
    EXPECT_EQ(f.Pane(101), nullptr);
    ASSERT_FALSE(f.seen.empty());
    EXPECT_EQ(f.seen.front().first, ui::DockingNotify::Showing);
    EXPECT_EQ(f.seen.back().first, ui::DockingNotify::Action);
}

TEST_F(UiLayoutTest, a_docked_pane_keeps_its_floating_rectangle)
{
    auto f = MakeFrame();
    ui::DockingPaneManager* m = f->GetDockingPaneManager();
    ui::DockingPane* p = f->MakePane(101, DockSide::Right);
    const QRect r(50, 60, 300, 200);
    m->FloatPane(p, r);
    Settle();
    m->DockPane(p, DockSide::Top);
    Settle();
    auto states = StatesById(m->GetLayout());
    EXPECT_FALSE(states[101].floating);
    EXPECT_EQ(states[101].side, DockSide::Top);
    EXPECT_EQ(states[101].floatRect, r);

    const std::filesystem::path file = dir_ / "float.xml";
    ASSERT_TRUE(f->SaveLayoutFile(file));
    auto g = MakeFrame();
    ASSERT_TRUE(g->LoadLayoutFile(file)) << g->GetLayoutError();
    g->GetDockingPaneManager()->FloatPane(g->Pane(101), QRect()); // floats where it was
    Settle();
    EXPECT_EQ(g->Pane(101)->GetDockWidget()->geometry(), r);
}

TEST_F(UiLayoutTest, right_click_on_a_pane_or_its_tab_names_the_pane)
{
    class CMenuFrame : public CLayoutFrame {
    public:
        std::vector<int> menuFor;

    protected:
        bool OnDockingNotify(const ui::DockingNotification& n) override
        {
            if (n.code == ui::DockingNotify::ContextMenu)
                menuFor.push_back(n.pane->GetID());
            return true;
        }
    };
    CMenuFrame f;
    ASSERT_TRUE(f.Create("Menus"));
    f.GetMainWindow()->resize(800, 600);
    f.ShowWindow(SW_SHOW);
    ui::DockingPane* a = f.MakePane(101, DockSide::Left);
    ui::DockingPane* b = f.MakePane(102, DockSide::Left);
    f.GetDockingPaneManager()->AttachPane(b, a);
    Settle();

    QContextMenuEvent onPane(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QApplication::sendEvent(a->GetDockWidget(), &onPane);
    ASSERT_EQ(f.menuFor, std::vector<int>{101});

    QTabBar* tabs = nullptr;
    for (QTabBar* t : f.GetMainWindow()->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (t->count() == 2)
            tabs = t;
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < 2; ++i) {
        QPoint at = tabs->tabRect(i).center();
        QContextMenuEvent onTab(QContextMenuEvent::Mouse, at, tabs->mapToGlobal(at));
        QApplication::sendEvent(tabs, &onTab);
    }
    ASSERT_EQ(f.menuFor.size(), 3u);
    EXPECT_EQ(std::set<int>(f.menuFor.begin() + 1, f.menuFor.end()), (std::set<int>{101, 102}));
}

} // namespace

namespace {

// Labels of several words go on two lines at the space that leaves the narrower widest line.
TEST(DockingTabLabels, A_label_of_several_words_splits_at_the_space_nearest_its_middle)
{
    const QFontMetrics fm(QApplication::font());
    const struct {
        const char* label;
        QStringList lines;
    } cases[] = {
        {"Experiments", {"Experiments"}},
        {"Source 465nm", {"Source", "465nm"}},
        {"Visualizations 560nm", {"Visualizations", "560nm"}},
        {"", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::DockingPaneManager::SplitTabLabel(c.label, fm), c.lines) << c.label;
    // Three words: no other split leaves a narrower widest line.
    const QString three = "Track Group View";
    const QStringList got = ui::DockingPaneManager::SplitTabLabel(three, fm);
    ASSERT_EQ(got.size(), 2);
    const int widest = std::max(fm.horizontalAdvance(got[0]), fm.horizontalAdvance(got[1]));
    for (const auto& [a, b] : {std::pair<QString, QString>{"Track", "Group View"}, {"Track Group", "View"}})
        EXPECT_LE(widest, std::max(fm.horizontalAdvance(a), fm.horizontalAdvance(b)));
}

// Groups side by side whose one-line tab rows would make the frame wider than its screen: the
// rows that gain most go compact until the frame fits, every row shows all its tabs, and a row
// left alone goes back to one line.
TEST_F(UiLayoutTest, tab_rows_too_wide_for_the_screen_go_compact_and_never_scroll)
{
    auto f = MakeFrame();
    ui::DockingPaneManager* m = f->GetDockingPaneManager();
    QMainWindow* w = f->GetMainWindow();
    const int room = w->screen()->availableGeometry().width();
    // Three groups side by side on the left, each with three tabs of two-word titles, alone.
    MakeWideTabGroups(*m, true);
    auto rows = [&] { return ShownTabRows(w); };
    ASSERT_EQ(rows().size(), 3u);
    int compact = 0;
    for (QTabBar* bar : rows()) {
        EXPECT_FALSE(bar->usesScrollButtons());
        EXPECT_EQ(bar->elideMode(), Qt::ElideNone);
        EXPECT_GE(bar->width(), bar->tabRect(bar->count() - 1).right()) << "the row scrolls";
        compact += ui::DockingPaneManager::IsCompactTabRow(bar) ? 1 : 0;
    }
    EXPECT_GT(compact, 0) << "one-line rows of " << room << " px screen";
    EXPECT_LE(w->minimumSizeHint().width(), room);
    EXPECT_EQ(ui::DockingPaneManager::TabLabelLines(rows().front(), 0).size(), 
              ui::DockingPaneManager::IsCompactTabRow(rows().front()) ? 2 : 1);

    // With two of the groups closed the last one has room for one line.
    for (int g = 0; g < 2; ++g)
        for (int t = 0; t < 3; ++t)
            m->ClosePane(m->FindPane(200 + 10 * g + t));
    Settle();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_FALSE(ui::DockingPaneManager::IsCompactTabRow(rows().front()));
}

// An arrangement put back on a shown frame whose tab rows the main window makes anew (in their
// one-line form, wider together than the screen): the frame keeps its size throughout and the
// rows are fitted before it takes its least size again. The frame had grown to the one-line
// width, which a window manager keeps for a maximised window, past its screen.
TEST_F(UiLayoutTest, an_arrangement_put_back_with_new_tab_rows_keeps_the_frame_at_its_size)
{
    const int room = QGuiApplication::primaryScreen()->availableGeometry().width();
    auto tabbed = MakeFrame();
    MakeWideTabGroups(*tabbed->GetDockingPaneManager(), true);
    QMainWindow* from = tabbed->GetMainWindow();
    from->resize(room, 600);
    Settle();
    ASSERT_EQ(ShownTabRows(from).size(), 3u);
    ASSERT_EQ(from->width(), room);
    const QByteArray state = from->saveState(ui::DockingLayout::kArrangementVersion);

    // The same panes, none tabbed yet: every row the arrangement needs is a new one.
    auto f = MakeFrame();
    ui::DockingPaneManager* m = f->GetDockingPaneManager();
    QMainWindow* w = f->GetMainWindow();
    MakeWideTabGroups(*m, false);
    w->resize(room, 600);
    Settle();
    ASSERT_TRUE(ShownTabRows(w).empty());
    const QSize size = w->size();
    int widest = 0;
    EventSpy resizes(w, QEvent::Resize, [&] { widest = std::max(widest, w->width()); });
    EXPECT_TRUE(m->RestoreArrangement(state, size)) << "the frame did not keep its size";
    Settle();
    EXPECT_EQ(ShownTabRows(w).size(), 3u);
    EXPECT_LE(widest, room) << "the frame grew past its " << room << " px screen";
    EXPECT_EQ(w->size(), size);
    EXPECT_LE(w->minimumSizeHint().width(), room);
}

// Groups side by side whose rows do not fit the screen even in compact form: the widest rows
// scroll with arrow buttons and name their panes in their tooltips, the frame's least width stays
// within the screen, and every label is whole once its tab is scrolled into view; when the
// groups close again the rows stop scrolling.
TEST_F(UiLayoutTest, tab_rows_too_wide_even_compact_scroll_and_the_frame_fits_its_screen)
{
    auto f = MakeFrame();
    ui::DockingPaneManager* m = f->GetDockingPaneManager();
    QMainWindow* w = f->GetMainWindow();
    const int room = w->screen()->availableGeometry().width();
    m->ClosePane(m->FindPane(101));
    m->ClosePane(m->FindPane(102));
    // Enough groups of long two-word labels that the compact rows alone are wider than the screen.
    const int groups = std::max(3, room / 150);
    ui::DockingPane* previous = nullptr;
    std::vector<ui::DockingPane*> firsts;
    for (int g = 0; g < groups; ++g) {
        previous = m->CreatePane(300 + 10 * g, QSize(200, 150), DockSide::Left, previous);
        previous->SetTitle("Visualizations " + std::to_string(g));
        firsts.push_back(previous);
    }
    Settle();
    for (int g = 0; g < groups; ++g)
        for (int t = 1; t < 4; ++t) {
            ui::DockingPane* p = m->CreatePane(300 + 10 * g + t, QSize(200, 150), DockSide::Right);
            p->SetTitle("Combination number" + std::to_string(t));
            m->AttachPane(p, firsts[static_cast<std::size_t>(g)]);
        }
    Settle();
    auto rows = [&] {
        std::vector<QTabBar*> out;
        for (QTabBar* bar : w->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
            if (bar->isVisible() && bar->count() > 1)
                out.push_back(bar);
        return out;
    };
    ASSERT_EQ(rows().size(), static_cast<std::size_t>(groups));
    EXPECT_LE(w->minimumSizeHint().width(), room) << groups << " groups on a " << room << " px screen";
    int scrolling = 0;
    for (QTabBar* bar : rows()) {
        if (!ui::DockingPaneManager::IsScrollingTabRow(bar)) {
            EXPECT_FALSE(bar->usesScrollButtons());
            EXPECT_GE(bar->width(), bar->tabRect(bar->count() - 1).right()) << "a row that does not scroll is cut";
            continue;
        }
        ++scrolling;
        EXPECT_TRUE(bar->usesScrollButtons());
        EXPECT_EQ(bar->elideMode(), Qt::ElideNone);
        for (int i = 0; i < bar->count(); ++i)
            EXPECT_EQ(bar->tabToolTip(i), bar->tabText(i));
        // The last tab, chosen, is scrolled into view whole.
        bar->setCurrentIndex(bar->count() - 1);
        Settle();
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(bar->count() - 1)))
            << bar->tabText(bar->count() - 1).toStdString() << " is not in view";
    }
    EXPECT_GT(scrolling, 0);

    // One group left: its row has room again.
    for (int g = 1; g < groups; ++g)
        for (int t = 0; t < 4; ++t)
            m->ClosePane(m->FindPane(300 + 10 * g + t));
    Settle();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_FALSE(ui::DockingPaneManager::IsScrollingTabRow(rows().front()));
    EXPECT_FALSE(rows().front()->usesScrollButtons());
}

// Panes side by side whose whole captions need more width than the screen: the titles are cut,
// the frame's least width stays within the screen, and a pointer resting on a cut caption shows
// the whole title; with fewer panes the captions are whole again.
TEST_F(UiLayoutTest, captions_too_wide_for_the_screen_are_cut_and_named_in_their_tooltips)
{
    auto f = MakeFrame();
    ui::DockingPaneManager* m = f->GetDockingPaneManager();
    QMainWindow* w = f->GetMainWindow();
    const int room = w->screen()->availableGeometry().width();
    m->ClosePane(m->FindPane(101));
    m->ClosePane(m->FindPane(102));
    ui::DockingPane* first = m->CreatePane(400, QSize(100, 150), DockSide::Left);
    ASSERT_NE(first, nullptr);
    const std::string title = "Behaviour camera with a title of many words";
    first->SetTitle(title);
    first->Attach(new QLabel("content"));
    const int panes = room / first->CaptionRoom() + 2;
    ui::DockingPane* previous = first;
    for (int i = 1; i <= panes; ++i) {
        previous = m->CreatePane(400 + i, QSize(100, 150), DockSide::Left, previous);
        previous->SetTitle(title + " " + std::to_string(i));
        previous->Attach(new QLabel("content"));
    }
    Settle();
    EXPECT_TRUE(m->CaptionsCut());
    EXPECT_LE(w->minimumSizeHint().width(), room);
    QDockWidget* dock = first->GetDockWidget();
    EXPECT_LT(dock->minimumWidth(), first->CaptionRoom());
    // The caption: the band above the hosted window.
    const int captionY = dock->widget()->geometry().top() / 2;
    ASSERT_GT(captionY, 0);
    ASSERT_LT(dock->width(), first->CaptionRoom()) << "the caption is drawn whole";
    QHelpEvent help(QEvent::ToolTip, QPoint(5, captionY), dock->mapToGlobal(QPoint(5, captionY)));
    QApplication::sendEvent(dock, &help);
    EXPECT_EQ(QToolTip::text().toStdString(), title);
    QToolTip::hideText();
    EXPECT_FALSE(first->CaptionCutAt(QPoint(5, dock->widget()->geometry().top() + 5))) << "the content is no caption";

    for (int i = 1; i <= panes; ++i)
        m->ClosePane(m->FindPane(400 + i));
    Settle();
    EXPECT_FALSE(m->CaptionsCut());
    EXPECT_GE(dock->minimumWidth(), first->CaptionRoom());
}

} // namespace

// A pane that comes up squeezed to its caption by the panes sharing its column (shown again,
// or added to a full column) gets its default height back from them; one that has room keeps
// the size it was given, and the frame keeps its size.
TEST_F(UiLayoutTest, a_pane_shown_or_added_squeezed_gets_its_default_extent_from_its_neighbours)
{
    auto f = MakeFrame();
    ui::DockingPaneManager* m = f->GetDockingPaneManager();
    QMainWindow* w = f->GetMainWindow();
    const QSize frameSize = w->size();
    // Panes of 200 px default height: half of that is more than the least a pane keeps.
    const QSize tall(200, 200);
    ui::DockingPane* top = f->MakePane(101, DockSide::Right, nullptr, tall);
    ui::DockingPane* below = f->MakePane(102, DockSide::Bottom, top, tall);
    Settle();
    QDockWidget* topDock = top->GetDockWidget();
    QDockWidget* belowDock = below->GetDockWidget();

    // Squeezed while closed (another pane took the column), then shown from a menu.
    m->ClosePane(below);
    Settle();
    m->ShowPane(below, false);
    Settle();
    w->resizeDocks({topDock, belowDock}, {w->height(), 1}, Qt::Vertical);
    Settle();
    ASSERT_LT(belowDock->height(), 100) << "the column did not squeeze the pane";
    EXPECT_GE(belowDock->widget()->height(), ui::DockingPane::kLeastContent) << "squeezed below its least size";
    m->ShowPane(below);
    Settle();
    EXPECT_GE(belowDock->height(), 160) << "shown again squeezed";
    EXPECT_GE(topDock->height(), 160) << "its neighbour gave more than the room asked for";
    EXPECT_EQ(w->size(), frameSize);

    // A pane with half its default height or more keeps what it has.
    w->resizeDocks({topDock, belowDock}, {w->height(), 130}, Qt::Vertical);
    Settle();
    const int kept = belowDock->height();
    ASSERT_GE(kept, 100);
    ASSERT_LT(kept, 160);
    m->ShowPane(below);
    Settle();
    EXPECT_EQ(belowDock->height(), kept);

    // Added to a column that another pane fills: it gets its default height too.
    topDock->setMinimumHeight(w->height() - 160);
    w->resizeDocks({topDock}, {w->height()}, Qt::Vertical);
    Settle();
    topDock->setMinimumHeight(0);
    ui::DockingPane* added = f->MakePane(103, DockSide::Bottom, below, tall);
    Settle();
    EXPECT_GE(added->GetDockWidget()->height(), 140);
    EXPECT_EQ(w->size(), frameSize);

    // On a frame not shown yet the room is given once it has settled.
    auto g = std::make_unique<CLayoutFrame>();
    ASSERT_TRUE(g->Create("Layout Test"));
    g->GetMainWindow()->resize(1000, 700);
    ui::DockingPane* a = g->MakePane(101, DockSide::Left, nullptr, tall);
    ui::DockingPane* b = g->MakePane(102, DockSide::Bottom, a, tall);
    a->GetDockWidget()->setMinimumHeight(580);
    g->ShowWindow(SW_SHOW);
    Settle();
    a->GetDockWidget()->setMinimumHeight(0);
    ui::DockingPaneManager* gm = g->GetDockingPaneManager();
    EXPECT_TRUE(gm->SettlePending());
    const QDeadlineTimer limit(10000);
    while (gm->SettlePending() && !limit.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(gm->SettlePending());
    Settle();
    EXPECT_GE(b->GetDockWidget()->height(), 160);
}
