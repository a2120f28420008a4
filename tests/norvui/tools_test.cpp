// The tools menu: the tools text in both directions, the bounded count of a damaged text, the
// argument placeholders, icon ids, the menu built from a saved layout, tools started through
// the starter seam with their arguments intact, the failure message, and the customise pages.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "frame_fixture.h"
#include "norvui/customizepages.h"
#include "norvui/modaldlg.h"
#include "norvui/norvapppaths.h"
#include "norvui/toolsmenu.h"

namespace {

using norvui_test::CTestFrame;
using norvui_test::FrameTest;

// The parameters follow the order of the saved text (title, arguments, command, folder), while the
// constructor takes the command second.
CToolRec Tool(const std::string& title, const std::string& args, const std::string& command, const std::string& dir)
{
    CToolRec t(title, command);
    t.m_strArguments = args;
    t.m_strInitialDirectory = dir;
    return t;
}

class ScopedPath {
public:
    explicit ScopedPath(const std::string& folder)
    {
        // The old value is copied before setenv, because the pointer from getenv need not stay
        // valid once the variable changes.
        if (const char* v = std::getenv("PATH"))
            old_ = v;
        setenv("PATH", (folder + ":" + old_).c_str(), 1);
    }
    ~ScopedPath() { setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

// The first child of a type (these classes have no meta-object of their own, so findChild
// cannot tell them apart from other widgets).
template <class T>
T* FindOfType(QObject& parent)
{
    // The search covers all descendants, not just direct children, and gives null when none is of
    // the type.
    for (QWidget* w : parent.findChildren<QWidget*>())
        if (auto* t = dynamic_cast<T*>(w))
            return t;
    return nullptr;
}

// One recorded call of the starter. The command line repeats the program, in quotes, before the
// arguments.
struct Started {
    std::string program;
    std::string commandLine;
};

class ToolsTest : public FrameTest {
protected:
    ToolsTest()
    {
        // The tool list is shared by the whole process, so it is emptied before and after each
        // test.
        GetToolsList().clear();
        // The recorder reports success without starting a process, so the tests see just what
        // would have been run.
        SetToolStarter([this](const std::string& program, const std::string& line) {
            started.push_back({program, line});
            return true;
        });
    }
    ~ToolsTest() override
    {
        // The handlers capture the fixture or locals of a test body, so none may stay set once the
        // test is over.
        SetToolStarter({});
        SetToolIconProvider({});
        SetModalDialogRunner({});
        GetToolsList().clear();
    }
    std::vector<Started> started;
};

TEST(ToolsText, format_gives_the_count_and_one_item_per_tool)
{
    const CToolsList list{Tool("Viewer", "-f %1", "viewer", "/data"), Tool("Shell", "", "term", "")};
    // Empty fields keep their commas, so each item has four fields, and each item is followed by a
    // space.
    EXPECT_EQ(FormatTools(list), "2 : (Viewer,-f %1,viewer,/data) (Shell,,term,) ");
    EXPECT_EQ(FormatTools({}), "0 : ");
}

TEST(ToolsText, parse_reads_what_format_writes_and_refuses_texts_without_a_usable_colon)
{
    CToolsList list{Tool("old", "", "", "")};
    EXPECT_TRUE(ParseTools(list, "0 : "));
    EXPECT_TRUE(list.empty());
    list.push_back(Tool("old", "", "", ""));
    // In these texts the colon is missing or stands at index 0 or 1; in the accepted "0 : " it is
    // at index 2. A refusal also empties the list: the first pass starts with the tool "old" in
    // it, the later ones with an empty list.
    for (const char* bad : {"0:", ":", "", "no colon", ": (a,b,c,d) "}) {
        EXPECT_FALSE(ParseTools(list, bad)) << bad;
        EXPECT_TRUE(list.empty()) << bad;
    }

    const CToolsList tools{Tool("Viewer", "-f %1 -d %2", "viewer", "/data/runs"), Tool("Shell", "", "term", ""),
                           Tool("Plot", "x y", "plot", "/tmp")};
    ASSERT_TRUE(ParseTools(list, FormatTools(tools)));
    ASSERT_EQ(list.size(), 3u);
    for (std::size_t i = 0; i < tools.size(); ++i) {
        EXPECT_EQ(list[i].m_strTitle, tools[i].m_strTitle);
        EXPECT_EQ(list[i].m_strArguments, tools[i].m_strArguments);
        EXPECT_EQ(list[i].m_strCommand, tools[i].m_strCommand);
        EXPECT_EQ(list[i].m_strInitialDirectory, tools[i].m_strInitialDirectory);
        // The icon id is not part of the text, so parsing alone leaves it 0; SetToolsFromText
        // gives the ids out.
        EXPECT_EQ(list[i].m_nIconId, 0);
    }
    // Empty arguments and folder: two commas after the title, ')' right after the command's comma.
    ASSERT_TRUE(ParseTools(list, "1 : (Edit,,editor,) "));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_strTitle, "Edit");
    EXPECT_EQ(list[0].m_strArguments, "");
    EXPECT_EQ(list[0].m_strCommand, "editor");
    EXPECT_EQ(list[0].m_strInitialDirectory, "");
}

TEST(ToolsText, fault_unbounded_count_is_bounded_by_the_items_present)
{
    CToolsList list;
    // The count is only an upper limit: reading stops after the one item present, although the
    // text promises the largest 32-bit int.
    ASSERT_TRUE(ParseTools(list, "2147483647 : (A,b,c,d) "));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_strCommand, "c");
    // A count too large even for 64 bits still reads both items, while a negative one reads none
    // and yet counts as a valid text.
    ASSERT_TRUE(ParseTools(list, "99999999999999999999 : (A,b,c,d) (B,,e,) "));
    EXPECT_EQ(list.size(), 2u);
    ASSERT_TRUE(ParseTools(list, "-5 : (A,b,c,d) "));
    EXPECT_TRUE(list.empty());
}

TEST(ToolArguments, placeholders_expand_for_a_file_a_folder_and_no_path)
{
    norv::test::TempDir dir;
    const std::string folder = dir.path().string();
    struct Case {
        std::string args, path, expected;
    };
    // Without a path "-f %1 -d %2" becomes "-f  -d ", and trimming the ends leaves "-f  -d" with
    // its two inner spaces. "%%" gives one percent sign; an unknown "%x" and a lone "%" at the end
    // stay as they are. For a file, %2 is its folder with the final slash; for a folder, %1 is
    // empty and %2 is the folder as given.
    const std::vector<Case> cases{
        {"-f %1 -d %2", "", "-f  -d"},
        {"  %1 x %2  ", "", "x"},
        {"%1|%2|%%|%x|%", "/data/run.avi", "/data/run.avi|/data/|%|%x|%"},
        {"[%1][%2]", folder, "[][" + folder + "]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandToolArguments(c.args, c.path), c.expected) << c.args << " / " << c.path;
}

TEST_F(ToolsTest, icon_ids_run_from_8000_one_per_tool_even_without_an_icon)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    const QIcon icon(pixmap);
    // The null icon for "nothing" plays a tool whose program has no icon.
    SetToolIconProvider([&](const std::string& path) { return path == "nothing" ? QIcon() : icon; });
    ASSERT_TRUE(SetToolsFromText("3 : (A,,first,) (B,,nothing,) (C,,third,) "));
    const CToolsList& list = GetToolsList();
    ASSERT_EQ(list.size(), 3u);
    // The id is 8000 plus the tool's position. The second tool has no icon and gets 0, but its
    // number 8001 stays unused, so the third still gets 8002.
    EXPECT_EQ(list[0].m_nIconId, 8000);
    EXPECT_EQ(list[1].m_nIconId, 0);
    EXPECT_EQ(list[2].m_nIconId, 8002);
    EXPECT_FALSE(GetToolIcon(8002).isNull());
    EXPECT_TRUE(GetToolIcon(8001).isNull());
}

TEST_F(ToolsTest, menu_is_built_from_the_tools_of_a_saved_layout)
{
    const std::filesystem::path file = dir_ / "layout.xml";
    {
        auto f = MakeFrame();
        ASSERT_TRUE(SetToolsFromText("2 : (Viewer,-f %1,viewer,/data) (Shell,,term,) "));
        ASSERT_TRUE(f->SaveLayoutToFile(file));
    }
    // With the shared list emptied, the tools found after loading can come only from the layout
    // file.
    GetToolsList().clear();
    auto f = MakeFrame();
    QMenu* menu = f->AddToolsMenu();
    ASSERT_TRUE(menu && f->GetToolsMenu());
    CCustomToolsMenu& tools = *f->GetToolsMenu();
    // With no tools, the expanded menu shows just a disabled placeholder in their place.
    tools.Expand();
    EXPECT_TRUE(tools.GetToolButtons().empty());
    EXPECT_TRUE(tools.GetPlaceholder()->isVisible());
    EXPECT_FALSE(tools.GetPlaceholder()->isEnabled());

    ASSERT_TRUE(f->LoadLayoutXml(file));
    ASSERT_EQ(GetToolsList().size(), 2u);
    tools.Expand();
    tools.Expand(); // a second expansion replaces the first
    const std::vector<QAction*> buttons = tools.GetToolButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->text().toStdString(), "Viewer");
    EXPECT_EQ(buttons[1]->text().toStdString(), "Shell");
    // The command id says only that a tool is to be run; ToolOf gives the record behind the
    // button.
    EXPECT_EQ(ui::CFrameWnd::CommandIdOf(buttons[0]), ID_TOOLS_EXECUTE);
    EXPECT_FALSE(tools.GetPlaceholder()->isVisible());
    // Menu order: placeholder, the tools, separator, "Customize...".
    const QList<QAction*> actions = menu->actions();
    // One placeholder, two tools, a separator and the customise entry make five: the hidden
    // placeholder still counts among the menu's actions.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[1], buttons[0]);
    EXPECT_EQ(actions[2], buttons[1]);
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4]->text().toStdString(), "Customize...");
    ASSERT_TRUE(tools.ToolOf(buttons[0]));
    EXPECT_EQ(tools.ToolOf(buttons[0])->m_strCommand, "viewer");
}

TEST_F(ToolsTest, a_tool_starts_through_the_seam_with_its_arguments_unchanged)
{
    norv::test::TempDir bin;
    // The file only has to exist for the lookup to find it, since the recorder starts nothing. The
    // temporary stream closes at the end of the statement, so the file is complete before the
    // tools run.
    std::ofstream(bin / "mytool") << "#!/bin/sh\n";
    ScopedPath path(bin.path().string());
    auto f = MakeFrame();
    f->AddToolsMenu();
    // The first tool is given by bare name and must be found through PATH, the second by its full
    // path. The quotes, "$HOME" and ";" would change if a shell read them.
    GetToolsList() = {Tool("Mine", "-f %1 -d %2 \"a b\" $HOME;rm", "mytool", "/w"),
                      Tool("Full", "x", (bin / "mytool").string(), "")};
    f->GetToolsMenu()->Expand();
    const auto buttons = f->GetToolsMenu()->GetToolButtons();
    ASSERT_EQ(buttons.size(), 2u);
    buttons[0]->trigger();
    buttons[1]->trigger();
    const std::string program = (bin / "mytool").string();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].program, program);
    // Both placeholders expand to nothing here, which leaves the double spaces. The whole argument
    // text sits in one outer pair of quotes, and the inner quotes are not escaped.
    EXPECT_EQ(started[0].commandLine, "\"" + program + "\" \"-f  -d  \"a b\" $HOME;rm\"");
    EXPECT_EQ(started[1].program, program);
    EXPECT_EQ(started[1].commandLine, "\"" + program + "\" \"x\"");
    EXPECT_TRUE(prompts_.messageBoxes.empty());
}

TEST_F(ToolsTest, a_tool_that_cannot_be_found_names_itself_in_the_failure_message)
{
    auto f = MakeFrame();
    const CToolRec tool = Tool("Lost", "-f %1 -d %2", "no-such-tool-anywhere", "/w");
    f->OnExecuteTool(&tool);
    // A null tool is ignored: the single message box below belongs to the call before it.
    f->OnExecuteTool(nullptr);
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(prompts_.messageBoxes.size(), 1u);
    // The message shows the arguments after expansion and trimming, not as they were typed.
    EXPECT_EQ(prompts_.messageBoxes[0].text,
              "Unable to run tool\nTitle : Lost\nCommand : no-such-tool-anywhere\nArguments : -f  -d\nDirectory : /w");
    EXPECT_EQ(prompts_.messageBoxes[0].flags & MB_TYPEMASK, MB_OK);
}

TEST_F(ToolsTest, tools_page_refuses_delimiters_and_stores_its_list_when_it_closes)
{
    GetToolsList() = {Tool("A", "x", "a", "/a"), Tool("B", "", "b", "")};
    CCustomizeToolsPage page;
    page.MarkStoreOnClose();
    page.OnInitPage();
    EXPECT_EQ(page.GetSelection(), 0);
    EXPECT_EQ(page.GetCommandEdit()->text().toStdString(), "a");
    EXPECT_TRUE(page.GetCommandEdit()->isEnabled());

    // Commas and parentheses separate the fields and items of the saved text, so a name holding
    // one could not be read back.
    EXPECT_FALSE(page.RenameItem(0, "A,1"));
    EXPECT_TRUE(page.RenameItem(0, "Alpha"));
    page.GetArgumentsEdit()->setText("(bad)");
    page.OnEditChanged();
    // The refused text does not reach the record, which keeps its last accepted value.
    EXPECT_EQ(page.GetRecords()[0].m_strArguments, "x");
    page.GetArgumentsEdit()->setText("-v ");
    // The placeholder goes in at the cursor, which setText leaves at the end, and the record is
    // updated at once: "-v " becomes "-v %2".
    page.InsertArgumentPlaceholder(ID_TOOLS_ARGUMENT_FOLDER);
    EXPECT_EQ(page.GetRecords()[0].m_strArguments, "-v %2");
    EXPECT_FALSE(page.NewItem("C)"));
    EXPECT_TRUE(page.NewItem("C"));
    EXPECT_EQ(page.GetSelection(), 2);
    EXPECT_TRUE(page.GetCommandEdit()->text().isEmpty());
    // The list goes from Alpha, B, C to Alpha, C, B when the last item moves up, and deleting the
    // first leaves C, B.
    page.MoveItem(2, true);
    page.DeleteItem(0);
    EXPECT_EQ(page.GetList()->count(), 2);
    // Only the three refusals give a message, in the order they were made.
    EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"The tool name may not contain commas or parentheses",
                                                          "The tool parameters may not contain commas or parentheses",
                                                          "The tool name may not contain commas or parentheses"}));
    EXPECT_EQ(GetToolsList().size(), 2u); // not stored before closing
    // The page edits its own records. The shared list has two tools before and after closing, so
    // the title, not the size, shows that nothing was stored yet.
    EXPECT_EQ(GetToolsList()[0].m_strTitle, "A");

    page.OnClosePage();
    ASSERT_EQ(GetToolsList().size(), 2u);
    EXPECT_EQ(GetToolsList()[0].m_strTitle, "C");
    EXPECT_EQ(GetToolsList()[1].m_strTitle, "B");
    EXPECT_EQ(page.GetList()->count(), 0);
    // Closing emptied the page, so a second store would replace the two saved tools with nothing.
    page.DeleteItem(0);
    page.OnClosePage(); // stored once
    EXPECT_EQ(GetToolsList().size(), 2u);
}

TEST_F(ToolsTest, customize_dialog_stores_the_tools_page_and_sets_toolbar_options)
{
    auto f = MakeFrame();
    f->AddToolsMenu();
    bool placeholderEnabled = false;
    // The runner stands in for the modal loop: it acts on the open dialog as a user would, and its
    // return value is the dialog's result.
    SetModalDialogRunner([&](QDialog& dialog) {
        auto* tools = FindOfType<CCustomizeToolsPage>(dialog);
        auto* options = FindOfType<CCustomizeToolbarsOptionsPage>(dialog);
        EXPECT_TRUE(tools && options);
        // EXPECT_TRUE does not stop the function, and ASSERT macros cannot be used in a lambda
        // that returns a value, so this return guards the pointers.
        if (!tools || !options)
            return IDCANCEL;
        tools->NewItem("Added");
        f->GetToolsMenu()->Expand();
        // While the dialog is open the placeholder is enabled, unlike in the plain empty menu. The
        // state is kept for a check after the dialog ends.
        placeholderEnabled = f->GetToolsMenu()->GetPlaceholder()->isEnabled();
        EXPECT_FALSE(options->GetBox(IDC_OPTIONS_FULL_AFTER_DELAY)->isEnabled());
        // The click turns full menus off, and only then does the delay option make sense and
        // become enabled.
        options->GetBox(IDC_OPTIONS_FULL_MENUS)->click();
        EXPECT_TRUE(options->GetBox(IDC_OPTIONS_FULL_AFTER_DELAY)->isEnabled());
        options->GetBox(IDC_OPTIONS_TEXT_BELOW_ICONS)->click();
        prompts_.AnswerMessageBox(IDYES);
        EXPECT_TRUE(options->OnResetUsageData());
        EXPECT_FALSE(options->OnResetUsageData()); // unscripted: the default button, No
        return IDCANCEL;
    });
    f->ExecuteCommand(ID_TOOLS_CUSTOMIZE);
    EXPECT_TRUE(placeholderEnabled);
    // The dialog ended with IDCANCEL, yet the added tool is stored: the page stores its list on
    // closing, whatever the result.
    ASSERT_EQ(GetToolsList().size(), 1u);
    EXPECT_EQ(GetToolsList()[0].m_strTitle, "Added");
    EXPECT_EQ(GetCommandBarOptions().alwaysShowFullMenus, 0);
    EXPECT_TRUE(f->GetTextBelowToolbarIcons());
    ASSERT_EQ(prompts_.messageBoxes.size(), 2u);
    EXPECT_EQ(prompts_.messageBoxes[0].text, "Are you sure you want to reset the data?");
    // MB_DEFBUTTON2 makes No the default, which is why the second, unscripted question returned
    // false.
    EXPECT_EQ(prompts_.messageBoxes[0].flags, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
}

} // namespace
