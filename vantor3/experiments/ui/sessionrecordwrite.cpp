/*
 * Overwrites one value or comment of a session in place in the experiment file. The position is
 * the record's start, read from the session index and checked against the record's head, plus the
 * widths of the fields before the wanted one. WriteInRecord does the file work, while
 * WriteCommentBytes and WriteValueBytes supply position and bytes for one of two record layouts.
 * The public writers store what the session already holds; the setters write the new value first
 * and change the session only on success. Nothing in the file is shifted, so each width here must
 * match the stored records.
 */
#include "vantor3/experiments/ui/sessionrecordwrite.h"

#include "platform/win/files.h"
#include "vantor3/experiments/ui/experpaths.h"
#include "vantor3/model/experimentfiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr std::int64_t kShortBytes = 30;
constexpr std::int64_t kCommentBytes = 200;
// Bytes of a record before its first field in the old layout, where m_recordKinds gives the order
// of the fields.
constexpr std::int64_t kOldFixedBytes = 102;

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// An open file closed at scope end.
struct File {
    std::FILE* f = nullptr;
    // "r+b" opens an existing file for reading and writing and neither creates nor truncates it.
    // On failure f is null, which must be tested before any other method is used.
    explicit File(const std::string& path) : f(std::fopen(path.c_str(), "r+b")) {}
    ~File()
    {
        if (f)
            std::fclose(f);
    }
    // A copy would close the same FILE twice.
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool Seek(std::int64_t pos) { return pos >= 0 && ::fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0; }
    bool Read(void* p, std::size_t n) { return std::fread(p, 1, n, f) == n; }
    bool Write(const void* p, std::size_t n) { return std::fwrite(p, 1, n, f) == n; }
    bool Flush() { return std::fflush(f) == 0; }
};

// Reads little-endian whatever the machine's byte order: 01 02 00 00 gives 513. The bytes become
// unsigned before the shift so that the top one cannot overflow a signed int.
std::int32_t I32(const std::uint8_t* b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                     static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

std::vector<std::uint8_t> LeI32(std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
            static_cast<std::uint8_t>(u >> 24)};
}

// The field always has its full width. Zeros after the text wipe what a longer old text left
// there; a text of that width or more is cut and has no zero after it.
std::vector<std::uint8_t> TextField(const std::string& text, std::int64_t width)
{
    std::vector<std::uint8_t> b(static_cast<std::size_t>(width), 0);
    std::memcpy(b.data(), text.data(), std::min(text.size(), b.size()));
    return b;
}

// The bytes of one value: int32, float32, 30 text bytes; none for a comment-type value.
std::vector<std::uint8_t> ValueField(const QVX_BasicDescr& v)
{
    switch (v.GetType()) {
    case QVX_BasicDescr::kInt: return LeI32(v.GetIntValue());
    // The float goes out as its bit pattern, not converted to an integer: 1.0 is 0x3F800000 and is
    // stored as 00 00 80 3F.
    case QVX_BasicDescr::kFloat: {
        const float f = v.GetFloat();
        std::uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        return LeI32(static_cast<std::int32_t>(u));
    }
    case QVX_BasicDescr::kString: return TextField(v.GetText(), kShortBytes);
    default: return {};
    }
}

// Has to agree with the number of bytes ValueField gives for each kind, or later fields would be
// looked for at the wrong place. A comment counts 0 here; the old layout adds its 200 bytes
// separately.
std::int64_t ValueWidth(int kind)
{
    return kind == QVX_BasicDescr::kInt || kind == QVX_BasicDescr::kFloat ? 4 : kind == QVX_BasicDescr::kString ? kShortBytes : 0;
}

void Fail(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
}

std::string ErrnoText() { return std::strerror(errno); }

// The common frame of the writers: attributes, index entry, record check; `place` gives the
// field's position from the record's and the bytes to write there (false: nothing to write,
// which fails the call; an empty field is a write that succeeds). A failure says why in `why`.
bool WriteInRecord(const std::string& root, const QVX_Experiment& e, int n,
                   const std::function<bool(std::int64_t record, std::int64_t& at, std::vector<std::uint8_t>& bytes)>& place,
                   std::string* why)
{
    if (n < 0) {
        Fail(why, "there is no such session");
        return false;
    }
    // Both files are left read-only after each call, and a read-only file cannot be opened for
    // writing, so the attribute is changed before the opening below.
    const std::string data = NativePath(ExperimentFilePath(root, e));
    const std::string index = NativePath(SessionIndexPath(root, e));
    const bool dataExists = Exists(data);
    const bool indexExists = Exists(index);
    if (dataExists)
        SetFileAttributesA(data.c_str(), FILE_ATTRIBUTE_ARCHIVE);
    if (indexExists)
        SetFileAttributesA(index.c_str(), FILE_ATTRIBUTE_ARCHIVE);
    bool written = false;
    {
        File d(data);
        // The reason is saved at once, because opening the index next may overwrite errno.
        const std::string dataError = d.f ? std::string() : ErrnoText();
        std::int32_t number = -1;
        std::int64_t record = -1;
        {
            // Both files are opened before either is judged, but a failure of the experiment file
            // is reported first.
            File x(index);
            std::uint8_t entry[12];
            if (!d.f) {
                Fail(why, "the experiment file " + data + " cannot be opened (" + dataError + ")");
            } else if (!x.f) {
                // The index has 4 bytes at its start and then 12 per session: the session number
                // and a 64-bit record position. Session index 2 is therefore read at byte 28.
                Fail(why, "the session index file " + index + " cannot be opened (" + ErrnoText() + ")");
            } else if (x.Seek(12 * static_cast<std::int64_t>(n) + 4) && x.Read(entry, sizeof entry)) {
                number = I32(entry);
                // The low half passes through uint32_t so that its top bit is not extended over
                // the high half. Without that, a position from 2 GB up would turn negative.
                record = static_cast<std::int64_t>(static_cast<std::uint32_t>(I32(entry + 4))) |
                         static_cast<std::int64_t>(I32(entry + 8)) << 32;
                if (record < 0)
                    Fail(why, "the session index gives no valid record position for session " + std::to_string(n + 1));
            } else {
                Fail(why, "the session index file has no entry for session " + std::to_string(n + 1));
            }
        }
        // A record begins with its session number and a 16-bit 1. Both must match before anything
        // is overwritten, so an index that no longer fits the experiment file cannot direct the
        // write into other data. A record still at -1 means that a step above has failed and given
        // its reason.
        std::uint8_t head[6];
        if (record < 0) {
            // reason given above
        } else if (!(d.Seek(record) && d.Read(head, sizeof head) && I32(head) == number &&
                     (head[4] | head[5] << 8) == 1)) {
            Fail(why, "the experiment file holds no valid record of session " + std::to_string(n + 1) +
                          " where the session index points");
        } else {
            std::int64_t at = 0;
            std::vector<std::uint8_t> bytes;
            // The seek before the write is needed even if the position were right already, since C
            // requires a repositioning between reading and writing one stream. The flush brings a
            // write error out here, because the destructor ignores the result of fclose.
            if (!place(record, at, bytes))
                Fail(why, "the experiment's field list has no such field");
            else if (bytes.empty())
                written = true;
            else if (d.Seek(at) && d.Write(bytes.data(), bytes.size()) && d.Flush())
                written = true;
            else
                Fail(why, "writing the experiment file failed (" + ErrnoText() + ")");
        }
    }
    // Runs after success and failure alike, and after the block above has closed both files.
    // Existence is tested again so that a missing file is not given attributes.
    if (Exists(index))
        SetFileAttributesA(index.c_str(), FILE_ATTRIBUTE_READONLY);
    if (Exists(data))
        SetFileAttributesA(data.c_str(), FILE_ATTRIBUTE_READONLY);
    return written;
}

// Null for an index out of range, so callers test the pointer instead of the range.
const QVX_Trial* Session(const QVX_Experiment& e, int n)
{
    return n >= 0 && n < static_cast<int>(e.m_sessions.size()) ? e.m_sessions[static_cast<std::size_t>(n)].get() : nullptr;
}

std::size_t SkipBlanks(const std::string& text)
{
    std::size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\n' || text[p] == '\r' ||
                               text[p] == '\v' || text[p] == '\f'))
        ++p;
    return p;
}

}  // namespace

std::int64_t SessionValuesOffset(const QVX_Experiment& e)
{
    // From 4.1 on the fixed part is computed for the experiment; before that it is the constant
    // 102 bytes.
    return e.IsVersionAtLeast_4_1() ? static_cast<std::int64_t>(SessionFixedBytes(e)) : kOldFixedBytes;
}

namespace {

// Writers of given field bytes; the public ones pass the session's own values, the setters the
// new values before the session object takes them.
bool WriteCommentBytes(const std::string& root, const QVX_Experiment& e, int n, bool old, const std::string& text,
                       std::string* why)
{
    // Checked before the callback is built, because the callback reads the session's values
    // through this pointer.
    const QVX_Trial* t = Session(e, n);
    if (!t) {
        Fail(why, "there is no such session");
        return false;
    }
    return WriteInRecord(root, e, n, [&](std::int64_t record, std::int64_t& at, std::vector<std::uint8_t>& bytes) {
        bytes = TextField(text, kCommentBytes);
        // In the newer layout the comment follows all the values: after an int, a float and a text
        // it lies 4 + 4 + 30 = 38 bytes past the start of the values.
        if (!old) {
            at = record + SessionValuesOffset(e);
            for (const auto& v : t->m_values)
                at += ValueWidth(v->GetType());
            return true;
        }
        // In the old layout the comment lies wherever the kinds list has it. For int, text,
        // comment that is 102 + 4 + 30 = 136 bytes into the record.
        at = record + kOldFixedBytes;
        for (int kind : e.m_recordKinds) {
            if (kind == QVX_BasicDescr::kComment)
                return true;
            at += ValueWidth(kind);
        }
        return false;  // the type list holds no comment field
    }, why);
}

bool WriteValueBytes(const std::string& root, const QVX_Experiment& e, int n, int i, bool old,
                     const std::vector<std::uint8_t>& field, std::string* why)
{
    // The index is checked against the session's own values, which the sum of widths in the
    // callback walks through.
    const QVX_Trial* t = Session(e, n);
    if (!t || i < 0 || i >= static_cast<int>(t->m_values.size())) {
        Fail(why, "there is no such session value");
        return false;
    }
    return WriteInRecord(root, e, n, [&](std::int64_t record, std::int64_t& at, std::vector<std::uint8_t>& bytes) {
        if (!old) {
            at = record + SessionValuesOffset(e);
            for (int k = 0; k < i; ++k)
                at += ValueWidth(t->m_values[static_cast<std::size_t>(k)]->GetType());
            bytes = field;
            return true;
        }
        // Here i counts values only, while comments between them still take room. For the kinds
        // int, comment, text, value 1 is the text at 102 + 4 + 200 = 306 bytes into the record.
        at = record + kOldFixedBytes;
        int counted = 0;
        for (int kind : e.m_recordKinds) {
            if (kind == QVX_BasicDescr::kComment) {
                at += kCommentBytes;
                continue;
            }
            if (counted == i) {
                bytes = field;
                return true;
            }
            at += ValueWidth(kind);
            ++counted;
        }
        return false;  // the type list has fewer values
    }, why);
}

// A session without comments gives an empty text, which is written as 200 zero bytes and so clears
// the stored comment.
std::string FirstComment(const QVX_Trial* t)
{
    return !t || t->m_comments.empty() ? std::string() : t->m_comments[0]->GetText();
}

}  // namespace

bool WriteSessionComment(const std::string& root, const QVX_Experiment& e, int n, std::string* why)
{
    return WriteCommentBytes(root, e, n, false, FirstComment(Session(e, n)), why);
}

// Uses the old layout whatever the experiment's version is; choosing between this and
// WriteSessionComment is left to the caller.
bool WriteSessionCommentV40(const std::string& root, const QVX_Experiment& e, int n, std::string* why)
{
    return WriteCommentBytes(root, e, n, true, FirstComment(Session(e, n)), why);
}

bool WriteSessionDescriptorValue(const std::string& root, const QVX_Experiment& e, int n, int i, std::string* why)
{
    const QVX_Trial* t = Session(e, n);
    // WriteValueBytes makes the same test, but the value is already dereferenced in its argument,
    // so it has to be made here too.
    if (!t || i < 0 || i >= static_cast<int>(t->m_values.size())) {
        Fail(why, "there is no such session value");
        return false;
    }
    return WriteValueBytes(root, e, n, i, false, ValueField(*t->m_values[static_cast<std::size_t>(i)]), why);
}

bool WriteSessionDescriptorValueV40(const std::string& root, const QVX_Experiment& e, int n, int i, std::string* why)
{
    const QVX_Trial* t = Session(e, n);
    if (!t || i < 0 || i >= static_cast<int>(t->m_values.size())) {
        Fail(why, "there is no such session value");
        return false;
    }
    return WriteValueBytes(root, e, n, i, true, ValueField(*t->m_values[static_cast<std::size_t>(i)]), why);
}

// Reads the number at the start of the text and ignores what follows: "  +42 min" gives 42 and
// "12.7" gives 12. Text without a leading number gives 0, and a number beyond 32 bits gives the
// nearest limit, so 3000000000 becomes 2147483647.
std::int32_t ParseLeadingInt(const std::string& text)
{
    std::size_t p = SkipBlanks(text);
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over
    // first.
    if (p < text.size() && text[p] == '+')
        ++p;
    long long v = 0;
    const auto r = std::from_chars(text.data() + p, text.data() + text.size(), v);
    // Too large even for long long: v is not set in this case, so only the sign in the text tells
    // which limit applies.
    if (r.ec == std::errc::result_out_of_range)
        return text[p] == '-' ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    if (r.ec != std::errc())
        return 0;
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// std::from_chars ignores the locale, so the decimal sign is a point everywhere: "1.5e2x" gives
// 150 and "1,5" gives 1. Text without a number, or with one that a double cannot hold, gives 0.
float ParseLeadingFloat(const std::string& text)
{
    std::size_t p = SkipBlanks(text);
    if (p < text.size() && text[p] == '+')
        ++p;
    double v = 0.0;
    const auto r = std::from_chars(text.data() + p, text.data() + text.size(), v, std::chars_format::general);
    return r.ec == std::errc() ? static_cast<float>(v) : 0.0f;
}

namespace {

// The static_casts rely on GetType naming the object's real class. Numbers never fail here, since
// unreadable text becomes 0; false means only a kind not listed.
bool SetFromText(QVX_BasicDescr& v, const std::string& text)
{
    switch (v.GetType()) {
    case QVX_BasicDescr::kString:
    case QVX_BasicDescr::kComment: static_cast<QVX_StringDescr&>(v).SetText(text); return true;
    case QVX_BasicDescr::kInt: static_cast<QVX_IntDescr&>(v).SetValue(ParseLeadingInt(text)); return true;
    case QVX_BasicDescr::kFloat: static_cast<QVX_FloatDescr&>(v).SetValue(ParseLeadingFloat(text)); return true;
    default: return false;
    }
}

}  // namespace

bool SetSessionDescriptorValue(QVX_ExperimentList& list, int n, int i, const std::string& text, std::string* why)
{
    QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e) {
        Fail(why, "no experiment is current");
        return false;
    }
    if (n < 0 || n >= static_cast<int>(e->m_sessions.size()) || i < 0 ||
        i >= static_cast<int>(e->m_sessionVars.size())) {
        Fail(why, "there is no such session value");
        return false;
    }
    QVX_Trial& t = *e->m_sessions[static_cast<std::size_t>(n)];
    // The session is tested as well as m_sessionVars, since it may hold fewer values than the
    // experiment defines.
    if (i >= static_cast<int>(t.m_values.size())) {
        Fail(why, "there is no such session value");
        return false;
    }
    // The new value is built apart and written first: the session takes it only once the
    // experiment file holds it, so exports and groups never see a value the file lacks.
    QVX_BasicDescr& v = *t.m_values[static_cast<std::size_t>(i)];
    const std::unique_ptr<QVX_BasicDescr> next = v.Clone();
    if (!next || !SetFromText(*next, text)) {
        Fail(why, "the value's kind takes no text");
        return false;
    }
    // The experiment's version picks the layout here, so callers of the setters need not know it.
    if (!WriteValueBytes(list.m_rootFolder, *e, n, i, !e->IsVersionAtLeast_4_1(), ValueField(*next), why))
        return false;
    // The same text goes through the same conversion as for the copy, so the session ends up with
    // the value just written.
    SetFromText(v, text);
    return true;
}

bool SetSessionComment(QVX_ExperimentList& list, int n, const std::string& text, std::string* why)
{
    QVX_Experiment* e = list.GetCurrentExperiment();
    if (!e) {
        Fail(why, "no experiment is current");
        return false;
    }
    if (n < 0 || n >= static_cast<int>(e->m_sessions.size())) {
        Fail(why, "there is no such session");
        return false;
    }
    // The stored comment keeps at most the characters a comment value keeps.
    QVX_StringDescr cut;
    // Passing the text through a comment value first makes the file get the same cut text that the
    // session will hold.
    cut.SetText(text);
    if (!WriteCommentBytes(list.m_rootFolder, *e, n, !e->IsVersionAtLeast_4_1(), cut.GetText(), why))
        return false;
    QVX_Trial& t = *e->m_sessions[static_cast<std::size_t>(n)];
    // A session may have no comment object yet; one is added only after the write has succeeded,
    // so a failure leaves the session as it was.
    if (t.m_comments.empty())
        t.AddDefaultComment();
    if (auto* comment = dynamic_cast<QVX_StringDescr*>(t.m_comments.front().get()))
        comment->SetText(text);
    return true;
}
