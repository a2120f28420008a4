// The check-fibers warning: after the photometry patch cable was disconnected and connected
// again the fibers may have moved slightly, so the user is asked to check their outlines in the
// video views. A yellow face with the warning in large type and an OK button; the title is the
// application's display name. UI thread only.
#pragma once

#include <QDialog>
#include <QFont>
#include <QStringList>

#include "platform/ui/uidef.h"

constexpr UINT IDD_CHECK_FIBERS = 441;

class CCheckFibersDlg : public QDialog {
public:
    explicit CCheckFibersDlg(QWidget* parent = nullptr);

    // The title (display name); what showing the dialog starts with.
    void OnInitDialog();
    // OnInitDialog, then the dialog run modally (RunModalDialog): IDOK for OK, IDCANCEL for
    // Escape.
    int DoModal();

    // The warning: an empty first line, then the three lines of the warning.
    static QString WarningText();
    // The lines drawn in a client area `width` pixels wide: the warning wrapped at word
    // boundaries within the width less 8 pixels on each side, a line that still does not fit
    // cut with an ellipsis.
    QStringList LaidOutLines(int width) const;
    const QFont& GetTextFont() const { return m_font; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
};
