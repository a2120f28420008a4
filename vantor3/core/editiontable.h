// The editions the program is made in: each with its edition flags, the name it is known by,
// the photometry system type it fixes and what its user does with it. An "edition.ini" beside
// the program may select only one of these; the edition checks and the tests go through it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vantor3/core/edition.h"

// What the user of an edition does with it.
enum class EditionPurpose {
    Photometry,          // fiber photometry with the behaviour camera
    BehaviourRecording,  // behaviour recording and tracking, started by the user
    ExternalSystem,      // recording driven or clocked by an external acquisition system
    ThreeD,              // several calibrated cameras, 3D reconstruction
};

struct EditionRow {
    const char* letters;      // the edition flags in alphabetical order, as CVantorEdition::Letters gives them
    const char* displayName;  // the name the user knows the edition by
    int systemType;           // CVantorEdition::GetSystemType: 6, 7, 8 or 0
    EditionPurpose purpose;
};

// Every edition, the built-in one first.
const std::vector<EditionRow>& EditionTable();

// The row of `edition`; null when the flags name no edition of the table.
const EditionRow* FindEditionRow(const CVantorEdition& edition);

// The letters of every edition, for a message: "BCL, BCM, ...".
std::string EditionLettersList();

const char* EditionPurposeName(EditionPurpose purpose);
