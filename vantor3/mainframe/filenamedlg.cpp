/*
 * Builds the file name dialog on the stack and runs it modally, with the result passing through
 * two members. The OK button hands the edit's text to OnOK, which settles m_fileName and
 * m_accepted, and DoModal then turns the dialog's answer and that flag into IDOK or IDCANCEL.
 */
#include "vantor3/mainframe/filenamedlg.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

#include "norvui/modaldlg.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/coreutils.h"
#include "vantor3/core/paths.h"
#include "vantor3/mainframe/recnaming.h"

int CFileNameDialog::DoModal()
{
    QDialog dialog(m_parent);
    dialog.setModal(true);
    dialog.setWindowTitle(QStringLiteral("File Name Options"));
    auto* label = new QLabel(QStringLiteral("File Name :"), &dialog);
    auto* edit = new QLineEdit(QString::fromStdString(m_fileName), &dialog);
    edit->setObjectName(QString::number(IDC_FILE_NAME));
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edit, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(row);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [this, edit, &dialog] {
        // OnOK runs first because it sets the flag DoModal reads; the dialog closes whatever it
        // decided, so answering No to the overwrite question does not return the user to the edit.
        OnOK(edit->text().toStdString());
        dialog.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Clears a result left by an earlier run or a direct OnOK call.
    m_accepted = false;
    const int answer = RunModalDialog(dialog);
    // After a No to overwriting, answer can be IDOK while m_accepted is false, which gives
    // IDCANCEL.
    return answer == IDOK && m_accepted ? IDOK : IDCANCEL;
}

void CFileNameDialog::OnOK(const std::string& editText)
{
    const std::string name = ApplyRecordingExtension(editText, m_aviMode);
    const std::string path = JoinPath(m_folder, name);
    if (FileExists(path)) {
        char text[1200];
        // A path too long for the buffer is cut in the message only; the check above used it
        // whole.
        std::snprintf(text, sizeof text,
                      m_aviMode ? "AVI file %s already exists.\nDo you want to overwrite this file?"
                                : "DVT file %s already exists.\nDo you want to overwrite this file?",
                      path.c_str());
        if (ui::CurrentPrompts().MessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            m_accepted = true;
            m_fileName = name;
        } else {
            // m_fileName keeps the earlier proposal here.
            m_accepted = false;
        }
        return;
    }
    m_fileName = name;
    m_accepted = true;
}
