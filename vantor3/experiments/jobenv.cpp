/*
 * Fills a job environment from the process-wide lookups and delivers the warnings of the jobs. The
 * processor and source hooks look their view up at each call, while the edition flags, wavelength
 * views and video configuration are taken once, when the environment is made.
 */
#include "vantor3/experiments/jobenv.h"

#include "platform/win/diag.h"
#include "vantor3/processing/sourceglobals.h"

void QVX_JobEnvironment::ShowWarning(const std::string& text) const
{
    // Reported before the box is tried, so the text is kept even when prompts is null.
    win::ReportDiagnostic("exports: " + text);
    if (prompts)
        prompts->ShowWarning(displayName, text);
}

QVX_JobEnvironment MakeDefaultJobEnvironment()
{
    QVX_JobEnvironment env;
    env.videoSources = kMaxVideoSources;
    env.processor = [](int view) { return GetSourceProcessor(view); };
    env.isPhotometrySource = [](int view) { return IsPhotometrySource(view); };
    env.isBehavioralSource = [](int view) { return IsBehavioralSource(view); };
    env.threeWavelength = SourceEdition().IsThreeWavelengthPhotometry();
    env.twoWavelength = SourceEdition().IsTwoWavelengthPhotometry();
    env.view465 = View465Index();
    env.view410 = View410Index();
    env.view560 = View560Index();
    if (CVantorApp* app = GetVantorApp()) {
        env.prompts = &app->Prompts();
        env.displayName = app->GetDisplayName();
    }
    env.videoConfig = TheVideoConfig();
    env.shownSession = [](int) { return -1; };
    return env;
}
