// Per-frame evaluation of event combinations (a source's own and the global ones) and of the
// input events, and the table of published results through which one source's frame thread
// reads another source's events without taking its lock.
#include "vantor3/processing/eventeval.h"

#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

#include <array>
#include <atomic>
#include <mutex>
#include <unordered_set>

namespace {

using PublishedList = std::array<std::atomic<std::uint8_t>, kMaxPublishedElements>;
// [view][0 single events, 1 combinations]
std::array<std::array<PublishedList, 2>, kMaxVideoSources> g_published{};

// Null until SetInputLineReader is called; input lines then read as off.
std::atomic<QVX_InputLineReader*> g_inputReader{nullptr};

void MakeNone(QVX_EventOperand& op)
{
    op = QVX_EventOperand{};
}

} // namespace

// An undefined operand (def false) never contributes. With only the first operand defined and
// active, And gives false, Or and Xor give true and Not gives false. Not looks at the first
// operand alone, and without it the result is false rather than true.
bool CombineOperands(int operation, bool defA, bool a, bool defB, bool b)
{
    switch (operation) {
    case QVX_CombAnd:
        return defA && defB && a && b;
    case QVX_CombOr:
        return (defA && a) || (defB && b);
    case QVX_CombNot:
        return defA && !a;
    case QVX_CombXor:
        return (defA || defB) && ((defA && a) != (defB && b));
    default:
        return false;
    }
}

void SetInputLineReader(QVX_InputLineReader* reader)
{
    g_inputReader = reader;
}

bool IsInputLineOn(int line)
{
    // Loaded once, so the null check and the call use the same pointer even when another thread
    // exchanges the reader.
    QVX_InputLineReader* reader = g_inputReader.load();
    return reader != nullptr && line >= 0 && reader->IsInputLineOn(line);
}

bool IsPublishedActive(int view, bool combination, int index)
{
    if (view < 0 || view >= kMaxVideoSources || index < 0 || index >= kMaxPublishedElements)
        return false;
    // Each flag stands alone and orders no other data, so relaxed access is enough; the reader
    // gets whatever that source stored last.
    return g_published[static_cast<std::size_t>(view)][combination ? 1 : 0][static_cast<std::size_t>(index)].load(
               std::memory_order_relaxed) != 0;
}

void PublishActive(int view, bool combination, int index, bool active)
{
    // Elements past kMaxPublishedElements are dropped here and read as inactive in
    // IsPublishedActive, so other sources cannot see them.
    if (view < 0 || view >= kMaxVideoSources || index < 0 || index >= kMaxPublishedElements)
        return;
    g_published[static_cast<std::size_t>(view)][combination ? 1 : 0][static_cast<std::size_t>(index)].store(
        active ? 1 : 0, std::memory_order_relaxed);
}

void ClearPublished(int view)
{
    for (int k = 0; k < kMaxPublishedElements; ++k) {
        PublishActive(view, false, k, false);
        PublishActive(view, true, k, false);
    }
}

// One map for the whole program, keyed by element address. EvaluateGlobals uses it under the
// global lists' lock and removes the keys of deleted elements.
std::unordered_map<const void*, QVX_EventEvaluator::State>& GlobalEvaluationStates()
{
    static std::unordered_map<const void*, QVX_EventEvaluator::State> states;
    return states;
}

// ---- a source's combinations ----------------------------------------------------------------------

bool QVX_EventEvaluator::OperandActive(int kind, int source, int index, int depth,
                                       std::unordered_map<int, bool>& memo, bool globalLocked)
{
    const int view = m_owner.m_view;
    // A negative source means the evaluator's own source, whose lists are read directly; any other
    // goes through the published table, so no second processor lock is needed.
    const bool own = source < 0 || source == view;
    switch (kind) {
    case QVX_EventRefSource:
        if (own)
            return index >= 0 && index < static_cast<int>(m_owner.m_events.size()) &&
                   m_owner.m_events[static_cast<std::size_t>(index)]->active != 0;
        return IsPublishedActive(source, false, index);
    case QVX_EventRefSourceComb:
        if (own)
            return SourceCombActive(index, depth + 1, memo, globalLocked);
        return IsPublishedActive(source, true, index);
    case QVX_EventRefGlobalComb: {
        // Without the global lists' lock the list could change while it is read, so the operand
        // counts as inactive.
        if (!globalLocked)
            return false;
        const auto& list = GlobalEventLists().GlobalEventCombList;
        return index >= 0 && index < static_cast<int>(list.size()) && list[static_cast<std::size_t>(index)]->active != 0;
    }
    case QVX_EventRefInput: {
        if (!globalLocked)
            return false;
        const auto& list = GlobalEventLists().GlobalInputEventList;
        return index >= 0 && index < static_cast<int>(list.size()) && list[static_cast<std::size_t>(index)]->state != 0;
    }
    default:
        return false;
    }
}

bool QVX_EventEvaluator::SourceCombActive(int index, int depth, std::unordered_map<int, bool>& memo,
                                          bool globalLocked)
{
    if (index < 0 || index >= static_cast<int>(m_owner.m_combinations.size()) || depth > kMaxCombinationDepth)
        return false;
    // memo holds this frame's finished results; meeting a combination that is still being
    // computed means a cycle, which counts as inactive.
    static thread_local std::unordered_set<int> inProgress;
    // The set outlives the call on this thread, so a top-level evaluation starts with it empty.
    if (depth == 0)
        inProgress.clear();
    const auto done = memo.find(index);
    if (done != memo.end())
        return done->second;
    // If 0 names 1 and 1 names 0, evaluating 0 first computes 1 with 0 counted as inactive, then
    // finishes 0 from that result.
    if (!inProgress.insert(index).second)
        return false;

    QVX_EventComb& c = *m_owner.m_combinations[static_cast<std::size_t>(index)];
    bool def[2] = {false, false};
    bool val[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
        QVX_EventOperand& op = c.operands[k];
        if (!op.IsDefined())
            continue;
        // A reference into this source's lists that points past their end names a deleted
        // element: it becomes none.
        const bool own = op.source < 0 || op.source == m_owner.m_view;
        // The reset is made in the combination itself, so the reference stays gone even if the
        // list grows again later; for this frame the operand is left undefined.
        if (own && op.kind == QVX_EventRefSource && op.index >= static_cast<int>(m_owner.m_events.size())) {
            MakeNone(op);
            continue;
        }
        if (own && op.kind == QVX_EventRefSourceComb && op.index >= static_cast<int>(m_owner.m_combinations.size())) {
            MakeNone(op);
            continue;
        }
        // Set even when the target turns out inactive: Not over an inactive element is true, while
        // Not over a missing operand is false.
        def[k] = true;
        val[k] = OperandActive(op.kind, op.source, op.index, depth, memo, globalLocked);
    }
    const bool result = CombineOperands(c.operation, def[0], val[0], def[1], val[1]);
    inProgress.erase(index);
    memo[index] = result;
    return result;
}

// ---- the global pass ------------------------------------------------------------------------------

bool QVX_EventEvaluator::ShouldEvaluateGlobals() const
{
    const int view = m_owner.m_view;
    // Picks one source for the global pass, so that several running evaluators do not each advance
    // the shared states: the first active source or, with none active, the first that has a
    // processor.
    int first = GetFirstActiveSource();
    if (first < 0) {
        for (int i = 0; i < kMaxVideoSources && first < 0; ++i) {
            if (GetSourceProcessor(i) != nullptr)
                first = i;
        }
        if (first < 0)
            return true;  // a processor outside the source table evaluates for itself
    }
    return first == view;
}

// The caller holds the global lists' lock. Works as SourceCombActive does, but with its own
// in-progress set, because the indices here count in another list.
bool QVX_EventEvaluator::GlobalCombActive(int index, int depth, std::unordered_map<int, bool>& memo)
{
    auto& list = GlobalEventLists().GlobalEventCombList;
    if (index < 0 || index >= static_cast<int>(list.size()) || depth > kMaxCombinationDepth)
        return false;
    static thread_local std::unordered_set<int> inProgress;
    if (depth == 0)
        inProgress.clear();
    const auto done = memo.find(index);
    if (done != memo.end())
        return done->second;
    if (!inProgress.insert(index).second)
        return false;

    QVX_EventComb& c = *list[static_cast<std::size_t>(index)];
    const auto& inputs = GlobalEventLists().GlobalInputEventList;
    bool def[2] = {false, false};
    bool val[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
        QVX_EventOperand& op = c.operands[k];
        if (!op.IsDefined())
            continue;
        switch (op.kind) {
        case QVX_EventRefSource:
        case QVX_EventRefSourceComb: {
            const int source = op.source;
            // A global combination has no source of its own, so a negative source is not taken as
            // the evaluator's; the operand stays undefined.
            if (source < 0 || source >= kMaxVideoSources)
                continue;
            def[k] = true;
            // This source's own lists are read directly (the evaluator holds its lock).
            if (source == m_owner.m_view) {
                // Takes the active flag as last stored, not a fresh evaluation as SourceCombActive
                // would make; the value is this frame's only if the source's lists were evaluated
                // before.
                if (op.kind == QVX_EventRefSource)
                    val[k] = op.index < static_cast<int>(m_owner.m_events.size()) &&
                             m_owner.m_events[static_cast<std::size_t>(op.index)]->active != 0;
                else
                    val[k] = op.index < static_cast<int>(m_owner.m_combinations.size()) &&
                             m_owner.m_combinations[static_cast<std::size_t>(op.index)]->active != 0;
            } else {
                val[k] = IsPublishedActive(source, op.kind == QVX_EventRefSourceComb, op.index);
            }
            break;
        }
        case QVX_EventRefGlobalComb:
            if (op.index >= static_cast<int>(list.size())) {
                MakeNone(op);
                continue;
            }
            def[k] = true;
            // Recursion instead of reading the stored flag makes the result independent of the
            // order of the combinations in the list.
            val[k] = GlobalCombActive(op.index, depth + 1, memo);
            break;
        case QVX_EventRefInput:
            if (op.index >= static_cast<int>(inputs.size())) {
                MakeNone(op);
                continue;
            }
            def[k] = true;
            val[k] = inputs[static_cast<std::size_t>(op.index)]->state != 0;
            break;
        default:
            break;
        }
    }
    const bool result = CombineOperands(c.operation, def[0], val[0], def[1], val[1]);
    inProgress.erase(index);
    memo[index] = result;
    return result;
}

void QVX_EventEvaluator::EvaluateGlobals()
{
    QVX_GlobalEventLists& lists = GlobalEventLists();
    // Held for the whole pass: the list elements, their states and the operand resets in
    // GlobalCombActive depend on it.
    std::lock_guard<std::recursive_mutex> g(lists.GetLock());
    auto& states = GlobalEvaluationStates();

    // Forget the state of elements that are gone.
    std::unordered_set<const void*> live;
    for (const auto& c : lists.GlobalEventCombList)
        live.insert(c.get());
    for (const auto& ie : lists.GlobalInputEventList)
        live.insert(ie.get());
    for (auto it = states.begin(); it != states.end();) {
        if (live.count(it->first) == 0) {
            // A deleted element can no longer switch its line off, and its state is about to go,
            // so the line is switched off here.
            if (it->second.lineOn)
                DriveLine(it->second.line, false);
            it = states.erase(it);
        } else {
            ++it;
        }
    }

    // Input events: the trigger box's input line, or the state stored with a shown recording.
    QVX_InputLineReader* reader = g_inputReader.load();
    // Read once, so every input event of this pass takes its state from the same origin.
    const bool stored = m_owner.m_showStoredData.load();
    for (std::size_t i = 0; i < lists.GlobalInputEventList.size(); ++i) {
        QVX_InputEvent& ie = *lists.GlobalInputEventList[i];
        State& s = states[&ie];
        bool on = false;
        if (stored)
            on = ie.storedState != 0;
        else if (reader != nullptr && ie.inputLine >= 0)
            on = reader->IsInputLineOn(ie.inputLine);
        // Compares with the previous pass before that state is overwritten: an input that is on
        // for three passes sends one word, in the first of them.
        const bool onset = on && !s.condition;
        s.condition = on;
        ie.state = on ? 1 : 0;
        if (onset)
            SendWord(MakeEventWord(QVX_WordInputEvent, 0, static_cast<int>(i)));
    }

    // Shared by the combinations of this pass, so one named by several others is computed once; a
    // new pass starts empty because the inputs may have changed.
    std::unordered_map<int, bool> memo;
    for (std::size_t i = 0; i < lists.GlobalEventCombList.size(); ++i) {
        QVX_EventComb& c = *lists.GlobalEventCombList[i];
        State& s = StateIn(states, &c);
        const bool active = GlobalCombActive(static_cast<int>(i), 0, memo);
        // The old flag is saved before Apply is given the new result.
        c.wasActive = c.active;
        Apply(c, s, active, 0.0f, QVX_WordGlobalComb, static_cast<int>(i), kNoticeCombinationOccurred, -1);
    }
}
