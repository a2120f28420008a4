// QVX_SourceProcessor: single events, analysis events, combinations and zone sequences of a
// source, and their reset.
#include "vantor3/processing/sourceprocessor.h"
#include "platform/win/heldlock.h"

#include "vantor3/processing/analysiseval.h"
#include "vantor3/processing/combreach.h"
#include "vantor3/processing/eventeval.h"

#include "vantor3/model/eventlists.h"
#include "vantor3/processing/sourceglobals.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

using win::Held;

namespace {

// The three overloads share a 64-byte buffer. snprintf cuts a longer text short and still ends it
// with a zero.
std::string Format(const char* format, int a)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

std::string Format(const char* format, const char* s, int a)
{
    char text[64];
    std::snprintf(text, sizeof text, format, s, a);
    return text;
}

std::string Format(const char* format, int a, int b)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

constexpr int kOutputLines = 12;

// Line -1 means no output line; the real lines run from 0 to 11.
bool IsValidLine(int line)
{
    return line >= -1 && line < kOutputLines;
}

} // namespace

// ---- names ----------------------------------------------------------------------------------------

std::string QVX_SourceProcessor::WavelengthPrefix() const
{
    // An empty prefix tells the name functions below to use the numbering by view.
    if (m_systemType != 7 && m_systemType != 8)
        return std::string();
    if (!IsPhotometryView())
        return "Beh";
    const int nm = PhotometryViewWavelength(m_view);
    // A photometry view without a positive wavelength gets an empty prefix, so its names also fall
    // back to the numbering by view.
    return nm > 0 ? std::to_string(nm) : std::string();
}

// View and number count from zero, while names count from one. Number 2 in view 0 gives "Event
// 1.3", in a behaviour view "Behav Event 3", and with a wavelength of 470 "470nm Event 3".
std::string QVX_SourceProcessor::FormatEventName(int number) const
{
    const std::string prefix = WavelengthPrefix();
    if (prefix.empty())
        return Format("Event %d.%d", m_view + 1, number + 1);
    if (prefix == "Beh")
        return Format("Behav Event %d", number + 1);
    return Format("%snm Event %d", prefix.c_str(), number + 1);
}

// The short form needs no special case for behaviour: the prefix is used as it is, which gives
// "Beh.EV3" or "470.EV3".
std::string QVX_SourceProcessor::FormatEventShortName(int number) const
{
    const std::string prefix = WavelengthPrefix();
    if (prefix.empty())
        return Format("EV%d.%d", m_view + 1, number + 1);
    return Format("%s.EV%d", prefix.c_str(), number + 1);
}

std::string QVX_SourceProcessor::FormatCombinationName(int number) const
{
    const std::string prefix = WavelengthPrefix();
    if (prefix.empty())
        return Format("Comb %d.%d", m_view + 1, number + 1);
    if (prefix == "Beh")
        return Format("Behav Comb %d", number + 1);
    return Format("%snm Comb %d", prefix.c_str(), number + 1);
}

std::string QVX_SourceProcessor::FormatCombinationShortName(int number) const
{
    const std::string prefix = WavelengthPrefix();
    if (prefix.empty())
        return Format("EC%d.%d", m_view + 1, number + 1);
    return Format("%s.EC%d", prefix.c_str(), number + 1);
}

// ---- output lines ---------------------------------------------------------------------------------

void QVX_SourceProcessor::FreeOutputLine(int line)
{
    // A negative line means none is assigned, and a missing or closed port has nothing to release.
    // Callers can therefore pass an event's line without testing it first.
    if (line < 0 || m_outputPort == nullptr || !m_outputPort->IsOpen())
        return;
    m_outputPort->SetLineInUse(line, false);
    m_outputPort->SwitchLineOff(line);
}

// Claims the line and loads its pulse time and signal type. With a closed port nothing is sent;
// the setters still store the values in the event or combination.
void QVX_SourceProcessor::UseOutputLine(int line, double pulse, int signalType)
{
    if (line < 0 || m_outputPort == nullptr || !m_outputPort->IsOpen())
        return;
    m_outputPort->SetLineInUse(line, true);
    m_outputPort->SetChannelTime(line, pulse);
    m_outputPort->SetDigitalOutputMode(line, signalType);
}

// ---- single events --------------------------------------------------------------------------------

COLORREF QVX_SourceProcessor::PickEventColor()
{
    std::uniform_int_distribution<int> channel(0, 255);
    COLORREF c = QVX_DefaultEventColor;
    // A bounded number of draws, so a crowded list still gets a colour.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const int r = channel(m_colorRandom), g = channel(m_colorRandom), b = channel(m_colorRandom);
        c = QVX_MakeColorRef(r, g, b);
        bool distinct = true;
        for (const auto& e : m_events) {
            // A COLORREF holds red in the lowest byte, then green, then blue.
            const int er = static_cast<int>(e->color & 0xFF), eg = static_cast<int>((e->color >> 8) & 0xFF),
                      eb = static_cast<int>((e->color >> 16) & 0xFF);
            // A colour counts as taken only when all three channels lie within 5 of an existing
            // one. Next to (100, 100, 100), a draw of (105, 95, 100) is refused and (106, 100,
            // 100) is accepted. If every attempt is refused, the last draw is used.
            if (std::abs(er - r) <= 5 && std::abs(eg - g) <= 5 && std::abs(eb - b) <= 5) {
                distinct = false;
                break;
            }
        }
        if (distinct)
            break;
    }
    return c;
}

QVX_TrackEvent* QVX_SourceProcessor::AddEvent()
{
    Held h(m_lock);
    auto e = std::make_unique<QVX_TrackEvent>();
    // Numbers continue from the last event and do not follow the list position. After 0, 1 and 2,
    // deleting 1 still makes the next number 3; deleting the last event instead frees its number
    // again.
    e->number = m_events.empty() ? 0 : m_events.back()->number + 1;
    e->SetName(FormatEventName(e->number));
    e->SetLabel(FormatEventShortName(e->number));
    if (m_systemType == 7 || m_systemType == 8) {
        e->SetTarget(QVX_EventPhotometry);
        // Set after SetTarget so that this condition is the one that remains.
        e->condition = QVX_CondAtLeast;
    }
    e->color = PickEventColor();
    // The allocator may reuse the address of an event destroyed earlier, so the evaluator is told
    // to forget the address before the new event goes into use.
    m_eval->Forget(e.get());
    m_events.push_back(std::move(e));
    // The pointer stays valid while the list grows, as the list holds pointers to the events. It
    // ends with DeleteEvent or DeleteAllEvents.
    return m_events.back().get();
}

int QVX_SourceProcessor::GetEventCount() const
{
    Held h(m_lock);
    return static_cast<int>(m_events.size());
}

// The range check behind the event accessors. It takes no lock, so the caller must hold it; a bad
// index gives null, which the callers turn into a default value or false.
QVX_TrackEvent* QVX_SourceProcessor::Event(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_events.size()))
        return nullptr;
    return m_events[static_cast<std::size_t>(i)].get();
}

// The lock covers only the lookup. The returned pointer is used after its release, so the caller
// must make sure that the event is not deleted meanwhile.
QVX_TrackEvent* QVX_SourceProcessor::GetEvent(int i) const
{
    Held h(m_lock);
    return Event(i);
}

// Compares addresses only and does not read through the argument, so a null or foreign pointer
// gives -1.
int QVX_SourceProcessor::GetEventIndex(const QVX_TrackEventBasic* event) const
{
    Held h(m_lock);
    for (std::size_t k = 0; k < m_events.size(); ++k) {
        if (m_events[k].get() == event)
            return static_cast<int>(k);
    }
    return -1;
}

namespace {

// An operand that points at element `deleted` of a list becomes none; one that points further
// down the list moves up by one.
void RenumberOperand(QVX_EventOperand& op, int deleted)
{
    // When element 2 is deleted, an operand on 2 becomes none, 5 becomes 4 and 1 stays. The
    // resolved pointer of a shifted operand is kept, because the element itself does not move in
    // memory.
    if (op.index == deleted) {
        op.index = -1;
        op.source = -1;
        op.kind = QVX_EventRefNone;
        op.event = nullptr;
    } else if (op.index > deleted) {
        --op.index;
    }
}

} // namespace

// Operands are renumbered before the event is destroyed, so those that named it lose their pointer
// while it is still good. The output line and the evaluator's data are released next, and the
// erase comes last.
bool QVX_SourceProcessor::DeleteEvent(int i)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    if (e == nullptr)
        return false;
    {
        // Processor lock first, then the global lists' lock.
        QVX_GlobalEventLists& lists = GlobalEventLists();
        std::lock_guard<std::recursive_mutex> global(lists.GetLock());
        for (auto& c : lists.GlobalEventCombList) {
            for (auto& op : c->operands) {
                // Global combinations belong to no source, so only an operand with this view's
                // explicit number counts here.
                if (op.kind == QVX_EventRefSource && op.source == m_view)
                    RenumberOperand(op, i);
            }
        }
    }
    // This source's own combinations may name its single events as well.
    for (auto& c : m_combinations) {
        for (auto& op : c->operands) {
            // In a source's own combination a negative source also means this source, so both
            // forms have to be renumbered.
            if (op.kind == QVX_EventRefSource && (op.source < 0 || op.source == m_view))
                RenumberOperand(op, i);
        }
    }
    FreeOutputLine(e->outputLine);
    // This has to come before the erase, after which e points to a destroyed event.
    m_eval->Forget(e);
    m_events.erase(m_events.begin() + i);
    return true;
}

void QVX_SourceProcessor::DeleteAllEvents()
{
    Held h(m_lock);
    // Each event goes through DeleteEvent, so output lines and operands are cleaned up too.
    // Starting from the end, no operand index needs to shift.
    while (!m_events.empty())
        DeleteEvent(static_cast<int>(m_events.size()) - 1);
    DeleteAllAnalysisEvents();
}

std::string QVX_SourceProcessor::GetEventName(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->GetName() : std::string();
}

// The getters and setters of single events follow one pattern: lock, look up, check, then change.
// A setter that returns false has changed nothing.
bool QVX_SourceProcessor::SetEventName(int i, const std::string& name)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    if (e == nullptr)
        return false;
    e->SetName(name);
    return true;
}

std::string QVX_SourceProcessor::GetEventLabel(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->GetLabel() : std::string();
}

bool QVX_SourceProcessor::SetEventLabel(int i, const std::string& label)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    if (e == nullptr)
        return false;
    e->SetLabel(label);
    return true;
}

// An index outside the list gives -1, which SetEventTarget does not accept as a target.
int QVX_SourceProcessor::GetEventTarget(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->target : -1;
}

bool QVX_SourceProcessor::SetEventTarget(int i, int target)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    // The check is a range from the first to the last target, so it relies on the order of the
    // enumeration. A target added outside that range would be refused here.
    if (e == nullptr || target < QVX_EventZone || target > QVX_EventPhotometry)
        return false;
    e->SetTarget(target);
    return true;
}

int QVX_SourceProcessor::GetEventCondition(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->condition : -1;
}

bool QVX_SourceProcessor::SetEventCondition(int i, int condition)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    // This range also depends on the order of the enumeration, with QVX_CondPresentIn first and
    // QVX_CondAtLeast last.
    if (e == nullptr || condition < QVX_CondPresentIn || condition > QVX_CondAtLeast)
        return false;
    e->condition = condition;
    return true;
}

int QVX_SourceProcessor::GetEventZone(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->zone : -1;
}

bool QVX_SourceProcessor::SetEventZone(int i, int zone)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    // -1 is allowed and leaves the event without a zone. There is no upper check, so an index
    // beyond the arena's zones is stored as given.
    if (e == nullptr || zone < -1)
        return false;
    e->zone = zone;
    return true;
}

double QVX_SourceProcessor::GetEventThreshold(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->threshold : 0.0;
}

bool QVX_SourceProcessor::SetEventThreshold(int i, double threshold)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    if (e == nullptr)
        return false;
    e->threshold = threshold;
    return true;
}

int QVX_SourceProcessor::GetEventTimeThreshold(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->timeThreshold : 0;
}

bool QVX_SourceProcessor::SetEventTimeThreshold(int i, int frames)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    // The time threshold counts frames, so the same value lasts half as long when the frame rate
    // doubles. Zero is allowed.
    if (e == nullptr || frames < 0)
        return false;
    e->timeThreshold = frames;
    return true;
}

COLORREF QVX_SourceProcessor::GetEventColor(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->color : 0;
}

bool QVX_SourceProcessor::SetEventColor(int i, int red, int green, int blue)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    if (e == nullptr)
        return false;
    e->color = QVX_MakeColorRef(red, green, blue);
    return true;
}

int QVX_SourceProcessor::GetEventBitNumber(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->outputLine : -1;
}

bool QVX_SourceProcessor::SetEventBitNumber(int i, int line)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    if (e == nullptr || !IsValidLine(line))
        return false;
    if (e->outputLine != line)
        FreeOutputLine(e->outputLine);
    e->outputLine = line;
    UseOutputLine(line, e->pulseDuration, e->signalType);
    return true;
}

int QVX_SourceProcessor::GetEventSignalType(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->signalType : 0;
}

bool QVX_SourceProcessor::SetEventSignalType(int i, int type)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    if (e == nullptr || (type != 0 && type != 1))
        return false;
    e->signalType = type;
    // The type is stored in any case, but the port is told only when a line is assigned and the
    // port is open. SetEventBitNumber sends the stored type when a line is assigned later.
    if (e->outputLine >= 0 && m_outputPort != nullptr && m_outputPort->IsOpen())
        m_outputPort->SetDigitalOutputMode(e->outputLine, type);
    return true;
}

double QVX_SourceProcessor::GetEventPulseDuration(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->pulseDuration : 0.0;
}

bool QVX_SourceProcessor::SetEventPulseDuration(int i, double seconds)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // durations.
    if (e == nullptr || !(seconds > 0.0))
        return false;
    e->pulseDuration = seconds;
    if (e->outputLine >= 0 && m_outputPort != nullptr && m_outputPort->IsOpen())
        m_outputPort->SetChannelTime(e->outputLine, seconds);
    return true;
}

int QVX_SourceProcessor::GetEventActiveLed(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->activeLed : -1;
}

bool QVX_SourceProcessor::SetEventActiveLed(int i, int led)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    // The same limits apply to analysis events: -1 to 2 for LEDs here, and -1 to 11 for markers
    // below.
    if (e == nullptr || led < -1 || led > 2)
        return false;
    e->activeLed = led;
    return true;
}

int QVX_SourceProcessor::GetEventActiveMarker(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->activeMarker : -1;
}

bool QVX_SourceProcessor::SetEventActiveMarker(int i, int marker)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    if (e == nullptr || marker < -1 || marker > 11)
        return false;
    e->activeMarker = marker;
    return true;
}

bool QVX_SourceProcessor::GetEventUseAvCG(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr && e->useAveragedCG != 0;
}

bool QVX_SourceProcessor::SetEventUseAvCG(int i, bool on)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    if (e == nullptr)
        return false;
    e->useAveragedCG = on ? 1 : 0;
    return true;
}

double QVX_SourceProcessor::GetEventAngleTolerance(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->angleTolerance : 0.0;
}

// The angle is stored in radians as given, without a range check or a conversion from degrees.
bool QVX_SourceProcessor::SetEventAngleTolerance(int i, double radians)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    if (e == nullptr)
        return false;
    e->angleTolerance = radians;
    return true;
}

double QVX_SourceProcessor::GetEventRawPhotoThreshold(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->rawThreshold : 0.0;
}

bool QVX_SourceProcessor::SetEventRawPhotoThreshold(int i, double value)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    if (e == nullptr)
        return false;
    e->rawThreshold = value;
    return true;
}

double QVX_SourceProcessor::GetEventComputedPhotoThreshold(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->dffThreshold : 0.0;
}

bool QVX_SourceProcessor::SetEventComputedPhotoThreshold(int i, double value)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    if (e == nullptr)
        return false;
    e->dffThreshold = value;
    return true;
}

int QVX_SourceProcessor::GetEventPhotoDataSource(int i) const
{
    Held h(m_lock);
    const QVX_TrackEvent* e = Event(i);
    return e != nullptr ? e->thresholdKind : 0;
}

bool QVX_SourceProcessor::SetEventPhotoDataSource(int i, int source)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    // Selects one of two data sources, 0 or 1. The raw and the computed threshold are separate
    // fields, so switching between the sources keeps both values.
    if (e == nullptr || (source != 0 && source != 1))
        return false;
    e->thresholdKind = source;
    return true;
}

// Which field holds the zone depends on the target. A sequence event keeps a sequence index in the
// same field, so it is left out here; otherwise sequence 2 would make zone 2 look used.
bool QVX_SourceProcessor::IsZoneUsedByEvents(int zone) const
{
    Held h(m_lock);
    for (const auto& e : m_events) {
        if ((e->target == QVX_EventZone || e->target == QVX_EventPhotometry) && e->zone == zone)
            return true;
        // A head direction event refers to two zones through fields of its own, and a match on
        // either one counts.
        if (e->target == QVX_EventHeadDirZone && (e->headDirectionZone == zone || e->headMarkerZone == zone))
            return true;
    }
    return false;
}

// The counterpart for sequences: the zone field is compared only for events whose target is a zone
// sequence.
bool QVX_SourceProcessor::IsSequenceUsedByEvent(int sequence) const
{
    Held h(m_lock);
    for (const auto& e : m_events) {
        if (e->target == QVX_EventZoneSequence && e->zone == sequence)
            return true;
    }
    return false;
}

// ---- analysis events --------------------------------------------------------------------------------

QVX_TrackEventAnal* QVX_SourceProcessor::AddAnalysisEvent()
{
    Held h(m_lock);
    auto a = std::make_unique<QVX_TrackEventAnal>();
    a->number = m_analysisEvents.empty() ? 0 : m_analysisEvents.back()->number + 1;
    // Analysis events use the numbering by view on every system; the wavelength prefix of the
    // single events does not apply to them.
    a->SetName(Format("Event %d.%d", m_view + 1, a->number + 1));
    a->SetLabel(Format("EV%d.%d", m_view + 1, a->number + 1));
    m_analysisEval->Forget(a.get());
    m_analysisEvents.push_back(std::move(a));
    return m_analysisEvents.back().get();
}

int QVX_SourceProcessor::GetAnalysisEventCount() const
{
    Held h(m_lock);
    return static_cast<int>(m_analysisEvents.size());
}

// Takes the lock itself, unlike Event. Methods that already hold the lock can still call it,
// because the lock is recursive.
QVX_TrackEventAnal* QVX_SourceProcessor::GetAnalysisEvent(int i) const
{
    Held h(m_lock);
    if (i < 0 || i >= static_cast<int>(m_analysisEvents.size()))
        return nullptr;
    return m_analysisEvents[static_cast<std::size_t>(i)].get();
}

void QVX_SourceProcessor::ResetAnalysisEvents()
{
    Held h(m_lock);
    for (auto& a : m_analysisEvents)
        a->ResetState();
    // The evaluator's own data is dropped together with the event states, so the two start again
    // in step.
    m_analysisEval->ForgetAll();
}

// ---- combinations -----------------------------------------------------------------------------------

QVX_EventComb* QVX_SourceProcessor::AddEventCombination()
{
    Held h(m_lock);
    auto c = std::make_unique<QVX_EventComb>();
    // The scope marks the combination as belonging to this source and not to the global list.
    c->scope = QVX_ScopeSource;
    // As with single events, the number continues from the last combination, so it can differ from
    // the list position.
    c->number = m_combinations.empty() ? 0 : m_combinations.back()->number + 1;
    c->SetName(FormatCombinationName(c->number));
    c->SetLabel(FormatCombinationShortName(c->number));
    m_eval->Forget(c.get());
    m_combinations.push_back(std::move(c));
    return m_combinations.back().get();
}

int QVX_SourceProcessor::GetCombinationCount() const
{
    Held h(m_lock);
    return static_cast<int>(m_combinations.size());
}

QVX_EventComb* QVX_SourceProcessor::Comb(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_combinations.size()))
        return nullptr;
    return m_combinations[static_cast<std::size_t>(i)].get();
}

QVX_EventComb* QVX_SourceProcessor::GetCombination(int i) const
{
    Held h(m_lock);
    return Comb(i);
}

// Runs in two passes: operands on the deleted combination are cleared and later indexes lowered,
// then, after the erase, the pointers are looked up again from the new indexes.
bool QVX_SourceProcessor::DeleteCombination(int i)
{
    Held h(m_lock);
    QVX_EventComb* c = Comb(i);
    if (c == nullptr)
        return false;
    for (auto& other : m_combinations) {
        // The combination being deleted is skipped, as its own operands disappear with it.
        if (other.get() == c)
            continue;
        for (auto& op : other->operands) {
            if (op.kind == QVX_EventRefSourceComb && (op.source < 0 || op.source == m_view))
                RenumberOperand(op, i);
        }
    }
    FreeOutputLine(c->outputLine);
    m_eval->Forget(c);
    m_combinations.erase(m_combinations.begin() + i);
    // Resolved pointers into the list may now be stale: operands of this source's
    // combinations are resolved again.
    for (auto& other : m_combinations) {
        for (auto& op : other->operands) {
            if (op.kind == QVX_EventRefSourceComb && (op.source < 0 || op.source == m_view))
                op.event = Comb(op.index);
        }
    }
    return true;
}

void QVX_SourceProcessor::DeleteAllCombinations()
{
    Held h(m_lock);
    // Deleting from the end means that no later index has to be lowered.
    while (!m_combinations.empty())
        DeleteCombination(static_cast<int>(m_combinations.size()) - 1);
}

int QVX_SourceProcessor::GetCombinationBitNumber(int i) const
{
    Held h(m_lock);
    const QVX_EventComb* c = Comb(i);
    return c != nullptr ? c->outputLine : -1;
}

// Works like SetEventBitNumber: the old line is released only when the line really changes, and
// then the new one is claimed with the stored pulse and type.
bool QVX_SourceProcessor::SetCombinationBitNumber(int i, int line)
{
    Held h(m_lock);
    QVX_EventComb* c = Comb(i);
    if (c == nullptr || !IsValidLine(line))
        return false;
    if (c->outputLine != line)
        FreeOutputLine(c->outputLine);
    c->outputLine = line;
    UseOutputLine(line, c->pulseDuration, c->signalType);
    return true;
}

int QVX_SourceProcessor::GetCombinationSignalType(int i) const
{
    Held h(m_lock);
    const QVX_EventComb* c = Comb(i);
    return c != nullptr ? c->signalType : 0;
}

bool QVX_SourceProcessor::SetCombinationSignalType(int i, int type)
{
    Held h(m_lock);
    QVX_EventComb* c = Comb(i);
    if (c == nullptr || (type != 0 && type != 1))
        return false;
    c->signalType = type;
    if (c->outputLine >= 0 && m_outputPort != nullptr && m_outputPort->IsOpen())
        m_outputPort->SetDigitalOutputMode(c->outputLine, type);
    return true;
}

bool QVX_SourceProcessor::SetCombinationPulseDuration(int i, double seconds)
{
    Held h(m_lock);
    QVX_EventComb* c = Comb(i);
    // NaN, zero and negative durations are refused by the same negated test as for events.
    if (c == nullptr || !(seconds > 0.0))
        return false;
    c->pulseDuration = seconds;
    if (c->outputLine >= 0 && m_outputPort != nullptr && m_outputPort->IsOpen())
        m_outputPort->SetChannelTime(c->outputLine, seconds);
    return true;
}

// Follows the operands from one combination to see whether they lead to another. If combination 0
// uses combination 1, giving combination 1 an operand on 0 finds this path and is refused. A
// combination reaches itself at once.
bool QVX_SourceProcessor::CombinationReaches(int from, int target, int depth) const
{
    // Depth is bounded by the list length: a longer path has met a cycle already.
    if (from == target)
        return true;
    // Answering true here makes SetCombinationOperand refuse the operand, so an endless path is
    // treated as a cycle.
    if (depth > static_cast<int>(m_combinations.size()))
        return true;
    const QVX_EventComb* c = Comb(from);
    if (c == nullptr)
        return false;
    for (const auto& op : c->operands) {
        // Only operands on this source's combinations are followed; paths through other sources
        // are left to CombinationReachesAcrossSources.
        if (op.kind == QVX_EventRefSourceComb && (op.source < 0 || op.source == m_view) && op.index >= 0 &&
            CombinationReaches(op.index, target, depth + 1))
            return true;
    }
    return false;
}

// The new operand is built and checked in a local variable and stored only at the end. When the
// method returns false, the old operand is still in place.
bool QVX_SourceProcessor::SetCombinationOperand(int i, int k, int kind, int source, int index)
{
    Held h(m_lock);
    QVX_EventComb* c = Comb(i);
    // A combination has two operands, numbered 0 and 1.
    if (c == nullptr || k < 0 || k > 1)
        return false;
    QVX_EventOperand op;
    op.kind = kind;
    op.source = source;
    op.index = index;
    switch (kind) {
    case QVX_EventRefNone:
        // The source and index that were passed in are discarded, so an empty operand holds only
        // default values.
        op = QVX_EventOperand{};
        break;
    case QVX_EventRefSource:
    case QVX_EventRefSourceComb: {
        // An operand names an element of source v; v below 0 or this view means this source.
        const bool own = source < 0 || source == m_view;
        const QVX_SourceProcessor* owner = own ? this : GetSourceProcessor(source);
        if (owner == nullptr)
            return false;
        // Another source's lists are read without its lock (one processor lock at a time);
        // the UI thread that edits combinations is the only writer of those lists.
        const QVX_TrackEventBasic* target =
            kind == QVX_EventRefSource ? owner->PeekEvent(index) : owner->PeekCombination(index);
        // The element must already exist, so a combination has to be created before another one
        // can name it.
        if (target == nullptr)
            return false;
        if (kind == QVX_EventRefSourceComb && own && CombinationReaches(index, i, 0))
            return false;
        // A combination of any source that leads back to this one, through the combinations of
        // other sources, would make the per-frame evaluation go round for ever.
        if (kind == QVX_EventRefSourceComb &&
            CombinationReachesAcrossSources(static_cast<const QVX_EventComb*>(target), c, 0))
            return false;
        // The lookup goes through a const processor, while the operand field holds a pointer to
        // non-const, hence the cast.
        op.event = const_cast<QVX_TrackEventBasic*>(target);
        break;
    }
    default:
        // Global combinations and input events are resolved by their own lists.
        if (index < 0)
            return false;
        break;
    }
    c->operands[k] = op;
    return true;
}

bool QVX_SourceProcessor::SetCombinationOperation(int i, int operation)
{
    Held h(m_lock);
    QVX_EventComb* c = Comb(i);
    // A range check that relies on QVX_CombAnd being the first operation and QVX_CombXor the last.
    if (c == nullptr || operation < QVX_CombAnd || operation > QVX_CombXor)
        return false;
    c->operation = operation;
    return true;
}

// ---- zone sequences -----------------------------------------------------------------------------------

QVX_ZoneSeq* QVX_SourceProcessor::Seq(int i) const
{
    // Like Event and Comb, it expects the caller to hold the lock and gives null for an index
    // outside the list.
    if (i < 0 || i >= static_cast<int>(m_sequences.size()))
        return nullptr;
    return m_sequences[static_cast<std::size_t>(i)].get();
}

QVX_ZoneSeq* QVX_SourceProcessor::AddZoneSequence()
{
    Held h(m_lock);
    const int number = m_sequences.empty() ? 0 : m_sequences.back()->number + 1;
    auto s = std::make_unique<QVX_ZoneSeq>(m_view, number);
    // On a photometry system the sequence takes its default name as its name right away; on others
    // the name stays as the constructor left it.
    if (m_edition.IsPhotometrySystem())
        s->name = s->defaultName;
    m_sequences.push_back(std::move(s));
    return m_sequences.back().get();
}

int QVX_SourceProcessor::GetSequenceCount() const
{
    Held h(m_lock);
    return static_cast<int>(m_sequences.size());
}

QVX_ZoneSeq* QVX_SourceProcessor::GetSequence(int i) const
{
    Held h(m_lock);
    return Seq(i);
}

bool QVX_SourceProcessor::AddSequenceZone(int i)
{
    Held h(m_lock);
    QVX_ZoneSeq* s = Seq(i);
    if (s == nullptr)
        return false;
    s->AddZone();
    return true;
}

bool QVX_SourceProcessor::SetSequenceZone(int i, int position, int zone)
{
    Held h(m_lock);
    QVX_ZoneSeq* s = Seq(i);
    // A zone of -1 is let through and lower values are refused; the position is left to SetZone to
    // judge.
    return s != nullptr && zone >= -1 && s->SetZone(position, zone);
}

bool QVX_SourceProcessor::RemoveSequenceZone(int i, int position)
{
    Held h(m_lock);
    QVX_ZoneSeq* s = Seq(i);
    // erase needs an iterator to an existing element, so the position must be from 0 to one less
    // than the count.
    if (s == nullptr || position < 0 || position >= s->GetZoneCount())
        return false;
    s->zones.erase(s->zones.begin() + position);
    // Removing a zone shifts the later positions, so progress made through the old order no longer
    // fits and the sequence starts again.
    s->ResetState();
    return true;
}

int QVX_SourceProcessor::GetSequenceZoneCount(int i) const
{
    Held h(m_lock);
    const QVX_ZoneSeq* s = Seq(i);
    return s != nullptr ? s->GetZoneCount() : 0;
}

int QVX_SourceProcessor::GetSequenceZone(int i, int position) const
{
    Held h(m_lock);
    const QVX_ZoneSeq* s = Seq(i);
    return s != nullptr ? s->GetZone(position) : -1;
}

bool QVX_SourceProcessor::DeleteZoneSequence(int i)
{
    Held h(m_lock);
    if (Seq(i) == nullptr)
        return false;
    // Later sequences move down by one, so the loop below lowers the events that name them. When
    // sequence 1 is deleted, an event on 1 gets -1, one on 3 gets 2 and one on 0 stays.
    m_sequences.erase(m_sequences.begin() + i);
    for (auto& e : m_events) {
        if (e->target == QVX_EventZoneSequence) {
            if (e->zone == i)
                e->zone = -1;
            else if (e->zone > i)
                --e->zone;
        }
    }
    // The sequence's analysis event goes through DeleteSequenceAnalysisEvent, which renumbers the
    // later ones; doing it here too would move them twice and remove the wrong event.
    return true;
}

void QVX_SourceProcessor::DeleteAllSequences()
{
    Held h(m_lock);
    while (!m_sequences.empty())
        m_sequences.pop_back();
    for (auto& e : m_events) {
        // Every sequence is gone, so no renumbering is needed and all sequence events simply lose
        // their reference. The events themselves stay in the list.
        if (e->target == QVX_EventZoneSequence)
            e->zone = -1;
    }
}

// Asks about the zones inside the sequences, while IsZoneUsedByEvents looks at the events; neither
// covers the other.
bool QVX_SourceProcessor::IsZoneInSequences(int zone) const
{
    Held h(m_lock);
    for (const auto& s : m_sequences) {
        if (s->ContainsZone(zone))
            return true;
    }
    return false;
}

// ---- event states ---------------------------------------------------------------------------------

void QVX_SourceProcessor::ResetAllEventStates(bool outputsOff)
{
    Held h(m_lock);
    // The lines are switched off only when the caller asks for it and the port is open. They stay
    // marked as in use and assigned, so the events can drive them again afterwards.
    if (outputsOff && m_outputPort != nullptr && m_outputPort->IsOpen()) {
        for (const auto& e : m_events) {
            if (e->outputLine >= 0)
                m_outputPort->SwitchLineOff(e->outputLine);
        }
        for (const auto& c : m_combinations) {
            if (c->outputLine >= 0)
                m_outputPort->SwitchLineOff(c->outputLine);
        }
    }
    for (auto& e : m_events)
        e->ResetState();
    for (auto& c : m_combinations)
        c->ResetState();
    for (auto& s : m_sequences)
        s->ResetState();
    // Event states and evaluator data belong together: resetting only one side would let the next
    // frame start from a mix of old and new values. Analysis events have their own reset in
    // ResetAnalysisEvents.
    m_eval->ForgetAll();
}

bool QVX_SourceProcessor::ResetEventState(int i)
{
    Held h(m_lock);
    QVX_TrackEvent* e = Event(i);
    if (e == nullptr)
        return false;
    e->ResetState();
    // Only this event's data is dropped; the other events and the combinations go on undisturbed.
    m_eval->Forget(e);
    return true;
}

bool QVX_SourceProcessor::ResetCombinationState(int i)
{
    Held h(m_lock);
    QVX_EventComb* c = Comb(i);
    if (c == nullptr)
        return false;
    c->ResetState();
    m_eval->Forget(c);
    return true;
}

void QVX_SourceProcessor::ResetAllCombinationStates()
{
    Held h(m_lock);
    for (auto& c : m_combinations) {
        c->ResetState();
        // Each combination is forgotten on its own, because ForgetAll would not be limited to the
        // combinations.
        m_eval->Forget(c.get());
    }
}

// Hands both lists to the evaluator in one step under the lock, so other locked work cannot come
// in between the LED and the marker list.
void QVX_SourceProcessor::SetEventConnectionLists(const CMrkConnect* leds, const CMrkConnect* markers)
{
    Held h(m_lock);
    m_eval->SetConnectionLists(leds, markers);
}
