/*
 * Shows a modal dialog with a list of the pane's toolbar commands and a page of two check boxes
 * for the toolbar's look. RunPaneCustomizeDialog owns the sheet options and lends them to the
 * options page by reference. A click goes from the box through ReadBoxes into the page's flags,
 * then to the sheet and the pane. Since the toolbar changes at once, closing the dialog has
 * nothing left to apply.
 */
#include "norvui/panecustomize.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "norvui/modaldlg.h"
#include "norvui/norvpane.h"

// The page keeps references to the sheet and the pane, so both must be there for as long as its
// boxes can be clicked.
CNorvPaneCustomizeToolbarOptionsPage::CNorvPaneCustomizeToolbarOptionsPage(CPaneCustomizeSheetOptions& sheet,
                                                                           CNorvPane& pane, QWidget* parent)
    : QWidget(parent),
      m_sheet(sheet),
      m_pane(pane),
      m_textBelowIcons(pane.GetTextBelowIcons() ? 1 : 0),
      m_largeIcons(pane.GetLargeIcons() ? 1 : 0)
{
    m_sheet.showTextBelowIcons = m_textBelowIcons;
    m_sheet.largeIcons = m_largeIcons;
    setObjectName(QString::number(IDD_PANE_CUSTOMIZE_OPTIONS));
    setWindowTitle("Options");
    auto* layout = new QVBoxLayout(this);
    m_textBox = new QCheckBox("Show Text Under Icons", this);
    m_textBox->setObjectName(QString::number(IDC_PANE_TEXT_UNDER_ICONS));
    m_largeBox = new QCheckBox("Show Large Icons", this);
    m_largeBox->setObjectName(QString::number(IDC_PANE_LARGE_ICONS));
    layout->addWidget(m_textBox);
    layout->addWidget(m_largeBox);
    layout->addStretch(1);
    // clicked is sent for the user's clicks but not for setChecked, so filling the boxes in
    // OnInitPage does not write back to the pane.
    QObject::connect(m_textBox, &QCheckBox::clicked, this, [this] { OnTextUnderIcons(); });
    QObject::connect(m_largeBox, &QCheckBox::clicked, this, [this] { OnLargeIcons(); });
}

QCheckBox* CNorvPaneCustomizeToolbarOptionsPage::GetBox(UINT id) const
{
    if (id == IDC_PANE_TEXT_UNDER_ICONS)
        return m_textBox;
    if (id == IDC_PANE_LARGE_ICONS)
        return m_largeBox;
    return nullptr;
}

void CNorvPaneCustomizeToolbarOptionsPage::OnInitPage()
{
    m_textBox->setChecked(m_textBelowIcons != 0);
    m_largeBox->setChecked(m_largeIcons != 0);
}

void CNorvPaneCustomizeToolbarOptionsPage::ReadBoxes()
{
    // Both flags are refreshed on either click, but each handler passes on only its own.
    m_textBelowIcons = m_textBox->isChecked() ? 1 : 0;
    m_largeIcons = m_largeBox->isChecked() ? 1 : 0;
}

void CNorvPaneCustomizeToolbarOptionsPage::OnTextUnderIcons()
{
    ReadBoxes();
    m_sheet.showTextBelowIcons = m_textBelowIcons;
    m_pane.SetTextBelowIcons(m_textBelowIcons != 0);
}

void CNorvPaneCustomizeToolbarOptionsPage::OnLargeIcons()
{
    ReadBoxes();
    m_sheet.largeIcons = m_largeIcons;
    m_pane.SetLargeIcons(m_largeIcons != 0);
}

QWidget* MakePaneCommandsPage(CNorvPane& pane, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName("Commands");
    page->setWindowTitle("Commands");
    auto* layout = new QHBoxLayout(page);
    auto* categories = new QListWidget(page);
    categories->setObjectName("categories");
    auto* commands = new QListWidget(page);
    commands->setObjectName("commands");
    layout->addWidget(categories);
    layout->addWidget(commands);
    categories->addItem(QString::fromStdString(pane.GetToolbarCaption()));
    // Without a toolbar the page still has its category, with an empty command list.
    if (QToolBar* toolbar = pane.GetToolbar())
        for (QAction* a : toolbar->actions()) {
            const QVariant id = a->property("norvCommandId");
            // Separators, and actions that carry no command id, are left out.
            if (a->isSeparator() || !id.isValid())
                continue;
            QString text = a->text();
            if (text.isEmpty())
                text = a->toolTip();
            // Giving the list as parent also appends the item to it, so no addItem call is needed.
            auto* item = new QListWidgetItem(a->icon(), text, commands);
            item->setData(Qt::UserRole, id.toUInt());
        }
    categories->setCurrentRow(0);
    return page;
}

void RunPaneCustomizeDialog(CNorvPane& pane)
{
    if (!pane.GetToolbar())
        return;
    // The dialog's parent is the top-level window around the pane, or none while the pane has no
    // window.
    QDialog dialog(pane.GetWidget() ? pane.GetWidget()->window() : nullptr);
    dialog.setObjectName("PaneCustomize");
    dialog.setWindowTitle("Customize");
    CPaneCustomizeSheetOptions sheet;
    auto* layout = new QVBoxLayout(&dialog);
    auto* tabs = new QTabWidget(&dialog);
    layout->addWidget(tabs);
    tabs->addTab(MakePaneCommandsPage(pane, tabs), "Commands");
    auto* options = new CNorvPaneCustomizeToolbarOptionsPage(sheet, pane, tabs);
    options->OnInitPage();
    tabs->addTab(options, options->windowTitle());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // The Close button has the reject role, so its click arrives as rejected and not as accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    RunModalDialog(dialog);
}
