#include "vantor3/panes/propbase/panehost.h"

#include <QApplication>

#include "vantor3/core/vantorapp.h"

namespace {

IPaneHost gBuiltInHost;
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
