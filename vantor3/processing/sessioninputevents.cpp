/*
 * Reads a session's recorded input events from a binary file and puts them into the global event
 * lists. QVX_InputEventDataFile checks the file, keeps its definitions and reads single frames;
 * the functions below share one such object, g_file, guarded by g_lock. Loading fills the list
 * from the definitions, and ReadInputEventFrame then sets the stored states by position. The event
 * lists have their own lock, and this code never holds both at once: data is copied out under one
 * before the other is taken.
 */
#include "vantor3/processing/sessioninputevents.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "vantor3/core/paths.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/experimentfiles.h"
#include "vantor3/model/trackevent.h"

namespace {

// Built byte by byte, least significant first, so neither the host's byte order nor alignment
// matters: 16, 1, 0, 0 gives 272.
std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

bool SeekTo(std::FILE* f, std::int64_t at) { return at >= 0 && std::fseek(f, static_cast<long>(at), SEEK_SET) == 0; }

}  // namespace

bool QVX_InputEventDataFile::Open(const std::string& path, std::string* error)
{
    Close();
    std::FILE* f = std::fopen(NativePath(path).c_str(), "rb");
    if (!f) {
        SetError(error, "The input-event file \"" + path + "\" cannot be opened");
        return false;
    }
    // Closes the local handle on every failure after the open. The members are set only at the
    // end, so a failed Open leaves the object closed and empty.
    auto fail = [&](const char* why) {
        std::fclose(f);
        SetError(error, "The input-event file \"" + path + "\" " + why);
        return false;
    };
    if (std::fseek(f, 0, SEEK_END) != 0)
        return fail("cannot be read");
    const long end = std::ftell(f);
    if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0)
        return fail("cannot be read");
    const std::uint64_t size = static_cast<std::uint64_t>(end);
    std::uint8_t header[kHeaderBytes];
    if (size < kHeaderBytes || std::fread(header, 1, kHeaderBytes, f) != kHeaderBytes)
        return fail("is too short for its header");
    const std::uint32_t frames = U32(header + 4);
    const std::uint32_t count = U32(header + 8);
    // Every definition must be in the file before anything is allocated for it.
    if (static_cast<std::uint64_t>(count) * kDefinitionBytes > size - kHeaderBytes)
        return fail("names more input events than it holds");
    std::vector<QVX_InputEventDefinition> definitions;
    definitions.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t d[kDefinitionBytes];
        if (std::fread(d, 1, kDefinitionBytes, f) != kDefinitionBytes)
            return fail("ends inside its definitions");
        QVX_InputEventDefinition def;
        def.number = I32(d + 4);
        const char* name = reinterpret_cast<const char*>(d + 8);
        // The name field need not end in a zero; the length is limited to the field.
        def.name.assign(name, strnlen(name, kNameBytes));
        def.inputLine = I32(d + 8 + kNameBytes);
        def.red = d[64];
        def.green = d[65];
        def.blue = d[66];
        def.flag = d[67];
        definitions.push_back(std::move(def));
    }
    const std::int64_t first = static_cast<std::int64_t>(kHeaderBytes + static_cast<std::uint64_t>(count) * kDefinitionBytes);
    // One state byte per defined event follows the fixed part of each frame.
    const std::uint64_t record = kFrameFixedBytes + count;
    const std::uint64_t present = (size - static_cast<std::uint64_t>(first)) / record;
    m_file = f;
    m_headerFrames = frames;
    // The smaller count wins: a header announcing 1000 frames over data for 640 gives 640, and an
    // incomplete last record is not counted.
    m_frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, present));
    m_firstFrame = first;
    m_definitions = std::move(definitions);
    return true;
}

void QVX_InputEventDataFile::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_frames = m_headerFrames = 0;
    m_firstFrame = 0;
    m_definitions.clear();
}

// Seeks for each call, so frames can be read in any order. On false, neither the states nor the
// time has been touched.
bool QVX_InputEventDataFile::ReadFrame(std::uint32_t f, std::vector<std::uint8_t>& states, double* time)
{
    const std::size_t n = m_definitions.size();
    // A file without definitions opens, but has no states to give.
    if (!m_file || n == 0 || f >= m_frames)
        return false;
    const std::int64_t at = m_firstFrame + static_cast<std::int64_t>(f) * static_cast<std::int64_t>(n + kFrameFixedBytes);
    if (!SeekTo(m_file, at))
        return false;
    std::vector<std::uint8_t> bytes(kFrameFixedBytes + n);
    if (std::fread(bytes.data(), 1, bytes.size(), m_file) != bytes.size())
        return false;
    if (time) {
        // Copied out because the double lies at offset 4 of a byte buffer, where a direct read
        // might be misaligned.
        double t = 0.0;
        std::memcpy(&t, bytes.data() + 4, sizeof t);
        *time = t;
    }
    states.assign(bytes.begin() + kFrameFixedBytes, bytes.end());
    return true;
}

// ---- the session's file ----------------------------------------------------------------------------------

namespace {

std::mutex g_lock;
QVX_InputEventDataFile g_file;

bool IsAbsolute(const std::string& name)
{
    // A colon in second place marks a drive, as in C:, so such a name is not joined to the
    // experiment folder.
    return !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
}

bool OpenFor(const QVX_ExperimentList& list, int n)
{
    const std::string path = SessionInputEventPath(list, n);
    std::lock_guard<std::mutex> g(g_lock);
    // Closed even when the session names no file, so frames of the previous session cannot be read
    // for this one.
    g_file.Close();
    return !path.empty() && g_file.Open(path);
}

}  // namespace

std::string SessionInputEventPath(const QVX_ExperimentList& list, int n)
{
    const QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e || n < 0 || n >= static_cast<int>(e->m_sessions.size()))
        return {};
    const std::string& name = e->m_sessions[static_cast<std::size_t>(n)]->m_digitalInputFile;
    if (name.empty())
        return {};
    return IsAbsolute(name) ? NormalizePath(name) : JoinPath(list.GetCurrentExperimentFolder(), name);
}

bool LoadSessionInputEvents(const QVX_ExperimentList& list, int n, bool triggerBoxOpen)
{
    QVX_GlobalEventLists& lists = GlobalEventLists();
    {
        std::lock_guard<std::recursive_mutex> g(lists.GetLock());
        // Cleared before the open, so a session without a readable file ends with no input events
        // instead of the previous session's.
        lists.DeleteAllInputEvents();
    }
    if (!OpenFor(list, n))
        return false;
    std::vector<QVX_InputEventDefinition> defs;
    {
        std::lock_guard<std::mutex> g(g_lock);
        defs = g_file.GetDefinitions();
    }
    std::lock_guard<std::recursive_mutex> g(lists.GetLock());
    for (const QVX_InputEventDefinition& d : defs) {
        QVX_InputEvent* e = lists.AddInputEvent();
        if (!e)
            break;
        e->number = d.number;
        // Labels count from 1: number 0 becomes IE1. The wider type keeps the addition from
        // overflowing at the largest int.
        e->label = "IE" + std::to_string(static_cast<long long>(d.number) + 1);
        e->SetName(d.name);
        // The recorded line is used only with the trigger box open; otherwise the event gets -1.
        e->inputLine = triggerBoxOpen ? d.inputLine : -1;
        e->color = QVX_MakeColorRef(d.red, d.green, d.blue);
        e->animated = d.flag;
    }
    return true;
}

bool OpenSessionInputEventData(const QVX_ExperimentList& list, int n) { return OpenFor(list, n); }

// A frame that cannot be read leaves the stored states as they were.
void ReadInputEventFrame(std::uint32_t f)
{
    std::vector<std::uint8_t> states;
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (!g_file.ReadFrame(f, states))
            return;
    }
    QVX_GlobalEventLists& lists = GlobalEventLists();
    std::lock_guard<std::recursive_mutex> g(lists.GetLock());
    // States are matched to events by position, so the list must keep the order of the file's
    // definitions. With 5 events and 3 states, the last two events are left alone.
    const int count = std::min(lists.GetInputEventCount(), static_cast<int>(states.size()));
    for (int i = 0; i < count; ++i)
        if (QVX_InputEvent* e = lists.GetInputEvent(i))
            e->storedState = states[static_cast<std::size_t>(i)] ? 1 : 0;
}

void CloseInputEventDataFile()
{
    std::lock_guard<std::mutex> g(g_lock);
    g_file.Close();
}

bool IsInputEventDataFileOpen()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_file.IsOpen();
}

std::uint32_t GetInputEventDataFrameCount()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_file.GetFrameCount();
}
