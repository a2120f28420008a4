#include "vantor3/shell/updatingfmwdlg.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>

#include <cstdio>

#include "norvui/modaldlg.h"
#include "platform/win/kernel.h"
#include "vantor3/core/corelog.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/trigbox.h"

namespace {

// Dialog units to pixels with the dialog font's base units (6 x 13 pixels per 4 x 8 units).
constexpr int DluToPixelsX(int dlu) { return dlu * 6 / 4; }
constexpr int DluToPixelsY(int dlu) { return dlu * 13 / 8; }

std::string Format(const char* format, const std::string& a, const std::string& b = {}, const std::string& c = {},
                   const std::string& d = {})
{
    char text[1024];
    std::snprintf(text, sizeof text, format, a.c_str(), b.c_str(), c.c_str(), d.c_str());
    return text;
}

} // namespace

// The dialog's window: paints the wait text and ignores Escape and the close box while the
// update runs (the update cannot be stopped half-way without leaving the flash unusable).
class CUpdatingFmwDlg::Widget : public QDialog {
public:
    Widget(CUpdatingFmwDlg& owner, QWidget* parent) : QDialog(parent), owner_(owner)
    {
        setModal(true);
        setFixedSize(DluToPixelsX(kWidthDlu), DluToPixelsY(kHeightDlu));
    }

    void reject() override
    {
        if (owner_.modalResult_ != 0)
            QDialog::reject();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape) {
            e->accept();
            return;
        }
        QDialog::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override
    {
        if (owner_.modalResult_ == 0)
            e->ignore();
        else
            QDialog::closeEvent(e);
    }
    void showEvent(QShowEvent* e) override
    {
        QDialog::showEvent(e);
        // The update ended before the dialog was up: end it as soon as its loop runs.
        if (owner_.endPending_)
            QMetaObject::invokeMethod(this, [this] { done(QDialog::Accepted); }, Qt::QueuedConnection);
    }
    void paintEvent(QPaintEvent*) override
    {
        // Painted into a buffer first, then copied to the window in one go.
        QPixmap buffer(size());
        QRect r = rect();
        {
            QPainter p(&buffer);
            p.fillRect(r, QColor(0, 255, 0));
            r.adjust(8, 0, -8, 0);
            p.setFont(owner_.font_);
            p.setPen(Qt::black);
            p.setBackgroundMode(Qt::TransparentMode);
            const QFontMetrics metrics(owner_.font_);
            const QStringList lines = QString::fromUtf8(kWaitText).split('\n');
            int y = r.top();
            for (const QString& line : lines) {
                const QString shown = metrics.elidedText(line, Qt::ElideRight, r.width());
                p.drawText(QRect(r.left(), y, r.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop, shown);
                y += metrics.height();
            }
        }
        QPainter(this).drawPixmap(0, 0, buffer);
    }

private:
    CUpdatingFmwDlg& owner_;
};

CUpdatingFmwDlg::CUpdatingFmwDlg(ui::CWnd* parent, QVX_TrigBox* box)
    : parent_(parent), box_(box ? box : &TheTrigBox()), font_(QApplication::font())
{
    font_.setFamily(QStringLiteral("Segoe UI"));
    font_.setPixelSize(20);
}

CUpdatingFmwDlg::~CUpdatingFmwDlg()
{
    if (thread_) {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
}

int CUpdatingFmwDlg::DoModal()
{
    if (thread_ || GetSafeHwnd())
        return IDCANCEL; // one run per dialog object
    auto* widget = new Widget(*this, parent_ ? parent_->GetWidget() : nullptr);
    // The window exists before the thread starts, so the thread's IDOK always has a receiver.
    if (!CreateWnd(widget))
        return IDCANCEL;
    OnInitDialog();

    DWORD id = 0;
    thread_ = CreateThread(nullptr, 0, UpdateFirmwareThread, this, 0, &id);
    if (!thread_) {
        core::LogLine(__FILE__, __LINE__, "The firmware update thread could not be started");
        DestroyWindow();
        return IDCANCEL;
    }
    const int shown = RunModalDialog(*widget);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
    DestroyWindow();
    return modalResult_ != 0 ? modalResult_ : shown;
}

void CUpdatingFmwDlg::OnInitDialog()
{
    SetWindowText(Format("%s", AppDisplayName()));
    // The dialog has no controls, so it has no descendant windows to tell that it opened.
}

BOOL CUpdatingFmwDlg::OnCommand(WPARAM wParam, LPARAM)
{
    if ((wParam & 0xFFFF) != static_cast<WPARAM>(IDOK))
        return FALSE;
    EndDialog(IDOK);
    return TRUE;
}

void CUpdatingFmwDlg::EndDialog(int result)
{
    modalResult_ = result;
    auto* widget = static_cast<Widget*>(GetWidget());
    if (!widget)
        return;
    if (widget->isVisible())
        widget->done(QDialog::Accepted);
    else
        endPending_ = true;
}

DWORD UpdateFirmwareThread(LPVOID dialog)
{
    auto* dlg = static_cast<CUpdatingFmwDlg*>(dialog);
    Sleep(100); // lets the dialog appear
    const bool ok = dlg->box_->UpdateFirmware();
    dlg->m_updateResult.store(ok);
    core::LogLine(__FILE__, __LINE__, "Trigger-box firmware update %s", ok ? "succeeded" : "failed");
    PostMessageA(dlg->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
    return ok ? 0 : 1;
}

// ---- the start-up firmware check ----------------------------------------------------------

std::string FormatFirmwareQuestion(const std::string& serial, const std::string& firmware, const std::string& displayName)
{
    return Format("Norvek Trigger Box (serial # %s) runs firmware version %s, but %s works only with firmware "
                  "version " "41-93-K-02-P12" ".\n\nDo you want to update the firmware of the trigger box now? "
                  "The update takes several seconds.\nIf you answer No, %s will close.",
                  serial, firmware.empty() ? std::string("(none)") : firmware, displayName, displayName);
}

std::string FormatFirmwareFailedMessage(const std::string& serial, const std::string& displayName)
{
    return Format("The firmware update of Norvek Trigger Box (serial # %s) failed.\n\n%s cannot work with this "
                  "trigger box and will close.",
                  serial, displayName);
}

namespace {

void ReadFirmwareLocked(QVX_TrigBox& box)
{
    EnterCriticalSection(&box.m_lock);
    box.ReadFirmwareVersion();
    LeaveCriticalSection(&box.m_lock);
}

} // namespace

bool CheckTriggerBoxFirmware(CVantorApp& app, QVX_TrigBox& box, ui::Prompts& prompts, const std::string& programFolder)
{
    if (!LoadFrontPanelLibrary(programFolder)) {
        core::LogLine(__FILE__, __LINE__, "Trigger-box firmware check: the board library is not available");
        return true;
    }
    if (!box.IdentifyBox()) {
        core::LogLine(__FILE__, __LINE__, "Trigger-box firmware check: no supported trigger box found");
        return true;
    }

    ReadFirmwareLocked(box);
    if (!box.IsRequiredFirmware()) {
        const std::string name = app.GetMessageTitle();
        core::LogLine(__FILE__, __LINE__, "Trigger box %s runs firmware \"%s\"; \"%s\" is required",
                      box.m_serialNumber.c_str(), box.m_firmware.c_str(), QVX_TrigBox::kRequiredFirmware);
        const int answer = prompts.MessageBox(FormatFirmwareQuestion(box.m_serialNumber, box.m_firmware, name),
                                              MB_YESNO | MB_ICONQUESTION);
        if (answer != IDYES) {
            core::LogLine(__FILE__, __LINE__, "The firmware update was refused");
            return false;
        }
        bool updated = false;
        {
            CUpdatingFmwDlg dlg(nullptr, &box);
            dlg.DoModal();
            updated = dlg.GetUpdateResult();
        }
        if (updated) {
            ReadFirmwareLocked(box);
            updated = box.IsRequiredFirmware();
        }
        if (!updated) {
            prompts.MessageBox(FormatFirmwareFailedMessage(box.m_serialNumber, name), MB_OK | MB_ICONERROR);
            return false;
        }
        core::LogLine(__FILE__, __LINE__, "Trigger box %s now runs firmware \"%s\"", box.m_serialNumber.c_str(),
                      box.m_firmware.c_str());
    }

    if (app.IsThreeWavelengthPhotometry() || app.IsTwoWavelengthPhotometry()) {
        const bool three = app.IsThreeWavelengthPhotometry();
        EnterCriticalSection(&box.m_lock);
        box.m_systemType = three ? 7 : 8;
        box.CreateLedTable(three ? 3 : 2);
        box.ReadBoxInfo();
        LeaveCriticalSection(&box.m_lock);
    } else {
        box.m_systemType = 6;
    }
    return true;
}
