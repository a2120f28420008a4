#include "vantor3/core/editiontable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Every row is an edition the flags parser gives back unchanged, with the system type and the
// purpose its flags imply; the rows are distinct and the built-in edition leads.
TEST(EditionTable, rows_agree_with_their_flags)
{
    const std::vector<EditionRow>& table = EditionTable();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(std::string(table.front().letters), CVantorEdition::BuiltIn().Letters());
    std::set<std::string> seen;
    for (const EditionRow& row : table) {
        SCOPED_TRACE(row.letters);
        EXPECT_TRUE(seen.insert(row.letters).second) << "listed twice";
        const auto edition = CVantorEdition::Parse(row.letters);
        ASSERT_TRUE(edition.has_value());
        EXPECT_EQ(edition->Letters(), row.letters) << "letters not in the parser's order";
        EXPECT_EQ(edition->GetSystemType(), row.systemType);
        EXPECT_EQ(edition->IsPhotometrySystem(), row.purpose == EditionPurpose::Photometry);
        EXPECT_EQ(edition->Has3DFeatures(), row.purpose == EditionPurpose::ThreeD);
        EXPECT_TRUE(edition->HasTrackingFeatures());
        EXPECT_EQ(FindEditionRow(*edition), &row);
        EXPECT_STRNE(row.displayName, "");
    }
}

TEST(EditionTable, flag_sets_without_a_purpose_are_not_editions)
{
    for (const char* letters : {"", "B", "BC", "BCH", "C"}) {
        SCOPED_TRACE(letters);
        EXPECT_EQ(FindEditionRow(CVantorEdition::Parse(letters).value()), nullptr);
    }
    // The letters are matched whatever their order in the setting.
    EXPECT_NE(FindEditionRow(CVantorEdition::Parse("dcb").value()), nullptr);
    const std::string list = EditionLettersList();
    for (const char* letters : {"BCL", "BCD", "BCG", "BCI"})
        EXPECT_NE(list.find(letters), std::string::npos) << list;
}
