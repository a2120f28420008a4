/*
 * MakeTable() lists the editions and puts the built-in one first; EditionTable() builds that list
 * on first use and keeps it for the life of the process. FindEditionRow() and EditionLettersList()
 * both walk this one table, so they agree on which editions exist. Rows are matched by comparing
 * their letters with CVantorEdition::Letters().
 */
#include "vantor3/core/editiontable.h"

namespace {

std::vector<EditionRow> MakeTable()
{
    // Letters must be written in alphabetical order: a row spelled "BCGF" would not match the
    // "BCFG" that Letters() returns.
    std::vector<EditionRow> rows = {
        {"BCL", "Three-wavelength photometry", 7, EditionPurpose::Photometry},
        {"BCM", "Two-wavelength photometry", 8, EditionPurpose::Photometry},
        {"BCK", "Trigger-box photometry", 6, EditionPurpose::Photometry},
        {"BCI", "Experiment workflow", 0, EditionPurpose::BehaviourRecording},
        {"BCF", "Behaviour recording", 0, EditionPurpose::BehaviourRecording},
        {"BCD", "Recording with an external system's clock", 0, EditionPurpose::ExternalSystem},
        {"BCJ", "Recording with an external system's clock or trigger", 0, EditionPurpose::ExternalSystem},
        {"BCE", "Recording driven by the acquisition system", 0, EditionPurpose::ExternalSystem},
        {"BCG", "3D tracking", 0, EditionPurpose::ThreeD},
        {"BCFG", "3D behaviour recording", 0, EditionPurpose::ThreeD},
        {"BCGI", "3D behaviour recording (flag I)", 0, EditionPurpose::ThreeD},
    };
    // The built-in edition leads; a build made in an edition outside the list adds it, so that
    // the program always accepts its own edition.
    const std::string builtIn = CVantorEdition::BuiltIn().Letters();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (builtIn == rows[i].letters) {
            // A swap, not a rotation: with BCG built in, BCG moves to the front and BCL takes its
            // former place, while the others stay put.
            std::swap(rows[0], rows[i]);
            return rows;
        }
    // The row keeps only a pointer to its letters, so the text has to outlive this call. The local
    // builtIn would be destroyed on return and leave the pointer dangling.
    static const std::string letters = builtIn;
    rows.insert(rows.begin(), EditionRow{letters.c_str(), "Built-in edition", CVantorEdition::BuiltIn().GetSystemType(),
                                         CVantorEdition::BuiltIn().IsPhotometrySystem() ? EditionPurpose::Photometry
                                                                                        : EditionPurpose::BehaviourRecording});
    return rows;
}

}  // namespace

const std::vector<EditionRow>& EditionTable()
{
    static const std::vector<EditionRow> table = MakeTable();
    return table;
}

// The pointer refers into the static table, so it stays valid after the call and must not be
// deleted.
const EditionRow* FindEditionRow(const CVantorEdition& edition)
{
    const std::string letters = edition.Letters();
    for (const EditionRow& row : EditionTable())
        if (letters == row.letters)
            return &row;
    return nullptr;
}

std::string EditionLettersList()
{
    std::string text;
    for (const EditionRow& row : EditionTable()) {
        if (!text.empty())
            text += ", ";
        text += row.letters;
    }
    return text;
}

const char* EditionPurposeName(EditionPurpose purpose)
{
    switch (purpose) {
    case EditionPurpose::Photometry:
        return "photometry";
    case EditionPurpose::BehaviourRecording:
        return "behaviour recording";
    case EditionPurpose::ExternalSystem:
        return "recording with an external system";
    case EditionPurpose::ThreeD:
        return "3D";
    }
    // Reached only for a value that is not one of the enumerators, such as one cast from an
    // integer.
    return "";
}
