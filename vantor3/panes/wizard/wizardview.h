// The tracking set-up wizard: the docking pane "Wizard" (CWizardPane, pane id 32823) with its
// view CWizardView. The mode page offers three tracking modes (object contour, LEDs, reflective
// colours) with an explanation of the chosen one and a next arrow; the option page has a title,
// an option heading, a coloured text box (CColoredEditBox) and back and next arrows, and carries
// no options. Its next arrow gives way to the Done button, which posts WM_USER + 5 to the main
// window, which ends the wizard; its back arrow returns to the mode page.
// While the view exists (GetWizardView) the main frame refuses to start or arm recording.
// UI thread only.
#pragma once

#include <QPlainTextEdit>
#include <QRect>
#include <QSize>

#include <memory>
#include <string>

#include "norvui/norvpane.h"
#include "platform/ui/wnd.h"

class QLabel;
class QRadioButton;
class QToolButton;

constexpr int kWizardPaneId = 32823;

namespace wizard {
constexpr int kObjectContourMode = 1500;
constexpr int kLedMode = 1501;
constexpr int kReflectiveColorsMode = 1502;
constexpr int kModeNext = 1504;
constexpr int kBack = 1505;
constexpr int kOptionNext = 1506;
constexpr int kTitle = 1507;
constexpr int kOptionHeading = 1508;
constexpr int kExplanation = 1510;
constexpr int kOptionBox = 1511;
constexpr int kStartNote = 1512;
constexpr int kDone = 1513;

// The texts of the explanation box.
extern const char* const kInitialExplanation;
extern const char* const kObjectContourExplanation;
extern const char* const kLedExplanation;
extern const char* const kReflectiveColorsExplanation;

// Where the controls of both pages go in a client area of w x h: radio buttons of rw x rh,
// arrow buttons of bw x bh, a start note of height sh and a title of tw x th.
struct WizardLayout {
    QRect modes[3], explanation, startNote, modeNext;
    QRect title, heading, optionBox, back, optionNext, done;
};
WizardLayout ComputeWizardLayout(int w, int h, QSize radio, QSize arrow, int startNoteHeight, QSize title,
                                 int headingWidth);
} // namespace wizard

// A read-only text box on a light yellow background (red 255, green 255, blue 182).
class CColoredEditBox : public QPlainTextEdit {
public:
    explicit CColoredEditBox(QWidget* parent);
    static constexpr int kRed = 255, kGreen = 255, kBlue = 182;
};

class CWizardView : public ui::CWnd {
public:
    explicit CWizardView(QWidget* parent);
    ~CWizardView() override;

    // Creation (the controls exist from the constructor) and styling of the controls; every
    // pass ends with the option page's controls hidden.
    void OnInitialUpdate();
    void OnSize(int w, int h);

    // The commands of the controls (what a click runs).
    void OnObjectContourMode();
    void OnLedMode();
    void OnReflectiveColorsMode();
    void OnNextPage();
    // The option page's arrows: next shows the Done button in its place, back returns to the
    // mode page.
    void OnOptionNext();
    void OnBack();
    void OnDone();

    // 1 object contour, 2 LEDs, 3 reflective colours.
    int GetChosenMode() const { return m_mode; }
    bool IsOptionPageShown() const;
    std::string GetExplanation() const;
    // Inspection (tests).
    QWidget* GetControl(int id) const;

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnDestroy() override;

private:
    QRadioButton* m_modes[3] = {};
    QToolButton* m_back = nullptr;
    QToolButton* m_optionNext = nullptr;
    QToolButton* m_modeNext = nullptr;
    QToolButton* m_done = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_startNote = nullptr;
    QPlainTextEdit* m_explanation = nullptr;
    CColoredEditBox* m_optionBox = nullptr;
    int m_mode = 1;
    bool m_initialised = false;
};

// The wizard's view while it exists and has a window (null otherwise): the wizard is open.
CWizardView* GetWizardView();

class CWizardPane : public CNorvPane {
public:
    CWizardPane();
    ~CWizardPane() override;
    std::string GetTitle() const override { return "Wizard"; }
    QSize GetDefaultSize() const override { return QSize(350, 200); }
    void AttachView(ui::CWnd* view) override;
};
