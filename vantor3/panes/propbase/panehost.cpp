#include "vantor3/panes/propbase/panehost.h"

#include <cstdio>
#include <cstdlib>

#include "vantor3/core/corelog.h"

namespace {

IPaneHost* gHost = nullptr;

} // namespace

void SetPaneHost(IPaneHost* host) { gHost = host; }

IPaneHost& PaneHost()
{
    if (!gHost) {
        core::LogLine(__FILE__, __LINE__, "No pane host installed");
        std::fputs("No pane host installed\n", stderr);
        std::abort();
    }
    return *gHost;
}

IPaneHost* InstalledPaneHost() { return gHost; }
