// The analysis interval dialog ("Analysis Interval"): the whole session, or the part between a
// begin and an end time given as hours, minutes and seconds from the session's start. On OK
// the interval goes into the main experiment list; a begin that is not before the end is
// refused while the interval is chosen.
//
// The dialog's widgets carry their control ids as object names ("1141", "1125", ...). Tests
// drive the handlers directly or install a runner in place of the modal loop.
//
// UI thread only.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <string>

#include "platform/ui/uidef.h"
#include "vantor3/panes/defanalysis/analrules.h"

class QLineEdit;
class QRadioButton;
class QSpinBox;

class CAnalysisIntervalDialog {
public:
    // Field order of the six edits: begin hours, minutes, seconds, end hours, minutes, seconds.
    static constexpr std::array<UINT, 6> kEditIds{1125, 1126, 1129, 1134, 1136, 1138};
    static constexpr std::array<UINT, 6> kSpinIds{1124, 1128, 1131, 1133, 1137, 1140};
    static constexpr UINT kWholeSessionId = 1141;
    static constexpr UINT kIntervalId = 1142;

    explicit CAnalysisIntervalDialog(QWidget* parent = nullptr);
    ~CAnalysisIntervalDialog();
    CAnalysisIntervalDialog(const CAnalysisIntervalDialog&) = delete;
    CAnalysisIntervalDialog& operator=(const CAnalysisIntervalDialog&) = delete;

    // The working copy: set by the caller before DoModal.
    defanal::AnalysisInterval m_interval;

    // Shows the copy in the controls (radios, enabled edits, edit texts).
    void OnInitDialog();
    void OnWholeSession();
    void OnInterval();
    // Edit `field` (0..5) now holds `text`.
    void OnEditChanged(int field, const std::string& text);
    // True when the interval was stored and the dialog may close with OK.
    bool OnOK();
    // IDOK or IDCANCEL.
    int DoModal();

    QDialog* GetDialog() const { return m_dialog; }
    QLineEdit* GetEdit(int field) const { return m_edits[static_cast<std::size_t>(field)]; }
    bool AreTimeControlsEnabled() const;

    // Runs in place of the modal loop while set (tests).
    static std::function<int(CAnalysisIntervalDialog&)>& Runner();

private:
    int& Field(int field);
    QDialog* m_dialog;
    QRadioButton* m_whole = nullptr;
    QRadioButton* m_part = nullptr;
    std::array<QLineEdit*, 6> m_edits{};
    std::array<QSpinBox*, 6> m_spins{};
    bool m_updating = false;
};
