// The prompts seam: scripted answers with every text recorded, the file-request rules, the
// filter conversion, the bridge of the application core's warnings, and Qt's message box.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/ui/appprompts.h"
#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "support/temp_dir.h"

namespace {

TEST(UiPrompts, scripted_message_boxes_record_texts_and_answer_in_order)
{
    ui::CWinApp app("NorvPhoto");
    ui::ScriptedPrompts prompts;
    app.SetPrompts(&prompts);
    prompts.AnswerMessageBox(IDNO);
    prompts.AnswerMessageBox(IDCANCEL);

    EXPECT_EQ(ui::AfxMessageBox("Save changes?", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(ui::AfxMessageBox("Retry?", MB_RETRYCANCEL), IDCANCEL);
    // The script is used up: the default button answers.
    EXPECT_EQ(ui::AfxMessageBox("Saved layout does not exist!"), IDOK);
    EXPECT_EQ(ui::AfxMessageBox("Overwrite?", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(prompts.unscripted, 2);

    EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{"Save changes?", "Retry?", "Saved layout does not exist!",
                                                          "Overwrite?"}));
    for (const auto& m : prompts.messageBoxes)
        EXPECT_EQ(m.title, "NorvPhoto");
    // The caller's icon is kept; without one the box warns.
    EXPECT_EQ(prompts.messageBoxes[0].flags & MB_ICONMASK, MB_ICONQUESTION);
    EXPECT_EQ(prompts.messageBoxes[1].flags & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(prompts.messageBoxes[2].flags & MB_ICONMASK, MB_ICONWARNING);

    app.SetDisplayName("Other Name");
    ui::AfxMessageBox("x");
    EXPECT_EQ(prompts.messageBoxes.back().title, "Other Name");
}

TEST(UiPrompts, default_button_answers)
{
    const std::vector<std::pair<UINT, int>> cases = {
        {MB_OK, IDOK},           {MB_OKCANCEL, IDOK},           {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},       {MB_YESNO | MB_DEFBUTTON2, IDNO}, {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT}, {MB_RETRYCANCEL, IDRETRY}, {MB_OK | MB_DEFBUTTON3, IDOK}};
    for (auto [flags, answer] : cases)
        EXPECT_EQ(ui::DefaultButtonAnswer(flags), answer) << "flags " << flags;
}

TEST(UiPrompts, save_dialog_drops_file_must_exist_and_default_extension_follows_the_filter)
{
    ui::ScriptedPrompts prompts("NorvPhoto");
    // A default extension that the filter does not have is replaced by the filter's.
    ui::FileRequest save;
    save.open = false;
    save.defaultExt = "kvt";
    save.filter = "Settings Files (*.ktst)|*.ktst||";
    save.flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
    prompts.AnswerFile(std::string("/data/run1"));
    prompts.AnswerFile(std::string("/data/run2.ktst"));
    prompts.AnswerFile(std::nullopt);
    EXPECT_EQ(prompts.FileDialog(save), "/data/run1.ktst"); // typed without an extension
    EXPECT_EQ(prompts.FileDialog(save), "/data/run2.ktst");
    EXPECT_EQ(prompts.FileDialog(save), std::nullopt);    // cancelled
    ASSERT_EQ(prompts.fileDialogs.size(), 3u);
    EXPECT_EQ(prompts.fileDialogs[0].defaultExt, "ktst");
    EXPECT_EQ(prompts.fileDialogs[0].flags, OFN_EXPLORER);

    // An open dialog keeps its flags; a matching extension is kept (any case).
    ui::FileRequest open;
    open.open = true;
    open.defaultExt = "XML";
    open.filter = "XML Layout Files (*.xml)|*.xml|All Files (*.*)|*.*||";
    open.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    prompts.AnswerFile(std::string("/data/layout"));
    EXPECT_EQ(prompts.FileDialog(open), "/data/layout"); // an open dialog does not add one
    EXPECT_EQ(prompts.fileDialogs[3].flags, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    EXPECT_EQ(prompts.fileDialogs[3].defaultExt, "XML");

    // A filter with no concrete extension leaves the default extension alone.
    EXPECT_EQ(ui::NormalizeFileRequest({false, "log", "", "All Files (*.*)|*.*||", "", "", 0}).defaultExt, "log");
}

TEST(UiPrompts, filters_become_qt_name_filters)
{
    EXPECT_EQ(ui::ToQtNameFilters("XML Layout Files (*.xml)|*.xml|All Files (*.*)|*.*||"),
              (std::vector<std::string>{"XML Layout Files (*.xml)", "All Files (*.*)"}));
    EXPECT_EQ(ui::ToQtNameFilters("All Video (*.avi;*.mpg;*.mp4;*.wmv;*.mpeg;)|*.avi;*.mpg;*.mp4;*.wmv;*.mpeg;|"),
              (std::vector<std::string>{"All Video (*.avi *.mpg *.mp4 *.wmv *.mpeg)"}));
    EXPECT_EQ(ui::ToQtNameFilters("Text Files (*.txt)"), std::vector<std::string>{}); // no pattern part
    EXPECT_EQ(ui::ToQtNameFilters(""), std::vector<std::string>{});
    auto parsed = ui::ParseFileFilter("Result Files (*.csv)|*.csv||");
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].description, "Result Files (*.csv)");
    EXPECT_EQ(parsed[0].patterns, std::vector<std::string>{"*.csv"});
}

TEST(UiPrompts, folder_and_colour_pickers_are_scripted)
{
    ui::ScriptedPrompts prompts("NorvPhoto");
    prompts.AnswerFolder(std::string("/data/experiments"));
    prompts.AnswerColor(RGB(1, 2, 3));
    EXPECT_EQ(prompts.PickFolder({"Choose the data folder", "/data"}), "/data/experiments");
    EXPECT_EQ(prompts.PickColor({RGB(9, 9, 9)}), RGB(1, 2, 3));
    EXPECT_EQ(prompts.PickColor({RGB(9, 9, 9)}), std::nullopt);
    EXPECT_EQ(prompts.folderDialogs.at(0).title, "Choose the data folder");
    EXPECT_EQ(prompts.colorDialogs.at(1).initial, RGB(9, 9, 9));
    EXPECT_EQ(prompts.unscripted, 1);
}

TEST(UiPrompts, application_core_warnings_reach_the_prompts_with_their_title)
{
    ui::ScriptedPrompts prompts("NorvPhoto");
    ui::AppPromptsBridge bridge(prompts);
    IAppPrompts& core = bridge;
    core.ShowWarning("NorvPhoto 2", "The program is already running.");
    ASSERT_EQ(prompts.messageBoxes.size(), 1u);
    EXPECT_EQ(prompts.messageBoxes[0].title, "NorvPhoto 2");
    EXPECT_EQ(prompts.messageBoxes[0].text, "The program is already running.");
    EXPECT_EQ(prompts.messageBoxes[0].flags, MB_OK | MB_ICONWARNING);
}

// Qt's own message box, answered by clicking a button once it is up.
TEST(UiPrompts, qt_message_box_has_the_display_name_a_warning_icon_and_maps_the_button)
{
    ui::QtPrompts prompts("NorvPhoto");
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    std::function<void()> clickNo = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(5, qApp, clickNo); // not up yet
            return;
        }
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::No)->click();
    };
    QTimer::singleShot(0, qApp, clickNo);
    EXPECT_EQ(prompts.MessageBox("Delete the file?", MB_YESNO), IDNO);
    EXPECT_EQ(title.toStdString(), "NorvPhoto");
    EXPECT_EQ(text.toStdString(), "Delete the file?");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, 2);
}

// A box stands over the window the user works in (a floating pane, here a window of its own),
// not behind it over the main window.
TEST(UiPrompts, qt_message_box_stands_over_the_active_window)
{
    QWidget main, floating;
    main.show();
    floating.show();
    // Asked again while waiting: a busy X server may lose a request.
    QElapsedTimer waited;
    waited.start();
    while (QApplication::activeWindow() != &floating && waited.elapsed() < 20000) {
        floating.raise();
        floating.activateWindow();
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_EQ(QApplication::activeWindow(), &floating);
    ui::QtPrompts prompts("NorvPhoto");
    prompts.SetParentWidget(&main);
    QWidget* parent = nullptr;
    std::function<void()> close = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(5, qApp, close);
            return;
        }
        parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    };
    QTimer::singleShot(0, qApp, close);
    EXPECT_EQ(prompts.MessageBox("C952 Can not add new zone.", MB_OK), IDOK);
    EXPECT_EQ(parent, &floating);
}

// Qt's save dialog gets the converted filter, the matching default extension and no overwrite
// question unless asked for.
TEST(UiPrompts, qt_save_dialog_gets_the_filter_and_default_extension)
{
    norv::test::ScopedUserFolders user; // the dialog keeps its history in the user's settings
    norv::test::TempDir dir;
    ui::QtPrompts prompts("NorvPhoto");
    QStringList filters;
    QString suffix;
    bool saving = false, noOverwriteQuestion = false;
    std::function<void()> accept = [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg) {
            QTimer::singleShot(5, qApp, accept);
            return;
        }
        filters = dlg->nameFilters();
        suffix = dlg->defaultSuffix();
        saving = dlg->acceptMode() == QFileDialog::AcceptSave;
        noOverwriteQuestion = dlg->testOption(QFileDialog::DontConfirmOverwrite);
        dlg->selectFile(QString::fromStdString((dir / "run7").string()));
        QMetaObject::invokeMethod(dlg, "accept"); // what the Save button does
    };
    QTimer::singleShot(0, qApp, accept);
    ui::FileRequest save;
    save.open = false;
    save.defaultExt = "kvt";
    save.filter = "Settings Files (*.ktst)|*.ktst||";
    save.flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
    save.initialFolder = dir.path().string();
    auto chosen = prompts.FileDialog(save);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (dir / "run7.ktst").string());
    EXPECT_EQ(filters, QStringList{"Settings Files (*.ktst)"});
    EXPECT_EQ(suffix, "ktst");
    EXPECT_TRUE(saving);
    EXPECT_TRUE(noOverwriteQuestion);
}

} // namespace
