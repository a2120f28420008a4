/*
 * Thread entry points that unpack the job they are given and run one method of its list. A null
 * job, or one without a list, ends the thread at once with 0, and no list method runs.
 */
#include "vantor3/experiments/jobthreads.h"

#include "vantor3/model/experiment.h"

#include <pthread.h>

namespace {

QVX_ExportJob* Named(LPVOID p, const char* name)
{
    // Linux takes at most 15 characters here and leaves a longer name unset; "export-tracks" has
    // 13.
    pthread_setname_np(pthread_self(), name);
    auto* job = static_cast<QVX_ExportJob*>(p);
    return job && job->list ? job : nullptr;
}

} // namespace

DWORD ExportTracksThread(LPVOID p)
{
    if (QVX_ExportJob* job = Named(p, "export-tracks"))
        job->list->ExportTrack(job->path);
    return 0;
}

DWORD ExportPhotometryThread(LPVOID p)
{
    if (QVX_ExportJob* job = Named(p, "export-photo"))
        job->list->ExportPhotometry(job->perWavelength, job->withTrack, job->path);
    return 0;
}

DWORD ExportParameterTableThread(LPVOID p)
{
    if (QVX_ExportJob* job = Named(p, "session-anal"))
        job->list->RunSessionAnalysis();
    return 0;
}

DWORD ExportPerFrameParametersThread(LPVOID p)
{
    if (QVX_ExportJob* job = Named(p, "export-speeds"))
        job->list->ExportFrameSpeeds(job->path);
    return 0;
}
