// The TDT link chosen in the Global Config pane by a user of the edition that sends to external
// equipment comes back at the next start in the same home: the Equipment row shows "TDT" and
// the NetBIOS Name row the name typed, and the sender links to it again; a user who then goes
// back to "Please Select" finds that choice at the start after. The rows can be edited while
// the edition retracks a file: the demo video is opened from the Source pane and "Retrack AVI"
// chosen first. Only the window's widgets are used.
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "vantor3/model/extsender.h"
#include "vantor3/panes/propglobal/propglobal.h"
#include "window_app.h"
#include "window_case.h"
#include "window_editions_common.h"
#include "window_widgets.h"

namespace {

using namespace norv::window;

class WindowTdtChoiceTest : public WindowCase {};

// The property grid of the Global Config pane, opened from the View menu when it is not shown.
QTreeWidget* GlobalConfigTree(QMainWindow& window)
{
    auto shown = []() -> QTreeWidget* {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QDockWidget* d : top->findChildren<QDockWidget*>())
                if (d->isVisible() && d->windowTitle().remove('&') == QStringLiteral("Global Config"))
                    if (auto* tree = d->findChild<QTreeWidget*>())
                        return tree;
        return nullptr;
    };
    if (!WaitUntil([&] { return shown() != nullptr; }, 2))
        ChooseMenu(window, "View", "Global Configuration");
    QTreeWidget* tree = nullptr;
    WaitUntil([&] { return (tree = shown()) != nullptr; }, 20);
    return tree;
}

QTreeWidgetItem* Row(QTreeWidget& tree, const char* caption)
{
    const QList<QTreeWidgetItem*> rows = tree.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return rows.isEmpty() ? nullptr : rows.front();
}

std::string ValueOf(QTreeWidget& tree, const char* caption)
{
    QTreeWidgetItem* row = Row(tree, caption);
    return row ? row->text(1).trimmed().toStdString() : "(no row)";
}

// Picks `choice` from the Equipment row's list with the keyboard (Home for the first entry, End
// for the last).
void ChooseEquipment(QMainWindow& window, QTreeWidget& tree, Qt::Key key, const std::string& expected)
{
    ASSERT_NE(ClickGridRow(window, tree, QStringLiteral("Equipment")), nullptr);
    auto* list = InplaceControl<QComboBox>(tree);
    ASSERT_NE(list, nullptr) << "the Equipment row's list" << [] {
        ui::CPropertyGridItem* i = PropWndGlobalPtr ? PropWndGlobalPtr->FindItem(776) : nullptr;
        return std::string(!i ? " no item" : i->GetReadOnly() ? " read-only" : " writable") +
               (i && i->IsVisible() ? " visible" : " hidden") + " flags " + std::to_string(i ? i->GetFlags() : 0);
    }() << " current " << (tree.currentItem() ? tree.currentItem()->text(0).toStdString() : "none")
        << " visible " << tree.isVisible() << " region " << !tree.visibleRegion().isEmpty();
    list->setFocus();
    QTest::mouseClick(list, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return list->view()->isVisible(); }, 30));
    QTest::keyClick(list->view(), key);
    QTest::keyClick(list->view(), Qt::Key_Return);
    Pump();
    ASSERT_EQ(list->currentText().toStdString(), expected);
}

TEST_F(WindowTdtChoiceTest, the_tdt_choice_and_its_name_come_back_after_a_restart)
{
    demovideo::Options demo;
    demo.folder = dir_.path();
    demo.frames = 60;
    const demovideo::Result written = demovideo::Write(demo);
    ASSERT_TRUE(written.ok) << written.problem;
    for (const char* letters : {"BCF"}) {
        SCOPED_TRACE(letters);
        const auto home = dir_.path() / letters;
        std::string why;
        auto start = [&](WindowApp& app) {
            app.InstallEdition(std::string("Flags=") + letters + "\n");
            ASSERT_TRUE(app.Start(&why)) << why;
            ASSERT_EQ(GetVantorApp()->GetEdition().Letters(), letters) << app.Log().Tail();
            WindowApp::Window()->resize(1900, 1040);
            Pump();
        };

        // First start: nothing chosen yet; TDT picked and the computer's name typed.
        {
            WindowApp app(home, "none");
            ASSERT_NO_FATAL_FAILURE(start(app));
            QTreeWidget* tree = GlobalConfigTree(*WindowApp::Window());
            ASSERT_NE(tree, nullptr) << "the Global Config pane" << app.Log().Tail();
            EXPECT_EQ(ValueOf(*tree, "Equipment"), "Please Select");
            ASSERT_NO_FATAL_FAILURE(RetrackTheDemoVideo(app, written.behaviourFile));
            ASSERT_NO_FATAL_FAILURE(ChooseEquipment(*WindowApp::Window(), *tree, Qt::Key_End, "TDT"));
            ASSERT_NE(ClickGridRow(*WindowApp::Window(), *tree, QStringLiteral("NetBIOS Name")), nullptr)
                << "the name row shows with TDT";
            ASSERT_TRUE(TypeOverInplaceText(*tree, QStringLiteral("127.0.0.1"))) << "the name row has no field";
            ASSERT_TRUE(WaitUntil([&] { return app.Frame()->GetExtSender()->IsConnected(); }, 10)) << app.Log().Tail();
            ASSERT_TRUE(app.Exit(&why)) << why;
        }

        // Second start in the same home: the pane shows the choice and the name, the sender is
        // linked again; "Please Select" chosen.
        {
            WindowApp app(home, "none");
            ASSERT_NO_FATAL_FAILURE(start(app));
            QTreeWidget* tree = GlobalConfigTree(*WindowApp::Window());
            ASSERT_NE(tree, nullptr) << "the Global Config pane" << app.Log().Tail();
            EXPECT_EQ(ValueOf(*tree, "Equipment"), "TDT") << app.Log().Tail();
            QTreeWidgetItem* nameRow = Row(*tree, "NetBIOS Name");
            ASSERT_NE(nameRow, nullptr);
            EXPECT_FALSE(nameRow->isHidden()) << "the name row shows with TDT";
            EXPECT_EQ(ValueOf(*tree, "NetBIOS Name"), "127.0.0.1");
            EXPECT_TRUE(WaitUntil([&] { return app.Frame()->GetExtSender()->IsConnected(); }, 10)) << app.Log().Tail();
            ASSERT_NO_FATAL_FAILURE(RetrackTheDemoVideo(app, written.behaviourFile));
            ASSERT_NO_FATAL_FAILURE(ChooseEquipment(*WindowApp::Window(), *tree, Qt::Key_Home, "Please Select"));
            EXPECT_TRUE(WaitUntil([&] { return nameRow->isHidden(); }, 10)) << "the name row is hidden without TDT";
            ASSERT_TRUE(app.Exit(&why)) << why;
        }

        // Third start: no equipment, the name row hidden, nothing linked.
        {
            WindowApp app(home, "none");
            ASSERT_NO_FATAL_FAILURE(start(app));
            QTreeWidget* tree = GlobalConfigTree(*WindowApp::Window());
            ASSERT_NE(tree, nullptr) << "the Global Config pane" << app.Log().Tail();
            EXPECT_EQ(ValueOf(*tree, "Equipment"), "Please Select") << app.Log().Tail();
            QTreeWidgetItem* nameRow = Row(*tree, "NetBIOS Name");
            ASSERT_NE(nameRow, nullptr);
            EXPECT_TRUE(nameRow->isHidden());
            EXPECT_FALSE(app.Frame()->GetExtSender()->IsConnected());
            ASSERT_TRUE(app.Exit(&why)) << why;
        }
    }
}

}  // namespace
