// NorvPhoto's entry point: builds the program's start-up objects in their fixed order, runs the
// application object's start, its main window's event loop and its end, and reports them on
// standard error and in the log.
#include "platform/sys/crashdump.h"
#include "platform/win/diag.h"
#include "platform/rig/rig.h"
#include "platform/win/shell.h"
#include "vantor3/core/cpuinfo.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/staticinit.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/devices/trigbox.h"
#include "vantor3/mainframe/app_ui.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

std::unique_ptr<CVantorApp> g_app;

void LogLine(int line, const char* text)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, line, 0);
    log.Log("%s", text);
}

void RegisterCoreInitializers()
{
    RegisterStaticInitializer(StaticInitStage::Logger, "NorvLog", [] {
        g_pNorvLog = &TheNorvLog();
        // The platform layer reports refused input through the logger from now on.
        win::SetDiagnosticSink([](const std::string& line) { LogLine(__LINE__, line.c_str()); });
    });
    RegisterStaticInitializer(
        StaticInitStage::ApplicationObject, "CVantorApp",
        [] {
            g_app = std::make_unique<CVantorApp>();
            g_app->LoadInstalledEdition(win::GetProgramFolder());
            SetVantorApp(g_app.get());
            sys::InstallCrashHandlers(CVantorApp::GetMakerUserFolder(), g_app->GetShortName());
        },
        [] {
            SetVantorApp(nullptr);
            g_app.reset();
        });
    // The simulated rig stands in for hardware when a rig file (or "default") is set; with none,
    // only the real machine's devices are seen.
    RegisterStaticInitializer(StaticInitStage::CameraModelList, "Rig",
                              [] { (void)rig::InstallRigFromSettings(); }, [] { rig::UninstallRig(); });
    RegisterStaticInitializer(StaticInitStage::ProcessorIdentification, "CCpuInfo",
                              [] { (void)CCpuInfo::Current(); });
}

} // namespace

// The parallel image loops' workers must sleep between frames rather than spin. libgomp reads
// OMP_WAIT_POLICY once, in its own initializer, before main() runs: the policy is set by the
// executable's pre-initializer, which runs before any shared library's initializer, so the
// program no longer starts itself again for it. A policy the user set is kept. The C library
// hands main() the environment the program was started with, so main() sets it once more.
static bool g_ompWaitPolicySetEarly = false;
static void SetPassiveOmpWaitPolicy(int, char**, char**)
{
    g_ompWaitPolicySetEarly = setenv("OMP_WAIT_POLICY", "PASSIVE", 0) == 0;
}
__attribute__((used, section(".preinit_array"))) static void (*g_setOmpWaitPolicy)(int, char**, char**) =
    &SetPassiveOmpWaitPolicy;

int main(int argc, char** argv)
{
    // Without the pre-initializer (a loader that did not run it) the policy comes too late for
    // libgomp: the program sets it and starts itself again, once.
    if (g_ompWaitPolicySetEarly)
        setenv("OMP_WAIT_POLICY", "PASSIVE", 0);
    else if (std::getenv("OMP_WAIT_POLICY") == nullptr) {
        setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
        execv("/proc/self/exe", argv);
        // Not restarted: go on with the default policy.
    }

    // Large blocks (frames, images, the layers and the software renderer's textures) are mapped
    // for themselves and given back when freed. The default threshold adapts upward each time
    // such a block is freed, after which the next ones came from the heaps, which keep freed
    // memory resident: a device reset or a layout change left hundreds of megabytes behind.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);

    RegisterCoreInitializers();
    RegisterDeviceInitializers();
    try {
        RunStaticInitializers();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: start-up failed: %s\n", CVantorApp::kAppName, e.what());
        return 1;
    }

    CVantorApp& app = *GetVantorApp();
    std::fprintf(stderr, "%s: starting (edition \"%s\", display name \"%s\")\n", app.GetShortName(),
                 app.GetEdition().Letters().c_str(), app.GetDisplayName().c_str());
    int exitCode = 1;
    BOOL started = FALSE;
    {
        // The user interface: the main window runs until it is closed.
        CNorvPhotoApp ui(argc, argv, app);
        started = ui.InitInstance();
        if (started)
            std::fprintf(stderr, "%s: started\n", app.GetShortName());
        else
            std::fprintf(stderr, "%s: not started\n", app.GetShortName());
        exitCode = started ? ui.Run() : ui.ExitInstance();
    }
    std::fprintf(stderr, "%s: ended (exit code %d)\n", app.GetShortName(), started ? exitCode : 1);
    LogLine(__LINE__, "Program ends");
    RunStaticFinalizers();
    return started ? exitCode : 1;
}
