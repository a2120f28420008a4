#include "norvui/modaldlg.h"

#include <QDialog>

#include "platform/ui/prompts.h"
#include "platform/ui/uidef.h"

namespace {

ModalDialogRunner& Runner()
{
    static ModalDialogRunner runner;
    return runner;
}

} // namespace

void SetModalDialogRunner(ModalDialogRunner runner)
{
    Runner() = std::move(runner);
}

int RunModalDialog(QDialog& dialog)
{
    // Every modal dialog stands in front of the window it was opened from.
    ui::StandOverOwner(dialog);
    if (Runner())
        return Runner()(dialog);
    return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
