// A small experiment written to a temp folder: two sessions with three session variables (an
// integer, a number and a text) and a session comment, of a chosen version.
#pragma once

#include "vantor3/core/paths.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"

#include <memory>
#include <string>

namespace experui_test {

// Builds one descriptor from its type number and a value given as text. An empty value gives 0 for
// the number types; text that is no number makes stoi or stof throw and fails the test.
inline std::unique_ptr<QVX_BasicDescr> Descr(int type, const std::string& name, const std::string& value = "")
{
    auto d = CreateDescriptor(type);
    d->SetName(name);
    // The casts are unchecked, so the type has to match the class that CreateDescriptor returned.
    // Types 2 (text) and 3 (comment) both take the last branch.
    if (type == QVX_BasicDescr::kInt)
        static_cast<QVX_IntDescr&>(*d).SetValue(value.empty() ? 0 : std::stoi(value));
    else if (type == QVX_BasicDescr::kFloat)
        static_cast<QVX_FloatDescr&>(*d).SetValue(value.empty() ? 0.0f : std::stof(value));
    else
        static_cast<QVX_StringDescr&>(*d).SetShortText(value);
    return d;
}

// kind: photometry kind (1 three-, 2 two-wavelength); program: the first program version byte
// (2 with a photometry kind marks a photometry-V2 experiment).
inline std::unique_ptr<QVX_Experiment> MakeExperiment(const std::string& name, int major, int minor, int build,
                                                      std::uint8_t kind = 1, std::uint8_t program = 1,
                                                      int sessions = 2)
{
    auto e = std::make_unique<QVX_Experiment>();
    e->m_name = name;
    e->m_versionMajor = static_cast<std::uint8_t>(major);
    e->m_versionMinor = static_cast<std::uint8_t>(minor);
    e->m_versionBuild = static_cast<std::uint16_t>(build);
    e->m_photometryKind = kind;
    e->m_programVersion = {program, 2, 3, 4};
    // Asked after the three version fields are set, because the answer depends on them.
    const bool v41 = e->IsVersionAtLeast_4_1();
    if (!v41) {
        // The old header has no room for these fields, so the kind and program arguments are
        // overridden.
        e->m_photometryKind = 0;
        e->m_programVersion = {255, 255, 255, 255};
    }
    e->m_descriptors.push_back(Descr(0, "Age", "12"));
    e->m_comments.push_back(Descr(3, "Experiment Comment 1", "first run"));
    if (v41) {
        e->m_sessionVars.push_back(Descr(0, "Dose"));
        e->m_sessionVars.push_back(Descr(1, "Weight"));
        e->m_sessionVars.push_back(Descr(2, "Group"));
        e->m_sessionComments.push_back(Descr(3, "Comment 1"));
    } else {
        // Old layout: integer, comment, number, text.
        e->m_recordKinds = {0, 3, 1, 2};
        e->m_sessionVars.push_back(Descr(0, "Dose"));
        e->m_sessionVars.push_back(Descr(1, "Weight"));
        e->m_sessionVars.push_back(Descr(2, "Group"));
        e->m_sessionComments.push_back(Descr(3, "Comment 1"));
    }
    for (int n = 0; n < sessions; ++n) {
        auto t = std::make_unique<QVX_Trial>();
        t->m_sessionNumber = n;
        t->m_indexEntryNumber = n;
        // Session 0 has three recorded files and the others none, so a test gets both states.
        t->m_recordedFileCount = static_cast<std::uint16_t>(n == 0 ? 3 : 0);
        // Paths are stored with a backslash; a test that opens such a file converts the path with
        // NativePath first.
        t->m_videoFile = "Results\\S" + std::to_string(n) + ".avi";
        t->m_trackFile = "Results\\S" + std::to_string(n) + ".kttk";
        // Scene, calibration and photometry fields are filled just for the versions tested here
        // and otherwise keep their defaults.
        if (e->IsVersion_4_1_1() || e->IsVersionAtLeast_4_1_2())
            t->m_sceneFile = "S.ktsc";
        if (e->IsVersionAtLeast_4_1_2())
            t->m_calibFile = "S.ktcb";
        if (e->IsPhotometryV2())
            t->m_photometryV2Bytes = {1, 2, 3, 4, 5};
        // Same order and types as the session variables above. Session 0 gets dose 10 and group A,
        // session 1 gets 11 and B, so swapped sessions are noticed.
        t->m_values.push_back(Descr(0, "Dose", std::to_string(10 + n)));
        t->m_values.push_back(Descr(1, "Weight", "21.5"));
        t->m_values.push_back(Descr(2, "Group", n ? "B" : "A"));
        t->m_comments.push_back(Descr(3, "Comment 1", "note " + std::to_string(n)));
        e->m_lastSessionNumber = n;
        e->m_sessions.push_back(std::move(t));
    }
    // Kept equal to the number of sessions added, also when that is 0.
    e->m_sessionCount = sessions;
    QVX_Overlay master;
    master.SetId(0);
    master.SetName("Master");
    e->m_overlays.push_back(master);
    return e;
}

// Reads experiment `name` of root (ends with a separator) into the list.
inline bool ReadBack(QVX_ExperimentList& list, const std::string& root, const std::string& name)
{
    // On success the experiment is added to the list. The result is a plain bool, without the
    // reason for a refusal.
    const std::string f = FolderPath(root, name);
    return ReadExperiment(list, f, name, JoinPath(f, name + ".ktxf"), JoinPath(f, name + ".ktif"),
                          JoinPath(f, name + ".ktov"), 3);
}

}  // namespace experui_test
