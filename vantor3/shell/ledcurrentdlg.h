// CLEDCurrentAfterTestModeDialog: asked when an LED test mode ends with the LED's current
// changed and above half of its maximum: keep the new current, or restore the one from before
// the test mode. OfferLedCurrentRestore is the main frame's side of it: the decision whether to
// ask, the dialog, and the restore on the trigger box. UI thread only.
#pragma once

#include <string>

#include "platform/ui/wnd.h"

class QVX_TrigBox;

class CLEDCurrentAfterTestModeDialog : public ui::CWnd {
public:
    static constexpr int IDD = 443;
    static constexpr int kWidthDlu = 399;
    static constexpr int kHeightDlu = 126;
    // Control ids of the dialog.
    static constexpr int IDC_OK = 1;
    static constexpr int IDC_LED_TEXT = 1174;
    static constexpr int IDC_KEEP_IT = 1175;
    static constexpr int IDC_RESTORE = 1176;
    static constexpr int IDC_DONT_OFFER = 1177;
    // The main frame's LED test modes.
    static constexpr int kNoTestMode = 0, kTestMode465 = 1, kTestMode410 = 2, kTestMode560 = 3;

    // parent may be null (the main frame passes none). ledTestMode: the main frame's test mode
    // while the dialog is prepared; it picks the text.
    explicit CLEDCurrentAfterTestModeDialog(ui::CWnd* parent = nullptr, int ledTestMode = kNoTestMode);
    ~CLEDCurrentAfterTestModeDialog() override;

    // Shows the dialog modally: IDOK when the user pressed OK, IDCANCEL for Escape or the close
    // box (the choice is then not to be applied).
    int DoModal();

    // 0 keep the new current, 1 restore the previous one.
    int m_choice = 0;

    // The controls while the window exists (tests, and the handlers below).
    QWidget* GetDlgItem(int id) const;
    std::string GetDlgItemText(int id) const;
    bool IsDlgButtonChecked(int id) const;

    void OnKeepIt();
    void OnRestore();

    // The text of the static 1174 for a test mode (the resource's text with none).
    static std::string LedTextFor(int ledTestMode);

private:
    class Widget;
    void Build();
    void OnInitDialog();
    void ShowChoice();

    ui::CWnd* parent_;
    int ledTestMode_;
};

// True when a test mode that ends with `power` (the LED's current now) must ask: the current
// differs from the one saved when the test mode began and is above half of the maximum.
bool ShouldOfferLedCurrentChoice(double power, double savedPower, double maximum);

// The end of LED entry e's test mode (0 465 nm, 1 410 nm, 2 560 nm), after the LED timing has
// been restored: when ShouldOfferLedCurrentChoice holds for entry e of the box's LED table, shows
// the dialog; on OK with "Restore to its previous value" sets the entry's power back to
// savedPower (the box refuses a power outside 0..maximum). True when the power was restored;
// the caller then refreshes the source's recording pane.
bool OfferLedCurrentRestore(QVX_TrigBox& box, int entry, double savedPower, int ledTestMode, ui::CWnd* parent = nullptr);
