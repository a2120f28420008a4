// The analysis results and group statistics exports (QVX_ExperimentList methods; UI thread).
#include "vantor3/core/coreutils.h"
#include "vantor3/experiments/csvfile.h"
#include "vantor3/experiments/jobcommon_internal.h"
#include "vantor3/model/analelem.h"
#include "vantor3/model/experiment.h"

#include <memory>
#include <vector>

using namespace qvx_jobs;

namespace {

constexpr const char* kCannotOpenResults = "Cannot open the file for writing. The file may be opened already.";

// One enabled column: an element and one of its five blocks (time, track length, speed,
// entries, latency).
struct Column {
    // Position in the global element list and, equally, in each group's m_results; both lookups
    // use this one number, so the two sequences must keep the same order.
    std::size_t element;
    int block;
};

// The block numbers 0 to 4 are shared with BlockValue and with the index into a result's stats, so
// renumbering here means changing those too. An unknown number counts as disabled.
bool BlockEnabled(const QVX_AnalElemBasic& e, int block)
{
    switch (block) {
    case 0: return e.m_time != 0;
    case 1: return e.m_trackLength != 0;
    case 2: return e.m_speed != 0;
    case 3: return e.m_entries != 0;
    case 4: return e.m_latency != 0;
    default: return false;
    }
}

// Blocks an element uses: three for the global element, five for zones and sequences.
int BlockCount(const QVX_AnalElemBasic& e) { return e.GetKind() == QVX_AnalElemBasic::kGlobal ? 3 : 5; }

// Columns come out by element, then by block: if element 0 has time and speed enabled and element
// 1 only latency, the result is {0,0}, {0,2}, {1,4}. Header and rows both walk this one vector,
// which keeps every value under its label.
std::vector<Column> EnabledColumns(const QVX_AnalElemList& list)
{
    std::vector<Column> out;
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        const QVX_AnalElemBasic& e = *list.GetElement(i);
        // For the global element the loop ends at block 2, so its entries and latency flags are
        // not consulted.
        for (int b = 0; b < BlockCount(e); ++b)
            if (BlockEnabled(e, b))
                out.push_back({i, b});
    }
    return out;
}

// Null means the group holds no result for that element, for instance when it has none at all. The
// pointer leads into the group's own vector and must not outlive a change to it.
const QVX_GroupResult* ResultOf(const QVX_Group& g, std::size_t element)
{
    return element < g.m_results.size() ? &g.m_results[element] : nullptr;
}

// Opens a results file; one that cannot be opened is said so.
bool OpenResults(QVX_CsvFile& out, const std::string& path, const QVX_JobEnvironment& env)
{
    if (out.Open(path))
        return true;
    env.ShowWarning(kCannotOpenResults);
    return false;
}

// The header line: the first cells, ",%s" with every session-variable name but the comments,
// then the long label of every enabled column, taken from the first group. Gives the enabled
// columns.
std::vector<Column> WriteHeader(QVX_CsvFile& out, const char* firstCells, const QVX_Experiment& e,
                                const std::vector<std::unique_ptr<QVX_Group>>& groups)
{
    // The columns depend on the element list alone. With no groups, or a first group lacking a
    // result, a column still gets its comma and an empty label, so the cell count stays the same.
    const std::vector<Column> columns = EnabledColumns(GlobalAnalElemList());
    const QVX_Group* first = groups.empty() ? nullptr : groups.front().get();
    // The number of cells in this text must match what the caller prints at the start of each row:
    // two for "Group,Session", one for "Trials".
    out.Write(firstCells);
    for (const auto& v : e.m_sessionVars)
        if (v->GetType() != QVX_BasicDescr::kComment)
            out.Print(",%s", v->GetName().c_str());
    for (const Column& c : columns) {
        const QVX_GroupResult* r = first ? ResultOf(*first, c.element) : nullptr;
        out.Print(",%s", r ? r->stats[static_cast<std::size_t>(c.block)].longLabel.c_str() : "");
    }
    out.Write("\n");
    return columns;
}

// The session's value of every session variable but the comments, by the variable's kind.
void WriteDescriptorCells(QVX_CsvFile& out, const QVX_Experiment& e, const QVX_Trial& s)
{
    // The index runs over m_sessionVars and m_values in parallel, so a comment variable is skipped
    // without shifting the values after it. The skip must match the one in WriteHeader.
    for (std::size_t i = 0; i < e.m_sessionVars.size(); ++i) {
        const int type = e.m_sessionVars[i]->GetType();
        if (type == QVX_BasicDescr::kComment)
            continue;
        // A session with fewer values than variables still fills its cells, with 0, 0.000 or empty
        // text by kind, so the result columns that follow stay in place.
        const QVX_BasicDescr* v = i < s.m_values.size() ? s.m_values[i].get() : nullptr;
        switch (type) {
        case QVX_BasicDescr::kInt: out.Print(",%d", v ? v->GetIntValue() : 0); break;
        case QVX_BasicDescr::kFloat: out.Print(",%.3f", v ? static_cast<double>(v->GetFloat()) : 0.0); break;
        default: out.Print(",%s", v ? v->GetText().c_str() : ""); break;
        }
    }
}

// Groups refer to sessions by index; a negative index or one past the end gives null, and callers
// then leave the row out. The experiment keeps ownership.
const QVX_Trial* SessionAt(const QVX_Experiment& e, int index)
{
    return index >= 0 && index < static_cast<int>(e.m_sessions.size()) ? e.m_sessions[static_cast<std::size_t>(index)].get()
                                                                        : nullptr;
}

// The path is noted as written only after Commit succeeds; a failed commit gives a warning
// instead.
void Finish(const QVX_ExperimentList& list, QVX_CsvFile& out, const std::string& path, const QVX_JobEnvironment& env)
{
    if (!out.Commit())
        env.ShowWarning("Cannot write the file \"" + path + "\"");
    else
        NoteFileWritten(list, path);
}

} // namespace

void QVX_ExperimentList::ExportAnalysisResults(std::string path)
{
    const QVX_Experiment* e = GetCurrentExperiment();
    if (!e)
        return;
    // Any index from 0 up selects the grouped layout, so the first descriptor counts as a
    // grouping; a negative value means none.
    if (e->m_groupingDescr >= 0)
        ExportGroupedResults(path);
    else
        ExportSessionResults(path);
}

void QVX_ExperimentList::ExportGroupedResults(std::string path)
{
    const JobEnv env(*this);
    const QVX_Experiment* e = GetCurrentExperiment();
    // Leaving before the file is opened means that an absent experiment touches nothing on disk.
    if (!e)
        return;
    QVX_CsvFile out;
    if (!OpenResults(out, path, *env))
        return;
    const std::vector<Column> columns = WriteHeader(out, "Group,Session", *e, m_groups);
    for (const auto& g : m_groups) {
        // k is the session's place within the group and also picks its entry in r->sessions. It
        // advances past sessions that are skipped: if the second cannot be found, the third still
        // reads entry 2.
        for (std::size_t k = 0; k < g->m_sessions.size(); ++k) {
            const QVX_Trial* s = SessionAt(*e, g->m_sessions[k]);
            // Decided before any cell is printed, so a skipped session leaves no partial row.
            if (!s)
                continue;
            out.Print("%s,Session%d_Cam%d", g->m_name.c_str(), s->m_sessionNumber + 1, s->m_indexEntryNumber + 1);
            WriteDescriptorCells(out, *e, *s);
            for (const Column& c : columns) {
                const QVX_GroupResult* r = ResultOf(*g, c.element);
                // A missing result or a shorter session list gives 0.000 rather than an empty
                // cell.
                const double v = r && k < r->sessions.size() ? BlockValue(r->sessions[k], c.block) : 0.0;
                out.Print(",%.3f", RoundToDecimals(v, 3));
            }
            out.Write("\n");
        }
    }
    Finish(*this, out, path, *env);
}

void QVX_ExperimentList::ExportSessionResults(std::string path)
{
    const JobEnv env(*this);
    const QVX_Experiment* e = GetCurrentExperiment();
    if (!e)
        return;
    QVX_CsvFile out;
    if (!OpenResults(out, path, *env))
        return;
    const std::vector<Column> columns = WriteHeader(out, "Trials", *e, m_groups);
    // One row per group: the group's first session gives the name and descriptor cells, and the
    // value cells are the group's means. Groups that are empty or whose first index finds no
    // session get no row.
    for (const auto& g : m_groups) {
        const QVX_Trial* s = g->m_sessions.empty() ? nullptr : SessionAt(*e, g->m_sessions.front());
        if (!s)
            continue;
        out.Print("Session%d_Cam%d", s->m_sessionNumber + 1, s->m_cameraIndex + 1);
        WriteDescriptorCells(out, *e, *s);
        for (const Column& c : columns) {
            const QVX_GroupResult* r = ResultOf(*g, c.element);
            out.Print(",%.3f", r ? r->stats[static_cast<std::size_t>(c.block)].mean : 0.0);
        }
        out.Write("\n");
    }
    Finish(*this, out, path, *env);
}

// Writes one line per element, block and group, in that nesting, so the groups of one parameter
// stand together for comparison. Two enabled blocks and three groups with results give six lines.
// It needs no current experiment, only m_groups and the element list.
void QVX_ExperimentList::ExportGroupStatistics(std::string path)
{
    const JobEnv env(*this);
    QVX_CsvFile out;
    if (!OpenResults(out, path, *env))
        return;
    out.Write("Parameter,Group,Mean,SD, N\n");
    const QVX_AnalElemList& elements = GlobalAnalElemList();
    for (std::size_t i = 0; i < elements.GetCount(); ++i) {
        const QVX_AnalElemBasic& el = *elements.GetElement(i);
        // Zone-sequence elements have columns in the results files but no statistics lines.
        const int blocks = el.GetKind() == QVX_AnalElemBasic::kGlobal ? 3 : el.GetKind() == QVX_AnalElemBasic::kZone ? 5 : 0;
        for (int b = 0; b < blocks; ++b) {
            if (!BlockEnabled(el, b))
                continue;
            for (const auto& g : m_groups) {
                const QVX_GroupResult* r = ResultOf(*g, i);
                // A group without a result for this element is left out here, unlike in the
                // results files, where its cells become zeros.
                if (g->m_results.empty() || !r)
                    continue;
                const QVX_GroupStat& st = r->stats[static_cast<std::size_t>(b)];
                // The last cell counts the session results held for this element, not the sessions
                // listed in the group.
                out.Print("%s,%s,%.3f,%.3f,%d\n", st.longLabel.c_str(), g->m_name.c_str(), RoundToDecimals(st.mean, 3),
                          RoundToDecimals(st.sd, 3), static_cast<int>(r->sessions.size()));
            }
        }
        // The blank line closes every element, including one that printed nothing.
        out.Write("\n");
    }
    Finish(*this, out, path, *env);
}
