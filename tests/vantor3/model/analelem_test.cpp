/*
 * Checks the ordered list of analysis elements, its byte encoding, and the file and label
 * functions of the experiment list. The first two tests work on local lists, reduced to kind and
 * index pairs or to encoded bytes so that order and content can be compared in one step. The last
 * test goes through the program-wide list behind GlobalAnalElemList(): it fills the list, writes
 * it to a temporary file, clears it and reads it back. That list outlives the test, so it is
 * cleared again at the end.
 */
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// Kind and index of every element, for compact comparisons.
std::vector<std::pair<int, int>> Keys(const QVX_AnalElemList& list)
{
    std::vector<std::pair<int, int>> keys;
    for (const auto& e : list.m_elements)
        keys.emplace_back(e->GetKind(), e->m_index);
    return keys;
}

using K = std::vector<std::pair<int, int>>;

TEST(AnalElemList, rebuild_insert_and_remove_keep_global_zones_sequences_order)
{
    QVX_AnalElemList list;
    list.Rebuild(2, 1);
    // Kind 0 is the global element with index -1, kind 1 a zone, kind 2 a sequence. Two zones and
    // one sequence therefore give four elements.
    EXPECT_EQ(Keys(list), (K{{0, -1}, {1, 0}, {1, 1}, {2, 0}}));
    const QVX_AnalElemBasic& fresh = *list.GetElement(1);
    EXPECT_EQ(fresh.m_time + fresh.m_trackLength + fresh.m_speed + fresh.m_averagedCentre + fresh.m_entries +
                  fresh.m_latency, 6);
    EXPECT_EQ(fresh.m_led, -1);
    EXPECT_EQ(fresh.m_marker, -1);

    list.InsertZoneElement(2);
    list.InsertSequenceElement(1);
    EXPECT_EQ(Keys(list), (K{{0, -1}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}}));
    EXPECT_TRUE(list.HasZoneElement(2));
    // The result is a position in the whole list, not a sequence number: one global element, three
    // zones and sequence 0 come first, so sequence 1 is at 5.
    EXPECT_EQ(list.FindSequenceElement(1), 5);

    list.RemoveZoneElement(0); // later zones move down by one
    EXPECT_EQ(Keys(list), (K{{0, -1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
    list.RemoveSequenceElement(0);
    EXPECT_EQ(Keys(list), (K{{0, -1}, {1, 0}, {1, 1}, {2, 0}}));
    list.RemoveZoneElement(7); // none: nothing
    EXPECT_EQ(list.GetCount(), 4u);
    EXPECT_FALSE(list.HasZoneElement(-1)); // the global element is not a zone

    QVX_AnalElemList empty;
    // Inserting into an empty list does not create the global element; Rebuild does, even with no
    // zones and no sequences.
    empty.InsertSequenceElement(0);
    EXPECT_EQ(Keys(empty), (K{{2, 0}}));
    list.Rebuild(nullptr, 0);
    EXPECT_EQ(Keys(list), (K{{0, -1}}));
}

TEST(AnalysisParams, file_round_trips_and_matches_the_layout_bytes)
{
    QVX_AnalElemList list;
    list.Rebuild(1, 0);
    list.GetElement(1)->m_led = 2;
    list.GetElement(1)->m_latency = 0;
    // The count is four bytes, low byte first, and 22 bytes follow per element: the kind, four
    // one-byte switches, led, marker and index at four bytes each, then two more switches. The
    // last byte is the latency switch, hence the 0 that ends the zone's row.
    const std::vector<std::uint8_t> golden = {
        2, 0, 0, 0,                                                   // two elements
        0, 0, 0, 0, 1, 1, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1,
        1, 0, 0, 0, 1, 1, 1, 1, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0,
    };
    EXPECT_EQ(EncodeAnalysisParams(list), golden);
    QVX_AnalElemList read;
    ASSERT_TRUE(DecodeAnalysisParams(golden, read, nullptr));
    EXPECT_EQ(EncodeAnalysisParams(read), golden);
    EXPECT_EQ(EncodeAnalysisParams(QVX_AnalElemList()), (std::vector<std::uint8_t>{0, 0, 0, 0}));

    std::vector<std::uint8_t> badKind = golden;
    // Byte 4 is the low byte of the first element's kind, right after the count; 5 is no valid
    // kind. The other two inputs end too early: one lacks its last byte, the other is shorter than
    // the count itself.
    badKind[4] = 5;
    std::vector<std::uint8_t> cut(golden.begin(), golden.end() - 1);
    for (const auto& bad : {badKind, cut, std::vector<std::uint8_t>{1, 0}}) {
        std::string error;
        EXPECT_FALSE(DecodeAnalysisParams(bad, read, &error));
        EXPECT_NE(error.find("damaged"), std::string::npos);
        // A failed decode must leave the target list alone, so the two elements from the good read
        // are still there.
        EXPECT_EQ(read.GetCount(), 2u); // unchanged
    }
}

TEST(ExperimentList, analysis_params_file_and_point_texts)
{
    norv::test::TempDir dir;
    QVX_ExperimentList list;
    GlobalAnalElemList().Rebuild(3, 2);
    const std::string path = (dir / "E.ktap").string();
    ASSERT_TRUE(list.WriteAnalysisParams(path, 0, 0)); // no such experiment: the single 0
    std::vector<std::uint8_t> b;
    ASSERT_TRUE(ReadWholeFile(path, b, nullptr));
    EXPECT_EQ(b, (std::vector<std::uint8_t>{0, 0, 0, 0}));

    list.m_experiments.push_back(std::make_unique<QVX_Experiment>());
    ASSERT_TRUE(list.WriteAnalysisParams(path, 0, 0));
    // Emptied first so that the six elements (one global, three zones, two sequences) can only
    // come from the file.
    GlobalAnalElemList().Clear();
    ASSERT_TRUE(list.ReadAnalysisParametersFile(path));
    EXPECT_EQ(GlobalAnalElemList().GetCount(), 6u);

    QVX_AnalElemBasic e;
    struct Case {
        std::uint8_t averaged;
        int led, marker, mode;
        const char* text;
    };
    // With averaging on, the mode alone picks the text. With it off, mode 2 looks at the LED and
    // mode 3 at the marker, both shown counted from 1; a missing number, or an LED in marker mode,
    // gives an empty text.
    const Case cases[] = {
        {1, -1, -1, 1, "for CG"}, {1, -1, -1, 2, "for Avg LED CG"}, {1, -1, -1, 4, "for Avg Mrk CG"},
        {0, 1, -1, 2, "for LED 2"}, {0, -1, 0, 3, "for Mrk 1"}, {0, -1, -1, 3, ""}, {0, 1, -1, 3, ""},
    };
    for (const Case& c : cases) {
        e.m_averagedCentre = c.averaged;
        e.m_led = c.led;
        e.m_marker = c.marker;
        EXPECT_EQ(list.GetElementPointText(e, c.mode), c.text);
    }
    GlobalAnalElemList().Clear();
}

} // namespace
