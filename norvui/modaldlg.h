// How the maker's dialogs run modally. Every modal dialog of the maker's library and of the
// shared controls goes through RunModalDialog, so that a test can answer a dialog (press its
// buttons, read its texts) without a user: it puts a runner in place that gets the ready
// dialog and returns the dialog's answer (IDOK, IDCANCEL, ...) instead of running its loop.
// UI thread only.
#pragma once

#include <functional>

class QDialog;

using ModalDialogRunner = std::function<int(QDialog& dialog)>;

// The runner every modal dialog goes through; an empty one restores QDialog::exec.
void SetModalDialogRunner(ModalDialogRunner runner);
// Runs the dialog modally, made a transient of the window it stands over (ui::StandOverOwner,
// also for a runner in place): IDOK when it was accepted, IDCANCEL when it was rejected (or what
// the runner in place answers).
int RunModalDialog(QDialog& dialog);
