/*
 * Writes ready-made group results to CSV and compares the text with expected lines; no analysis
 * runs here. The fixture fills three parallel structures that the exports walk together: session
 * variables with their values, the element list whose flags choose the columns, and groups with
 * one result record per element. Their order has to agree, since a value, label or statistic is
 * found by its index. Tests then set the grouping, add groups and export either a table of
 * sessions or a table of statistics.
 */
#include "exports_fixture.h"

using namespace exports_test;

namespace {

// Two sessions with an integer, a number, a text and a comment variable; a global element with
// all three blocks and a zone element with only time and latency.
class ResultsExport : public ExportsFixture {
protected:
    void SetUp() override
    {
        ExportsFixture::SetUp();
        // The order gives the index used for grouping: Dose is 0 and Strain is 2. The values of a
        // session are added below in the same order.
        AddVar<QVX_IntDescr>("Dose");
        AddVar<QVX_FloatDescr>("Weight");
        AddVar<QVX_StringDescr>("Strain");
        AddVar<QVX_CommentDescr>("Note");
        for (int i = 0; i < 2; ++i) {
            // The cameras run against the sessions, so a mix-up of the two shows: session 0 is on
            // camera 1 and is named Session1_Cam2 in the ungrouped table.
            QVX_Trial& s = AddSession(i, 1 - i, "S.kttk");
            // Grouped tables print this entry number plus one in place of the camera: 10 gives
            // Session1_Cam11.
            s.m_indexEntryNumber = 10 + i;
            auto d = std::make_unique<QVX_IntDescr>();
            d->SetValue(5 + i);
            s.m_values.push_back(std::move(d));
            auto w = std::make_unique<QVX_FloatDescr>();
            w->SetValue(20.25f + static_cast<float>(i));
            s.m_values.push_back(std::move(w));
            auto t = std::make_unique<QVX_StringDescr>();
            t->SetShortText(i ? "B6" : "C57");
            s.m_values.push_back(std::move(t));
            auto c = std::make_unique<QVX_CommentDescr>();
            // The comment takes its place among the values but must give no column, or the later
            // cells would no longer stand under their headings.
            c->SetText("no cell");
            s.m_values.push_back(std::move(c));
        }
        QVX_AnalElemList& el = GlobalAnalElemList();
        el.Rebuild(1, 0);
        QVX_AnalElemBasic& zone = *el.GetElement(1);
        // Turning these flags off removes their columns, which leaves time and latency for the
        // zone.
        zone.m_trackLength = zone.m_speed = zone.m_entries = 0;
    }
    template <class D>
    void AddVar(const char* name)
    {
        auto d = std::make_unique<D>();
        d->SetName(name);
        Exp().m_sessionVars.push_back(std::move(d));
    }
    // A group with its result records: global (time, length, speed) and zone values.
    QVX_Group& AddGroup(const std::string& name, std::vector<int> sessions)
    {
        auto g = std::make_unique<QVX_Group>();
        g->m_name = name;
        g->m_sessions = std::move(sessions);
        // One record for the global element and one for the zone, in the order of the element
        // list.
        g->m_results.resize(2);
        const char* global[] = {"Duration (s)", "Total Track Length (pix) for CG", "Average Speed (pix/s) for CG"};
        for (int b = 0; b < 3; ++b)
            g->m_results[0].stats[static_cast<std::size_t>(b)].longLabel = global[b];
        g->m_results[1].stats[0].longLabel = "Time in 'Zone 1' Zone (s) for CG";
        // Time is statistic 0 and latency statistic 4. The three between belong to the blocks that
        // were switched off, so they need no label.
        g->m_results[1].stats[4].longLabel = "Latency to First Entry to 'Zone 1' Zone (s) for CG";
        for (std::size_t k = 0; k < g->m_sessions.size(); ++k) {
            // The session index is added to the values, so rows can be told apart: session 1 has a
            // duration of 11, a length of 101.0004 and a latency of 2.
            const double v = static_cast<double>(g->m_sessions[k]);
            g->m_results[0].sessions.push_back({10.0 + v, 100.0004 + v, 1.23456, 0, 0.0});
            g->m_results[1].sessions.push_back({2.5, 0.0, 0.0, 3, 1.0 + v});
        }
        for (auto& r : g->m_results) {
            // The mean differs from all session values, so the output shows which of the two was
            // printed. The other statistics keep 0 and print as 0.000.
            r.stats[0].mean = 12.3456;
            r.stats[0].sd = 7.0710678;
        }
        list.m_groups.push_back(std::move(g));
        // The reference stays valid while the list grows, because the list holds pointers and the
        // group itself does not move.
        return *list.m_groups.back();
    }
};

} // namespace

TEST_F(ResultsExport, grouped_results_name_group_and_index_entry_and_skip_comments)
{
    // Index 2 is Strain, whose texts are the group names here. The rows show the sessions' own
    // values, rounded to three decimals: 100.0004 prints as 100.000 and 1.23456 as 1.235.
    Exp().m_groupingDescr = 2;
    AddGroup("C57", {0});
    AddGroup("B6", {1});
    list.ExportAnalysisResults(Out("r.csv").string());
    EXPECT_EQ(ReadText(Out("r.csv")),
              Crlf({"Group,Session,Dose,Weight,Strain,Duration (s),Total Track Length (pix) for CG,Average Speed (pix/s) "
                    "for CG,Time in 'Zone 1' Zone (s) for CG,Latency to First Entry to 'Zone 1' Zone (s) for CG",
                    "C57,Session1_Cam11,5,20.250,C57,10.000,100.000,1.235,2.500,1.000",
                    "B6,Session2_Cam12,6,21.250,B6,11.000,101.000,1.235,2.500,2.000"}));
}

TEST_F(ResultsExport, per_session_results_begin_with_trials_and_use_camera_and_group_means)
{
    Exp().m_groupingDescr = -1;
    AddGroup("Session1_Cam2", {0});
    AddGroup("Session2_Cam1", {1});
    list.ExportAnalysisResults(Out("r.csv").string());
    const std::string text = ReadText(Out("r.csv"));
    EXPECT_EQ(text.substr(0, 7), "Trials,");
    // The first result is the group mean 12.346 and not the session's own 10.000; the statistics
    // left at 0 follow as 0.000.
    EXPECT_NE(text.find("\r\nSession1_Cam2,5,20.250,C57,12.346,0.000,0.000,12.346,0.000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nSession2_Cam1,6,21.250,B6,"), std::string::npos);
}

TEST_F(ResultsExport, entries_print_as_rounded_doubles)
{
    // Turning the block on puts the entries between time and latency. The count 3 prints as 3.000,
    // like the measured values.
    GlobalAnalElemList().GetElement(1)->m_entries = 1;
    Exp().m_groupingDescr = 0;
    AddGroup("5", {0});
    list.ExportGroupedResults(Out("r.csv").string());
    EXPECT_NE(ReadText(Out("r.csv")).find(",2.500,3.000,1.000\r\n"), std::string::npos);
}

TEST_F(ResultsExport, statistics_golden_csv_with_empty_groups_left_out_and_sequences_empty)
{
    // The sequence is a third element, while the group has two result records. It adds nothing but
    // its closing blank line, and must not be used to index the results.
    GlobalAnalElemList().m_elements.push_back(std::make_unique<QVX_AnalElemSeq>(0));
    AddGroup("C57", {0});
    // This group has no record to read a mean from, so it has to be skipped in each block.
    list.m_groups.push_back(std::make_unique<QVX_Group>());  // no result records
    list.m_groups.back()->m_name = "Empty";
    list.ExportGroupStatistics(Out("s.csv").string());
    EXPECT_EQ(ReadText(Out("s.csv")), Crlf({"Parameter,Group,Mean,SD, N", "Duration (s),C57,12.346,7.071,1",
                                            "Total Track Length (pix) for CG,C57,0.000,0.000,1",
                                            "Average Speed (pix/s) for CG,C57,0.000,0.000,1", "",
                                            "Time in 'Zone 1' Zone (s) for CG,C57,12.346,7.071,1",
                                            "Latency to First Entry to 'Zone 1' Zone (s) for CG,C57,0.000,0.000,1", "",
                                            ""}));
}

TEST_F(ResultsExport, file_that_cannot_be_created_gives_the_message_and_no_file)
{
    AddGroup("C57", {0});
    // The parent folder does not exist, so opening fails for both exports. Each one shows a
    // message and returns without creating the folder or sending a notice.
    const fs::path out = dir.path() / "missing" / "r.csv";
    list.ExportGroupStatistics(out.string());
    list.ExportAnalysisResults(out.string());
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].text, "Cannot open the file for writing. The file may be opened already.");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(notices.empty());
}
