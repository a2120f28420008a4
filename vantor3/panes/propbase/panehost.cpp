#include "vantor3/panes/propbase/panehost.h"

#include <QApplication>

#include "vantor3/core/vantorapp.h"

namespace {

// The host while no main frame is installed.
class BuiltInHost : public IPaneHost {
public:
    // Without a main frame no analysis job is ever started, so none is running.
    void WaitForAnalysisWorker() override { return; }
};

BuiltInHost gBuiltInHost;
IPaneHost* gHost = nullptr;

} // namespace

void IPaneHost::MessageBeep() { QApplication::beep(); }

std::string IPaneHost::GetEquipmentName()
{
    CVantorApp* app = GetVantorApp();
    return app ? app->GetProfileString("Config", "Equipment", "Norvek VAQ") : std::string("Norvek VAQ");
}

void SetPaneHost(IPaneHost* host) { gHost = host; }

IPaneHost& PaneHost() { return gHost ? *gHost : gBuiltInHost; }

IPaneHost* InstalledPaneHost() { return gHost; }
