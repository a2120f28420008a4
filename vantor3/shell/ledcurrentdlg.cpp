/*
 * Asks through a modal Qt dialog whether a changed LED current stays, and applies the answer to
 * the trigger box. OfferLedCurrentRestore reads power and maximum under the box's lock, lets
 * ShouldOfferLedCurrentChoice decide, and runs the dialog with the lock released. DoModal creates
 * the controls through Build, waits for the answer and destroys the window. m_choice lives in the
 * dialog object rather than in the buttons, so the answer can still be read once the window is
 * gone.
 */
#include "vantor3/shell/ledcurrentdlg.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdio>

#include "norvui/modaldlg.h"
#include "vantor3/core/corelog.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/trigbox.h"

namespace {

constexpr const char* kResourceText = "LED current is different from its value before the Test Mode. Would you like to:";
constexpr const char* kTestModeTextFormat =
    "%s LED current is different from its value before the Test Mode and exceeds half-maximum current value for "
    "this LED. Would you like to:";

// Integer division rounds down: the width of 399 units gives 399 * 6 / 4 = 598 pixels, and the
// height of 126 gives 126 * 13 / 8 = 204. Multiplying first keeps the loss below one pixel.
constexpr int DluToPixelsX(int dlu) { return dlu * 6 / 4; }
constexpr int DluToPixelsY(int dlu) { return dlu * 13 / 8; }

} // namespace

class CLEDCurrentAfterTestModeDialog::Widget : public QDialog {
public:
    explicit Widget(QWidget* parent) : QDialog(parent)
    {
        setModal(true);
        resize(DluToPixelsX(kWidthDlu), DluToPixelsY(kHeightDlu));
        text = new QLabel(QString::fromUtf8(kResourceText), this);
        text->setWordWrap(true);
        keep = new QRadioButton(QStringLiteral("Keep it"), this);
        restore = new QRadioButton(QStringLiteral("Restore to its previous value"), this);
        dontOffer = new QCheckBox(QStringLiteral("Don't offer these options anymore and keep the new value after the "
                                                 "Test mode automatically (can be also turned on/off in Experiment "
                                                 "Options)"),
                                  this);
        ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setDefault(true);
        ok->setAutoDefault(true);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(text);
        layout->addWidget(keep);
        layout->addWidget(restore);
        layout->addWidget(dontOffer);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        layout->addLayout(buttons);
        QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }

    QLabel* text = nullptr;
    QRadioButton* keep = nullptr;
    QRadioButton* restore = nullptr;
    QCheckBox* dontOffer = nullptr;
    QPushButton* ok = nullptr;
};

CLEDCurrentAfterTestModeDialog::CLEDCurrentAfterTestModeDialog(ui::CWnd* parent, int ledTestMode)
    : parent_(parent), ledTestMode_(ledTestMode)
{
}

CLEDCurrentAfterTestModeDialog::~CLEDCurrentAfterTestModeDialog() = default;

std::string CLEDCurrentAfterTestModeDialog::LedTextFor(int ledTestMode)
{
    const char* wavelength = nullptr;
    switch (ledTestMode) {
    case kTestMode465: wavelength = "465 nm"; break;
    case kTestMode410: wavelength = "410 nm"; break;
    case kTestMode560: wavelength = "560 nm"; break;
    // Any other mode, kNoTestMode included, gets the resource text, which names no LED and needs
    // no formatting.
    default: return kResourceText;
    }
    char text[256];
    std::snprintf(text, sizeof text, kTestModeTextFormat, wavelength);
    return text;
}

void CLEDCurrentAfterTestModeDialog::Build()
{
    auto* widget = new Widget(parent_ ? parent_->GetWidget() : nullptr);
    // Must come before OnInitDialog, which reaches the controls through GetWidget.
    CreateWnd(widget);
    // Qt emits clicked for user clicks but not for setChecked, so ShowChoice can set the buttons
    // without calling these handlers again. With widget as the context object, the connections end
    // when it is destroyed.
    QObject::connect(widget->keep, &QRadioButton::clicked, widget, [this] { OnKeepIt(); });
    QObject::connect(widget->restore, &QRadioButton::clicked, widget, [this] { OnRestore(); });
    OnInitDialog();
}

int CLEDCurrentAfterTestModeDialog::DoModal()
{
    if (GetSafeHwnd())
        return IDCANCEL; // already showing
    Build();
    auto* widget = static_cast<Widget*>(GetWidget());
    const int result = widget ? RunModalDialog(*widget) : IDCANCEL;
    DestroyWindow();
    return result;
}

void CLEDCurrentAfterTestModeDialog::OnInitDialog()
{
    char title[256];
    std::snprintf(title, sizeof title, "%s", AppDisplayName().c_str());
    SetWindowText(title);
    // The controls are not windows of the class library: nothing to tell that the dialog opened.
    ShowChoice();
    auto* widget = static_cast<Widget*>(GetWidget());
    // Hidden explicitly before the dialog is shown, so it stays hidden when Qt shows the other
    // children.
    widget->dontOffer->setVisible(false);
    widget->text->setText(QString::fromStdString(LedTextFor(ledTestMode_)));
}

void CLEDCurrentAfterTestModeDialog::ShowChoice()
{
    auto* widget = static_cast<Widget*>(GetWidget());
    if (!widget)
        return;
    // Both set explicitly, as the two buttons are not grouped by the class library.
    widget->keep->setAutoExclusive(false);
    widget->restore->setAutoExclusive(false);
    // Qt refuses to uncheck the checked button of an auto-exclusive set, so exclusivity has to be
    // off at this point. Going from choice 0 to 1 unchecks keep, then checks restore; a value
    // other than 0 or 1 leaves both unchecked.
    widget->keep->setChecked(m_choice == 0);
    widget->restore->setChecked(m_choice == 1);
    widget->keep->setAutoExclusive(true);
    widget->restore->setAutoExclusive(true);
}

void CLEDCurrentAfterTestModeDialog::OnKeepIt()
{
    m_choice = 0;
    ShowChoice();
}

void CLEDCurrentAfterTestModeDialog::OnRestore()
{
    m_choice = 1;
    ShowChoice();
}

QWidget* CLEDCurrentAfterTestModeDialog::GetDlgItem(int id) const
{
    auto* widget = static_cast<Widget*>(GetWidget());
    if (!widget)
        return nullptr;
    switch (id) {
    case IDC_OK: return widget->ok;
    case IDC_LED_TEXT: return widget->text;
    case IDC_KEEP_IT: return widget->keep;
    case IDC_RESTORE: return widget->restore;
    case IDC_DONT_OFFER: return widget->dontOffer;
    default: return nullptr;
    }
}

std::string CLEDCurrentAfterTestModeDialog::GetDlgItemText(int id) const
{
    QWidget* item = GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(item))
        return label->text().toStdString();
    // The radio buttons, the check box and the push button share this base class, so one cast
    // covers them. An unknown id gives a null item, fails both casts and yields an empty string.
    if (auto* button = qobject_cast<QAbstractButton*>(item))
        return button->text().toStdString();
    return {};
}

bool CLEDCurrentAfterTestModeDialog::IsDlgButtonChecked(int id) const
{
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    return button && button->isChecked();
}

bool ShouldOfferLedCurrentChoice(double power, double savedPower, double maximum)
{
    // With a maximum of 1000, a change from 400 to 600 asks, while 400 to exactly 500 does not. A
    // drop from 900 to 600 asks too, as the direction of the change plays no part.
    return power != savedPower && power > maximum / 2.0;
}

bool OfferLedCurrentRestore(QVX_TrigBox& box, int entry, double savedPower, int ledTestMode, ui::CWnd* parent)
{
    double power = 0.0, maximum = 0.0;
    EnterCriticalSection(&box.m_lock);
    const bool known = entry >= 0 && entry < box.m_boxInfo.GetCount();
    if (known) {
        power = box.m_boxInfo.At(entry).first;
        maximum = box.m_boxInfo.At(entry).second;
    }
    LeaveCriticalSection(&box.m_lock);
    if (!known || !ShouldOfferLedCurrentChoice(power, savedPower, maximum))
        return false;

    CLEDCurrentAfterTestModeDialog dlg(parent, ledTestMode);
    // m_choice starts at 0, so pressing OK without touching the buttons keeps the new current.
    if (dlg.DoModal() != IDOK || dlg.m_choice != 1)
        return false;

    // The lock was free while the dialog was open, so the box may have changed since; the result
    // of SetLedPower, not the earlier range check, decides what is reported.
    EnterCriticalSection(&box.m_lock);
    const bool restored = box.SetLedPower(entry, savedPower);
    LeaveCriticalSection(&box.m_lock);
    if (!restored)
        core::LogLine(__FILE__, __LINE__, "LED %d: the power %g from before the test mode was not restored", entry,
                      savedPower);
    return restored;
}
