// CMainFrame: the External Equipment command (32830) of the remote-linked editions in Cameras:
// its dialog chooses between the external acquisition system and this system driving the
// recordings, and the choice sets every source processor's equipment mode.
#include "vantor3/mainframe/mainfrm_base.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cctype>
#include <cstring>
#include <optional>

#include "norvui/modaldlg.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/mainframe/mainfrm_cmdbars.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_recording_internal.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

using namespace recside;

bool CMainFrame::OnEquipmentCommand(UINT id, ui::CmdCode code, ui::CCmdUI* cmdUI)
{
    if (id != ID_EXTERNAL_EQUIPMENT)
        return false;
    if (code == ui::CmdCode::Execute)
        OnExternalEquipment();
    else if (code == ui::CmdCode::Update && cmdUI)
        OnUpdateExternalEquipment(cmdUI);
    return true;
}

namespace {

// CEquipmentDlg ("External Equipment"): the choice between the external acquisition system and
// this system driving the recordings. The stored name preselects its item by prefix; a name
// that begins no item selects none and comes back unchanged on OK. Nothing after Cancel.
std::optional<std::string> RunEquipmentDialog(QWidget* parent, const std::string& current)
{
    QDialog dialog(parent);
    dialog.setModal(true);
    dialog.setWindowTitle(QStringLiteral("External Equipment"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Select System Type"), &dialog));
    auto* list = new QComboBox(&dialog);
    list->setObjectName(QStringLiteral("1423"));
    for (const char* name : kEquipmentChoices)
        list->addItem(QString::fromLatin1(name));
    list->setCurrentIndex(EquipmentPreselection(current));
    std::string name = current;
    // The name changes only through a selection.
    QObject::connect(list, QOverload<int>::of(&QComboBox::activated), &dialog,
                     [&name, list](int index) { name = list->itemText(index).toStdString(); });
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (RunModalDialog(dialog) != IDOK)
        return std::nullopt;
    return name;
}

} // namespace

int EquipmentPreselection(const std::string& name)
{
    auto startsWith = [&name](const char* text) {
        const std::size_t n = name.size();
        if (n > std::strlen(text))
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(name[i])))
                return false;
        return true;
    };
    // The search starts after item 0 and wraps round to it.
    for (int index : {1, 0})
        if (startsWith(kEquipmentChoices[index]))
            return index;
    return -1;
}

void CMainFrame::OnExternalEquipment()
{
    const std::string current = GetRecordingState().equipmentName;
    const std::optional<std::string> chosen = RunEquipmentDialog(GetMainWindow(), current);
    if (!chosen)
        return;
    // OK without a new choice keeps the equipment and the processors' mode as they are.
    if (*chosen != current)
        ApplyEquipment(*chosen);
    const std::string& name = GetRecordingState().equipmentName;
    LogRecording(__LINE__, "C106", "External equipment now configured as \"%s\"", name.c_str());
}

void CMainFrame::OnUpdateExternalEquipment(ui::CCmdUI* cmdUI)
{
    const bool shown = Edition().IsOrbinLinked() && TheVideoConfig().IsCameras();
    cmdUI->Show(shown);
    CTrackModeController* tm = m_video->trackMode.get();
    if (shown)
        cmdUI->Enable(tm && !tm->AreAllLiveSourceFilesOpen() && !tm->AreAllActiveSourcesRecording());
}

void CMainFrame::ApplyEquipment(const std::string& name)
{
    // Mode 0: the external equipment drives the recordings; mode 3: this system does, and the
    // processors ignore the external recording input.
    static const struct {
        const char* name;
        int mode;
    } kEquipment[] = {
        {"Norvek VAQ", 0},
        {"Norvek Recorder 2.3 or later + K-NET", 0},
        {"Other equipment controlling Tessiv", 0},
        {"Norvek Recorder 2.3 or later + DRIX", 3},
        {"Norvek Recorder 2.2 or earlier", 3},
        {"Other equipment controlled by Tessiv", 3},
        {"External equipment controlled by Vantor", 3},
    };
    std::string chosen = "Norvek VAQ";
    int mode = 0;
    for (const auto& e : kEquipment)
        if (name == e.name) {
            chosen = e.name;
            mode = e.mode;
        }
    GetRecordingState().equipmentName = chosen;
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            p->SetEquipmentMode(mode);
    RefreshGlobalPaneItems();
}
