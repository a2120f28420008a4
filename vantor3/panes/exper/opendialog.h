// The dialogs of the experiment panes name the one that runs in a global slot (g_pAddNewExperDlg,
// g_pOverlayDlg, ...), so that a test answers it: OpenDialog sets the slot for its scope and
// puts back what it held before. UI thread only.
#pragma once

template <class T>
class OpenDialog {
public:
    OpenDialog(T*& slot, T* dialog) : slot_(slot), previous_(slot) { slot_ = dialog; }
    ~OpenDialog() { slot_ = previous_; }
    OpenDialog(const OpenDialog&) = delete;
    OpenDialog& operator=(const OpenDialog&) = delete;

private:
    T*& slot_;
    T* previous_;
};
