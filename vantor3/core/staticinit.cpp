/*
 * Collects start-up and shut-down callbacks in one registry and runs them once per process.
 * Registration fills the entry list; the run sorts pointers to those entries by stage, calls each
 * initialiser and notes it as run, and the finalisers walk that note backwards. Because the notes
 * point into the entry list, the list must not grow once the run has begun, which the registration
 * check enforces.
 */
#include "vantor3/core/staticinit.h"

#include <algorithm>
#include <cstdio>

namespace {

struct Entry {
    StaticInitStage stage;
    std::string name;
    std::function<void()> init;
    std::function<void()> fini;
    std::size_t sequence;
};

struct Registry {
    std::vector<Entry> entries;
    std::vector<const Entry*> ran; // in the order they ran
    int stagesRun = 0;             // stages below this one have run
    bool running = false;
    bool finalized = false;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

std::vector<const Entry*> InRunOrder(const Registry& r)
{
    std::vector<const Entry*> order;
    for (const Entry& e : r.entries)
        order.push_back(&e);
    // The sort must be stable to keep registration order within a stage: CameraModelList/a,
    // Logger/b, CameraModelList/c run as b, a, c.
    std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
        return static_cast<int>(a->stage) < static_cast<int>(b->stage);
    });
    return order;
}

} // namespace

const char* StaticInitStageName(StaticInitStage stage)
{
    switch (stage) {
    case StaticInitStage::Logger: return "Logger";
    case StaticInitStage::ApplicationObject: return "ApplicationObject";
    case StaticInitStage::CameraModelList: return "CameraModelList";
    case StaticInitStage::FrontPanelDeviceList: return "FrontPanelDeviceList";
    case StaticInitStage::TriggerBoxDriver: return "TriggerBoxDriver";
    case StaticInitStage::ProcessorIdentification: return "ProcessorIdentification";
    case StaticInitStage::GlobalModelObjects: return "GlobalModelObjects";
    }
    return "Unknown";
}

bool RegisterStaticInitializer(StaticInitStage stage, std::string name, std::function<void()> init,
                               std::function<void()> fini)
{
    Registry& r = TheRegistry();
    // After a run stagesRun is 7, above the highest stage value 6, so every stage is refused from
    // then on.
    if (static_cast<int>(stage) < r.stagesRun || r.running || r.finalized) {
        std::fprintf(stderr, "static initialiser \"%s\" registered too late for stage %s; refused\n",
                     name.c_str(), StaticInitStageName(stage));
        return false;
    }
    r.entries.push_back(Entry{stage, std::move(name), std::move(init), std::move(fini), r.entries.size()});
    return true;
}

void RunStaticInitializers()
{
    Registry& r = TheRegistry();
    // The second test stops an initialiser from starting a nested run while the first stage,
    // number 0, is still in progress.
    if (r.stagesRun > 0 || r.running)
        return;
    r.running = true;
    // Entries are not added while running (refused above), so the pointers stay valid.
    const std::vector<const Entry*> order = InRunOrder(r);
    try {
        for (const Entry* e : order) {
            r.stagesRun = static_cast<int>(e->stage);
            if (e->init)
                e->init();
            // Noted only after init has returned, so the finaliser of an initialiser that threw is
            // not called. An entry without an init is noted too, and its finaliser runs.
            r.ran.push_back(e);
        }
    } catch (...) {
        r.running = false;
        // Marks the run as over before the finalisers start, so a later call does not begin the
        // stages again.
        r.stagesRun = kStaticInitStageCount;
        RunStaticFinalizers();
        throw;
    }
    r.stagesRun = kStaticInitStageCount;
    r.running = false;
}

void RunStaticFinalizers()
{
    Registry& r = TheRegistry();
    if (r.finalized)
        return;
    // Set before the loop, so a finaliser that calls this function again returns at once. Calling
    // it before any run also closes the registry to new entries.
    r.finalized = true;
    for (auto it = r.ran.rbegin(); it != r.ran.rend(); ++it)
        if ((*it)->fini)
            (*it)->fini();
}

std::vector<std::string> StaticInitializerOrder()
{
    std::vector<std::string> names;
    for (const Entry* e : InRunOrder(TheRegistry()))
        names.push_back(std::string(StaticInitStageName(e->stage)) + "/" + e->name);
    return names;
}

void ResetStaticInitializersForTest()
{
    // Entries and the pointers to them are replaced together. Calling this from an initialiser or
    // finaliser would destroy the entries being walked.
    TheRegistry() = Registry{};
}
