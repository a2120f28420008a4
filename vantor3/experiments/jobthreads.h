// The worker threads of the export and analysis jobs. The main frame's job starters call the
// list's Begin...Job, then start one of these (CreateThread) with a QVX_ExportJob that lives until
// the thread ends (the main frame keeps it as a member). Each runs one list method, which posts
// its progress and its end (kExportProgressMessage) to the list's job window, and returns 0.
//
// Threads: the worker thread runs the job; it never touches a window but by posting.
#pragma once

#include "platform/win/kernel.h"

#include <cstdint>
#include <string>
#include <vector>

class QVX_ExperimentList;

struct QVX_ExportJob {
    QVX_ExperimentList* list = nullptr;
    std::string path;                 // the chosen file name
    std::uint8_t perWavelength = 0;   // photometry: one file per wavelength
    std::uint8_t withTrack = 0;       // photometry: with the track's coordinates
};

// The files the jobs of `list` wrote whole since the last call, in the order written; the record
// is emptied. Called on the user-interface thread when a job has posted its end.
std::vector<std::string> TakeFilesWritten(const QVX_ExperimentList& list);

// ExportTrack(path).
DWORD ExportTracksThread(LPVOID job);
// ExportPhotometry(perWavelength, withTrack, path).
DWORD ExportPhotometryThread(LPVOID job);
// RunSessionAnalysis() (writes no file).
DWORD ExportParameterTableThread(LPVOID job);
// ExportFrameSpeeds(path).
DWORD ExportPerFrameParametersThread(LPVOID job);
