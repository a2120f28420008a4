// The program's own start-up objects, built in a fixed order before the application starts:
//   Logger, ApplicationObject (CVantorApp with its short name and the crash handlers),
//   CameraModelList, FrontPanelDeviceList, TriggerBoxDriver, ProcessorIdentification,
//   GlobalModelObjects (the two experiment lists, the analysis-element list).
// Each subsystem registers the constructor of its objects with the stage it belongs to; main
// runs every stage in this order (registration order within a stage) and, at the end, the
// finalisers in the reverse order. Nothing relies on the order in which the compiler runs
// static constructors of different files: the registry is a function-local static, and the
// objects themselves are built only when main runs the stages.
//
// A registration may come from a namespace-scope static in the registering file
// (`static const bool r = RegisterStaticInitializer(...);`), but a static library drops object
// files that nothing references: a library that registers this way must be linked whole
// (`$<LINK_LIBRARY:WHOLE_ARCHIVE,...>`) into the program, or register from a function that
// main calls (main registers the core's own initialisers itself).
//
// Threads: registration and running happen on the main thread before any other thread exists.
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class StaticInitStage : int {
    Logger = 0,
    ApplicationObject,
    CameraModelList,
    FrontPanelDeviceList,
    TriggerBoxDriver,
    ProcessorIdentification,
    GlobalModelObjects,
};

constexpr int kStaticInitStageCount = 7;

const char* StaticInitStageName(StaticInitStage stage);

// Registers an initialiser (and an optional finaliser run at the end of the program). Returns
// true so it can initialise a static flag. Registering after RunStaticInitializers has run the
// stage is refused (false) with a line on standard error.
bool RegisterStaticInitializer(StaticInitStage stage, std::string name, std::function<void()> init,
                               std::function<void()> fini = {});

// Runs every registered initialiser, stage by stage; only the first call does anything.
// An initialiser that throws ends the program's start: the exception is passed on after the
// finalisers of the stages already run have been run.
void RunStaticInitializers();

// Runs the finalisers of the initialisers that ran, in the reverse order; only once.
void RunStaticFinalizers();

// The names of the initialisers in the order they run ("Stage/name"); for the start-up log.
std::vector<std::string> StaticInitializerOrder();

// Forgets every registration and the run state (tests only).
void ResetStaticInitializersForTest();
