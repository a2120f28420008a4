// The files of an experiment folder: experiment file (.ktxf), session index (.ktif), overlay list
// (.ktov) and an overlay's included-sessions file (.ktes). Layouts: FORMATS.md. Every reader
// checks sizes and counts against the bytes it has and fails with a message instead of guessing;
// every writer writes "name.tmp", renames it over the old file and marks the file read-only.
//
// All functions run on the calling thread and touch no shared state except the list passed in.
#pragma once

#include "vantor3/model/experiment.h"

#include <cstdint>
#include <string>
#include <vector>

struct SessionIndexEntry {
    std::int32_t sessionNumber = 0;
    std::int64_t position = 0; // of the session's record in the experiment file
    bool operator==(const SessionIndexEntry&) const = default;
};

// Header bytes of the experiment file: 36 from version 4.1 on, 30 before.
std::size_t ExperimentHeaderBytes(const QVX_Experiment& e);
// Offset of the stored session count in the header (28, or 22 before 4.1).
std::size_t ExperimentSessionCountOffset(const QVX_Experiment& e);
// Bytes of a session record before its descriptor values (the fixed part).
std::size_t SessionFixedBytes(const QVX_Experiment& e);

std::vector<std::uint8_t> EncodeSessionRecord(const QVX_Experiment& e, const QVX_Trial& t);
// The whole experiment file; *positions gets each session record's offset.
std::vector<std::uint8_t> EncodeExperimentFile(const QVX_Experiment& e,
                                               std::vector<std::int64_t>* positions = nullptr);
// Reads the experiment file with the sessions that the index lists. headerFormat is accepted
// for the callers (3 in the three- and two-wavelength editions, 0 otherwise); the header's
// photometry kind, program version and based-on-overlay bytes are read whenever the file's
// version has them (4.1 and later). On failure e is left as it was.
bool DecodeExperimentFile(const std::vector<std::uint8_t>& bytes,
                          const std::vector<SessionIndexEntry>& index, int headerFormat,
                          QVX_Experiment& e, std::string* error);

std::vector<std::uint8_t> EncodeSessionIndex(const std::vector<SessionIndexEntry>& entries);
bool DecodeSessionIndex(const std::vector<std::uint8_t>& bytes,
                        std::vector<SessionIndexEntry>& entries, std::string* error);

std::vector<std::uint8_t> EncodeOverlayList(const std::vector<QVX_Overlay>& overlays);
bool DecodeOverlayList(const std::vector<std::uint8_t>& bytes, std::vector<QVX_Overlay>& overlays,
                       std::string* error);

std::vector<std::uint8_t> EncodeIncludedSessions(const std::vector<std::int32_t>& numbers);
bool DecodeIncludedSessions(const std::vector<std::uint8_t>& bytes,
                            std::vector<std::int32_t>& numbers, std::string* error);

// A path with '\' taken as '/' (stored paths may hold either).
std::string NativePath(const std::string& path);
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string* error);
// Writes path + ".tmp", renames it over path (clearing a read-only mark first) and marks path
// read-only. On failure the old file is left as it was and the temp file removed.
bool WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes,
                        std::string* error);

// Writes the experiment's folder D = root/name (the root with or without a final separator): D
// (marked read-only, which is a no-op for a folder), N.ktxf, N.ktif, N.ktov, "Results" and
// "Overlays/<id>" for every overlay.
bool WriteExperimentFiles(const std::string& root, const QVX_Experiment& e, std::string* error);

// Reads experiment name from its folder (ends with a separator) and appends it to the list.
// Sessions whose camera index is not below the number of sources, or whose recorded video file
// is missing, get their include flag cleared. On failure the list is unchanged.
bool ReadExperiment(QVX_ExperimentList& list, const std::string& folder, const std::string& name,
                    const std::string& ktxfPath, const std::string& ktifPath,
                    const std::string& ktovPath, int headerFormat, std::string* error = nullptr);

// Clears the list and reads every experiment folder under root that fits the edition: selector
// 1 trigger-box photometry (kind 0), 2 three-wavelength (kind 1), 3 two-wavelength (kind 2),
// any other value takes every kind. Folders that hold no experiment file of their own name
// (renamed), older than version 4 (obsolete), of another kind or unreadable (incompatible) are
// left out; one line per such folder goes to *reports and to the log. Returns the number read.
int LoadExperimentList(QVX_ExperimentList& list, const std::string& root, int selector,
                       std::vector<std::string>* reports = nullptr);
