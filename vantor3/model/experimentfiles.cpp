/*
 * Turns experiments into the bytes of their files and back, and moves those bytes to and from
 * disk. Encoders append fixed-width little-endian fields to an Out buffer; decoders read the same
 * fields in the same order through an In reader and hand over their result after everything has
 * been accepted. The experiment file holds the session records and the session index holds their
 * byte positions, so the two are written from one encoding and read together. LoadExperimentList
 * walks the root folder, ReadExperiment reads one experiment into the list, and
 * WriteExperimentFiles stores one. The experiment's version decides which fields a record has, so
 * the encoder, the decoder and the size functions must change together.
 */
#include "vantor3/model/experimentfiles.h"

#include "platform/win/files.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// ---- little-endian field writers and a bounds-checked reader --------------------------------------

class Out {
public:
    // Everything written so far. Its size is the offset of the next field, which
    // EncodeExperimentFile takes as the position of a session record.
    std::vector<std::uint8_t> b;
    void U8(std::uint8_t v) { b.push_back(v); }
    // Low byte first: 0x0102 becomes the bytes 02 01.
    void U16(std::uint16_t v)
    {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void I64(std::int64_t v)
    {
        // The value is shifted as unsigned, so a negative number goes out as its two's complement
        // bytes; -1 becomes eight bytes FF.
        for (int i = 0; i < 8; ++i)
            U8(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
    }
    void F32(float v)
    {
        // Copies the bit pattern, not the numeric value, so the float comes back bit for bit
        // through In::F32.
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    // width bytes: the text's first width characters, zero-padded (no terminator when full).
    void Text(const std::string& s, std::size_t width)
    {
        // Longer text is cut without a report. With width 40, a name of 5 characters is followed
        // by 35 zeros and one of 45 loses its last 5.
        const std::size_t n = std::min(s.size(), width);
        b.insert(b.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
        b.insert(b.end(), width - n, 0);
    }
    void Bytes(const std::uint8_t* p, std::size_t n) { b.insert(b.end(), p, p + n); }
};

// Reader with a sticky failure: once a field does not fit, ok() stays false and later reads give
// zeros or empty text. Callers can therefore read several fields in a row and test ok() once
// before they use the values.
class In {
public:
    In(const std::vector<std::uint8_t>& b, std::size_t at = 0) : b_(b), at_(at) {}
    bool ok() const { return ok_; }
    std::size_t at() const { return at_; }
    // Tests that n more bytes exist without moving the position. The comparison subtracts from the
    // size rather than adding to the position, so a huge n cannot wrap around; the first test
    // keeps that subtraction from going below zero.
    bool Need(std::size_t n)
    {
        if (!ok_ || at_ > b_.size() || b_.size() - at_ < n)
            ok_ = false;
        return ok_;
    }
    // Reads n bytes, at most 8, low byte first. On failure it returns 0 and the position stays
    // where it was, so a 0 says nothing until ok() is checked.
    std::uint64_t Get(int n)
    {
        if (!Need(static_cast<std::size_t>(n)))
            return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(b_[at_ + i]) << (8 * i);
        at_ += n;
        return v;
    }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Get(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Get(2)); }
    std::int32_t I32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Get(4))); }
    std::int64_t I64() { return static_cast<std::int64_t>(Get(8)); }
    float F32()
    {
        const auto bits = static_cast<std::uint32_t>(Get(4));
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // Takes the whole field but returns the text up to the first zero byte. strnlen bounds the
    // search because a field filled to its width has no terminator.
    std::string Text(std::size_t width)
    {
        if (!Need(width))
            return {};
        const char* p = reinterpret_cast<const char*>(b_.data() + at_);
        at_ += width;
        return std::string(p, strnlen(p, width));
    }
    // Leaves the destination as it was when the bytes are not there.
    void Raw(std::uint8_t* p, std::size_t n)
    {
        if (Need(n)) {
            std::memcpy(p, b_.data() + at_, n);
            at_ += n;
        }
    }

private:
    // A reference, not a copy: the byte vector must outlive the reader and must not change while
    // it is read.
    const std::vector<std::uint8_t>& b_;
    std::size_t at_;
    bool ok_ = true;
};

// Callers may pass null when they do not want the message.
void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

constexpr std::size_t kNameBytes = 40;
constexpr std::size_t kShortBytes = 30;
constexpr std::size_t kCommentBytes = 200;
// The video and track names are one byte narrower than the file names that later versions added.
// Using 40 here would shift every field after them.
constexpr std::size_t kSessionNameBytes = 39;
constexpr std::size_t kFileNameBytes = 40;
// An experiment cannot hold more records than this; a larger count is a damaged file.
constexpr std::int32_t kMaxRecords = 100000;

// Width of a value in the file by kind. It must agree with what PutValue writes and GetValue
// reads, because SessionValueBytes sums these widths and missing values are filled with as many
// zeros.
std::size_t ValueBytes(int kind)
{
    switch (kind) {
    case QVX_BasicDescr::kInt:
    case QVX_BasicDescr::kFloat: return 4;
    case QVX_BasicDescr::kString: return kShortBytes;
    case QVX_BasicDescr::kComment: return kCommentBytes;
    default: return 0;
    }
}

// The kind is not written here; the reader must know it from the descriptor record or from the
// experiment's variable list.
void PutValue(Out& o, const QVX_BasicDescr& d)
{
    switch (d.GetType()) {
    case QVX_BasicDescr::kInt: o.I32(d.GetIntValue()); break;
    case QVX_BasicDescr::kFloat: o.F32(d.GetFloat()); break;
    case QVX_BasicDescr::kString: o.Text(d.GetText(), kShortBytes); break;
    case QVX_BasicDescr::kComment: o.Text(d.GetText(), kCommentBytes); break;
    default: break;
    }
}

// Creates a descriptor of the kind and reads its value at the current position. The kind must be 0
// to 3: CreateDescriptor gives null for others and the result is used at once.
// DecodeExperimentFile refuses other kinds before they reach this point or the lists that session
// records are read by.
std::unique_ptr<QVX_BasicDescr> GetValue(In& in, int kind, const std::string& name)
{
    auto d = CreateDescriptor(kind);
    d->SetName(name);
    switch (kind) {
    case QVX_BasicDescr::kInt: static_cast<QVX_IntDescr&>(*d).SetValue(in.I32()); break;
    case QVX_BasicDescr::kFloat: static_cast<QVX_FloatDescr&>(*d).SetValue(in.F32()); break;
    case QVX_BasicDescr::kString: static_cast<QVX_StringDescr&>(*d).SetShortText(in.Text(kShortBytes)); break;
    case QVX_BasicDescr::kComment: static_cast<QVX_StringDescr&>(*d).SetText(in.Text(kCommentBytes)); break;
    default: break;
    }
    return d;
}

// A descriptor record with its value: char[40] name, int32 kind, value by kind.
void PutDescrRecord(Out& o, const QVX_BasicDescr& d)
{
    o.Text(d.GetName(), kNameBytes);
    o.I32(d.GetType());
    PutValue(o, d);
}

std::string Describe(const std::string& path, const std::string& what) { return NativePath(path) + ": " + what; }

// The fields of a session record after the descriptor values: the session's own values, then
// the session comment.
std::size_t SessionValueBytes(const QVX_Experiment& e)
{
    // Example for 4.1 and later: one integer and one text variable give 4 + 30, and the session
    // comment adds 200, so 234 bytes. Variables of the comment kind count 0 because the session
    // record has no field for them.
    std::size_t n = 0;
    if (e.IsVersionAtLeast_4_1()) {
        for (const auto& v : e.m_sessionVars)
            n += v->GetType() == QVX_BasicDescr::kComment ? 0 : ValueBytes(v->GetType());
        return n + kCommentBytes;
    }
    // Before 4.1 there is no fixed comment field; comments are entries of the type list and count
    // 200 each.
    for (int k : e.m_recordKinds)
        n += ValueBytes(k);
    return n;
}

} // namespace

// ---- layout sizes --------------------------------------------------------------------------------

std::size_t ExperimentHeaderBytes(const QVX_Experiment& e) { return e.IsVersionAtLeast_4_1() ? 36 : 30; }

// Offset of the session count: 4 bytes of version, 4 of experiment number and 14 of creation date
// make 22. From 4.1 on, the photometry kind, the program version and the overlay mark add 1 + 4 +
// 1, which makes 28. The session count and the record count after it, 4 bytes each, complete the
// header at 30 or 36.
std::size_t ExperimentSessionCountOffset(const QVX_Experiment& e) { return e.IsVersionAtLeast_4_1() ? 28 : 22; }

std::size_t SessionFixedBytes(const QVX_Experiment& e)
{
    if (!e.IsVersionAtLeast_4_1())
        return 102;
    // Session number (4) and record mark (2).
    std::size_t n = 6;
    if (e.IsPhotometryV2())
        n += 5;
    // The recorded file count.
    n += 2;
    if (e.IsVersionAtLeast_4_1_4())
        n += 4;
    if (e.IsVersionAtLeast_4_1_5())
        n += 8;
    // Camera index (2), date and time (14) and the two 39-byte names (78).
    n += 94;
    if (e.IsVersionAtLeast_4_1_4())
        n += 80;
    if (e.IsVersionAtLeast_4_1_5())
        n += 160;
    // From 4.1.2 on a record names a scene and a calibration file; 4.1.1 has the scene name alone,
    // and 4.1.0 neither.
    if (e.IsVersionAtLeast_4_1_2())
        n += 80;
    else if (e.IsVersion_4_1_1())
        n += 40;
    if (e.IsVersionAtLeast_4_1_6())
        n += 40;
    return n;
}

// ---- session records -----------------------------------------------------------------------------

std::vector<std::uint8_t> EncodeSessionRecord(const QVX_Experiment& e, const QVX_Trial& t)
{
    // The order of the fields is the file format: DecodeSessionRecord reads them in exactly this
    // order under the same version tests.
    Out o;
    o.I32(t.m_sessionNumber);
    // The record mark. DecodeSessionRecord refuses a record with another value, which helps it
    // notice an index position that does not point at a record.
    o.U16(1);
    const bool v41 = e.IsVersionAtLeast_4_1();
    if (v41 && e.IsPhotometryV2())
        o.Bytes(t.m_photometryV2Bytes.data(), t.m_photometryV2Bytes.size());
    o.U16(t.m_recordedFileCount);
    if (v41 && e.IsVersionAtLeast_4_1_4())
        o.I32(t.m_view465);
    if (v41 && e.IsVersionAtLeast_4_1_5()) {
        o.I32(t.m_view410);
        o.I32(t.m_view560);
    }
    o.U16(t.m_cameraIndex);
    for (std::uint16_t v : t.m_dateTime)
        o.U16(v);
    o.Text(t.m_videoFile, kSessionNameBytes);
    o.Text(t.m_trackFile, kSessionNameBytes);
    if (v41) {
        if (e.IsVersionAtLeast_4_1_4()) {
            o.Text(t.m_video465File, kFileNameBytes);
            o.Text(t.m_photo465File, kFileNameBytes);
        }
        if (e.IsVersionAtLeast_4_1_5()) {
            o.Text(t.m_video410File, kFileNameBytes);
            o.Text(t.m_photo410File, kFileNameBytes);
            o.Text(t.m_video560File, kFileNameBytes);
            o.Text(t.m_photo560File, kFileNameBytes);
        }
        if (e.IsVersionAtLeast_4_1_2()) {
            o.Text(t.m_sceneFile, kFileNameBytes);
            o.Text(t.m_calibFile, kFileNameBytes);
        } else if (e.IsVersion_4_1_1()) {
            o.Text(t.m_sceneFile, kFileNameBytes);
        }
        if (e.IsVersionAtLeast_4_1_6())
            o.Text(t.m_digitalInputFile, kFileNameBytes);
        // One value per session variable; a missing value object writes zeros of its width.
        for (std::size_t i = 0; i < e.m_sessionVars.size(); ++i) {
            // The experiment's variable list decides what is written, not the session's values,
            // since the reader has nothing but that list to find the widths.
            const int kind = e.m_sessionVars[i]->GetType();
            if (kind == QVX_BasicDescr::kComment)
                continue;
            // A value of another kind could have another width and would shift the comment and all
            // that follows, so it is replaced by zeros like a missing one.
            if (i < t.m_values.size() && t.m_values[i]->GetType() == kind)
                PutValue(o, *t.m_values[i]);
            else
                o.Text("", ValueBytes(kind));
        }
        // This layout has room for one session comment; further entries of m_comments are not
        // written.
        o.Text(t.m_comments.empty() ? std::string() : t.m_comments[0]->GetText(), kCommentBytes);
    } else {
        // Older layout: one field per entry of the experiment's type list.
        std::size_t value = 0, comment = 0;
        // Values and comments are kept in separate lists but interleaved in the file, so each list
        // has its own counter. The kinds 0, 3, 2 take values[0], comments[0] and values[1].
        for (int kind : e.m_recordKinds) {
            const DescrList& list = kind == QVX_BasicDescr::kComment ? t.m_comments : t.m_values;
            std::size_t& i = kind == QVX_BasicDescr::kComment ? comment : value;
            if (i < list.size() && list[i]->GetType() == kind)
                PutValue(o, *list[i]);
            else
                o.Text("", ValueBytes(kind));
            ++i;
        }
    }
    return o.b;
}

namespace {

// Reads the record an index entry points at into t, which the caller passes in fresh because
// values and comments are appended. On false, why tells the reason and t may be partly filled.
bool DecodeSessionRecord(const std::vector<std::uint8_t>& bytes, const SessionIndexEntry& entry,
                         const QVX_Experiment& e, QVX_Trial& t, std::string& why)
{
    // A position inside the header cannot be a record. This test also refuses negative positions,
    // so the cast to unsigned that follows keeps the value.
    if (entry.position < static_cast<std::int64_t>(ExperimentHeaderBytes(e)) ||
        static_cast<std::uint64_t>(entry.position) >= bytes.size()) {
        why = "session record position " + std::to_string(entry.position) + " lies outside the file";
        return false;
    }
    In in(bytes, static_cast<std::size_t>(entry.position));
    // The full length is checked once before the first field is read, so a record cut short is
    // reported with its session number instead of being read as zeros.
    if (!in.Need(SessionFixedBytes(e) + SessionValueBytes(e))) {
        why = "the record of session " + std::to_string(entry.sessionNumber) + " is cut short";
        return false;
    }
    t.m_sessionNumber = in.I32();
    const std::uint16_t mark = in.U16();
    // The number in the record must match the index, which catches an index that belongs to
    // another state of the experiment file.
    if (t.m_sessionNumber != entry.sessionNumber || mark != 1) {
        why = "the record at " + std::to_string(entry.position) + " is not that of session " +
              std::to_string(entry.sessionNumber);
        return false;
    }
    t.m_indexEntryNumber = entry.sessionNumber;
    const bool v41 = e.IsVersionAtLeast_4_1();
    if (v41 && e.IsPhotometryV2())
        in.Raw(t.m_photometryV2Bytes.data(), t.m_photometryV2Bytes.size());
    t.m_recordedFileCount = in.U16();
    if (v41 && e.IsVersionAtLeast_4_1_4())
        t.m_view465 = in.I32();
    if (v41 && e.IsVersionAtLeast_4_1_5()) {
        t.m_view410 = in.I32();
        t.m_view560 = in.I32();
    }
    t.m_cameraIndex = in.U16();
    for (std::uint16_t& v : t.m_dateTime)
        v = in.U16();
    t.m_videoFile = in.Text(kSessionNameBytes);
    t.m_trackFile = in.Text(kSessionNameBytes);
    if (v41) {
        if (e.IsVersionAtLeast_4_1_4()) {
            t.m_video465File = in.Text(kFileNameBytes);
            t.m_photo465File = in.Text(kFileNameBytes);
        }
        if (e.IsVersionAtLeast_4_1_5()) {
            t.m_video410File = in.Text(kFileNameBytes);
            t.m_photo410File = in.Text(kFileNameBytes);
            t.m_video560File = in.Text(kFileNameBytes);
            t.m_photo560File = in.Text(kFileNameBytes);
        }
        if (e.IsVersionAtLeast_4_1_2()) {
            t.m_sceneFile = in.Text(kFileNameBytes);
            t.m_calibFile = in.Text(kFileNameBytes);
        } else if (e.IsVersion_4_1_1()) {
            t.m_sceneFile = in.Text(kFileNameBytes);
        }
        if (e.IsVersionAtLeast_4_1_6())
            t.m_digitalInputFile = in.Text(kFileNameBytes);
        for (const auto& var : e.m_sessionVars) {
            if (var->GetType() == QVX_BasicDescr::kComment)
                continue;
            t.m_values.push_back(GetValue(in, var->GetType(), var->GetName()));
        }
        // The session comment takes the name of the first session comment descriptor; without one
        // it gets the default name that the 4.1 layout uses.
        const std::string name = e.m_sessionComments.empty() ? "Comment 1" : e.m_sessionComments[0]->GetName();
        t.m_comments.push_back(GetValue(in, QVX_BasicDescr::kComment, name));
    } else {
        // Before 4.1 the names of the session values come from the experiment's own descriptors,
        // matched by their order within plain values and comments. An entry beyond the list gets
        // an empty name.
        std::size_t descr = 0, comment = 0;
        for (int kind : e.m_recordKinds) {
            const DescrList& defs = kind == QVX_BasicDescr::kComment ? e.m_comments : e.m_descriptors;
            std::size_t& i = kind == QVX_BasicDescr::kComment ? comment : descr;
            const std::string name = i < defs.size() ? defs[i]->GetName() : std::string();
            ++i;
            (kind == QVX_BasicDescr::kComment ? t.m_comments : t.m_values).push_back(GetValue(in, kind, name));
        }
    }
    // The record came from the file, so StoreAddedSession does not take the session for a new one.
    t.m_stored = true;
    return in.ok();
}

} // namespace

// ---- the experiment file -------------------------------------------------------------------------

std::vector<std::uint8_t> EncodeExperimentFile(const QVX_Experiment& e, std::vector<std::int64_t>* positions)
{
    // When positions is given, it receives the offset of each session record in session order,
    // ready for the session index.
    Out o;
    const bool v41 = e.IsVersionAtLeast_4_1();
    o.U8(e.m_versionMajor);
    o.U8(e.m_versionMinor);
    o.U16(e.m_versionBuild);
    o.I32(e.m_number);
    if (v41) {
        o.U8(e.m_photometryKind);
        o.Bytes(e.m_programVersion.data(), 4);
        o.U8(e.m_basedOnOverlay);
    }
    for (std::uint16_t v : e.m_created)
        o.U16(v);
    // The header gets the number of sessions in memory, not m_sessionCount, so a rewrite brings
    // the count in line with the records that follow.
    o.I32(static_cast<std::int32_t>(e.m_sessions.size()));
    if (v41) {
        o.I32(static_cast<std::int32_t>(e.m_descriptors.size() + e.m_comments.size()));
        for (const auto& d : e.m_descriptors)
            PutDescrRecord(o, *d);
        for (const auto& d : e.m_comments)
            PutDescrRecord(o, *d);
        // Session variables are stored as name and kind without a value, 44 bytes each; their
        // values stand in the session records.
        o.I32(static_cast<std::int32_t>(e.m_sessionVars.size() + e.m_sessionComments.size()));
        for (const DescrList* list : {&e.m_sessionVars, &e.m_sessionComments})
            for (const auto& d : *list) {
                o.Text(d->GetName(), kNameBytes);
                o.I32(d->GetType());
            }
    } else {
        o.I32(static_cast<std::int32_t>(e.m_recordKinds.size()));
        std::size_t descr = 0, comment = 0;
        // Puts the two lists back into the order the file had, as recorded in m_recordKinds when
        // it was read.
        for (int kind : e.m_recordKinds) {
            const DescrList& list = kind == QVX_BasicDescr::kComment ? e.m_comments : e.m_descriptors;
            std::size_t& i = kind == QVX_BasicDescr::kComment ? comment : descr;
            if (i < list.size())
                PutDescrRecord(o, *list[i]);
            else {
                // An entry without a descriptor still takes its full width, so the number and the
                // widths of the records agree with the type list.
                o.Text("", kNameBytes);
                o.I32(kind);
                o.Text("", ValueBytes(kind));
            }
            ++i;
        }
    }
    if (positions)
        positions->clear();
    for (const auto& s : e.m_sessions) {
        // The offset is taken before the record is appended: it is the record's first byte,
        // counted from the start of the file.
        if (positions)
            positions->push_back(static_cast<std::int64_t>(o.b.size()));
        const auto record = EncodeSessionRecord(e, *s);
        o.b.insert(o.b.end(), record.begin(), record.end());
    }
    return o.b;
}

bool DecodeExperimentFile(const std::vector<std::uint8_t>& bytes, const std::vector<SessionIndexEntry>& index,
                          int /*headerFormat*/, QVX_Experiment& out, std::string* error)
{
    // Everything is read into a separate experiment and moved to out at the end, so out keeps its
    // content when any check fails.
    QVX_Experiment e;
    e.m_name = out.m_name;
    In in(bytes);
    // 30 bytes is the older and shorter header. The 6 more that 4.1 needs are covered by the ok()
    // test after the header fields.
    if (!in.Need(30)) {
        SetError(error, "the experiment file is shorter than its header (" + std::to_string(bytes.size()) + " bytes)");
        return false;
    }
    e.m_versionMajor = in.U8();
    e.m_versionMinor = in.U8();
    e.m_versionBuild = in.U16();
    e.m_number = in.I32();
    // The version must be read before this test, since it decides whether the next 6 header bytes
    // exist.
    const bool v41 = e.IsVersionAtLeast_4_1();
    if (v41) {
        e.m_photometryKind = in.U8();
        in.Raw(e.m_programVersion.data(), 4);
        e.m_basedOnOverlay = in.U8();
    }
    for (std::uint16_t& v : e.m_created)
        v = in.U16();
    e.m_sessionCount = in.I32();
    const std::int32_t records = in.I32();
    // A failed read yields zeros, which would pass as valid counts; ok() therefore has to be
    // tested along with them.
    if (!in.ok() || records < 0 || records > kMaxRecords || e.m_sessionCount < 0) {
        SetError(error, "the experiment file header is damaged");
        return false;
    }
    // Every record takes at least 44 bytes: a count the file cannot hold is refused before reading.
    if (static_cast<std::size_t>(records) * 44 > bytes.size() - in.at()) {
        SetError(error, "the descriptor records of the experiment file are cut short (" + std::to_string(records) +
                            " records cannot fit in " + std::to_string(bytes.size()) + " bytes)");
        return false;
    }
    // Reads count descriptor records and sorts them into plain ones and comments. withValues tells
    // whether a value follows the name and kind; oldOrder also keeps the sequence of kinds,
    // without which the older layout could neither be read further nor be written back.
    auto readRecords = [&](std::int32_t count, bool withValues, bool oldOrder, DescrList& plain,
                           DescrList& comments) -> bool {
        for (std::int32_t i = 0; i < count; ++i) {
            const std::string name = in.Text(kNameBytes);
            const std::int32_t kind = in.I32();
            if (!in.ok())
                return false;
            // Must come before the descriptor is made: an unknown kind gives no descriptor and no
            // width, so the start of the next record would be unknown too.
            if (kind < 0 || kind > 3) {
                SetError(error, "record " + std::to_string(i) + " has the unknown kind " + std::to_string(kind));
                return false;
            }
            auto d = withValues ? GetValue(in, kind, name) : CreateDescriptor(kind);
            if (!withValues)
                d->SetName(name);
            if (oldOrder)
                e.m_recordKinds.push_back(kind);
            (kind == QVX_BasicDescr::kComment ? comments : plain).push_back(std::move(d));
        }
        return in.ok();
    };
    bool ok = readRecords(records, true, !v41, e.m_descriptors, e.m_comments);
    if (ok && v41) {
        const std::int32_t vars = in.I32();
        // The order of the tests matters: the count is known to be read and not negative before it
        // is converted to unsigned and multiplied. 100 variables need at least 4400 more bytes.
        ok = in.ok() && vars >= 0 && vars <= kMaxRecords && static_cast<std::size_t>(vars) * 44 <= bytes.size() - in.at() &&
             readRecords(vars, false, false, e.m_sessionVars, e.m_sessionComments);
    }
    if (ok && !v41) {
        // Older files: the session records carry a field for every record of the type list.
        e.m_sessionVars = CloneDescrList(e.m_descriptors);
        e.m_sessionComments = CloneDescrList(e.m_comments);
    }
    if (!ok) {
        // Keeps the more exact message that readRecords sets for an unknown kind; the general text
        // goes into an empty string.
        if (error && error->empty())
            *error = "the descriptor records of the experiment file are cut short";
        return false;
    }
    // The index may list fewer sessions than the header counts, but not more. With a header count
    // of 5, an index of 3 is accepted and one of 6 is refused.
    if (static_cast<std::int64_t>(index.size()) > e.m_sessionCount) {
        SetError(error, "the session index lists " + std::to_string(index.size()) +
                            " sessions, the experiment file " + std::to_string(e.m_sessionCount));
        return false;
    }
    // Records are found through the index alone, so the session list takes the order of the index,
    // and one bad record refuses the whole experiment.
    for (const SessionIndexEntry& entry : index) {
        auto t = std::make_unique<QVX_Trial>();
        std::string why;
        if (!DecodeSessionRecord(bytes, entry, e, *t, why)) {
            SetError(error, why.empty() ? "a session record is cut short" : why);
            return false;
        }
        // The highest number, not the last one read, because the index need not be sorted. It
        // stays -1 without sessions.
        e.m_lastSessionNumber = std::max(e.m_lastSessionNumber, t->m_sessionNumber);
        e.m_sessions.push_back(std::move(t));
    }
    // The count the header holds stays as stored; the index says which records exist.
    out.m_versionMajor = e.m_versionMajor;
    out.m_versionMinor = e.m_versionMinor;
    out.m_versionBuild = e.m_versionBuild;
    out.m_number = e.m_number;
    out.m_sessionCount = e.m_sessionCount;
    out.m_created = e.m_created;
    out.m_photometryKind = e.m_photometryKind;
    out.m_programVersion = e.m_programVersion;
    out.m_basedOnOverlay = e.m_basedOnOverlay;
    out.m_descriptors = std::move(e.m_descriptors);
    out.m_comments = std::move(e.m_comments);
    out.m_sessionVars = std::move(e.m_sessionVars);
    out.m_sessionComments = std::move(e.m_sessionComments);
    out.m_recordKinds = std::move(e.m_recordKinds);
    out.m_sessions = std::move(e.m_sessions);
    out.m_lastSessionNumber = e.m_lastSessionNumber;
    // The session list was replaced, so an earlier selection would point at another session or
    // past the end. The name and the overlays of out are left alone.
    out.m_currentSession = -1;
    return true;
}

// ---- session index, overlay list, included sessions ----------------------------------------------

std::vector<std::uint8_t> EncodeSessionIndex(const std::vector<SessionIndexEntry>& entries)
{
    Out o;
    o.I32(static_cast<std::int32_t>(entries.size()));
    for (const auto& en : entries) {
        o.I32(en.sessionNumber);
        o.I64(en.position);
    }
    return o.b;
}

// The file must have exactly the length its count asks for: 4 bytes and then 12 per session, so 28
// bytes for two. Both a cut file and one with extra bytes are refused, and entries is then
// unchanged.
bool DecodeSessionIndex(const std::vector<std::uint8_t>& bytes, std::vector<SessionIndexEntry>& entries,
                        std::string* error)
{
    In in(bytes);
    const std::int32_t count = in.I32();
    if (!in.ok() || count < 0 || bytes.size() != 4 + 12 * static_cast<std::size_t>(count)) {
        SetError(error, "the session index is damaged: " + std::to_string(bytes.size()) + " bytes for " +
                            std::to_string(in.ok() ? count : 0) + " sessions");
        return false;
    }
    std::vector<SessionIndexEntry> read;
    for (std::int32_t i = 0; i < count; ++i) {
        SessionIndexEntry en;
        en.sessionNumber = in.I32();
        en.position = in.I64();
        read.push_back(en);
    }
    // Replaces the caller's list after the whole index has been read.
    entries = std::move(read);
    return true;
}

std::vector<std::uint8_t> EncodeOverlayList(const std::vector<QVX_Overlay>& overlays)
{
    Out o;
    o.I32(static_cast<std::int32_t>(overlays.size()));
    for (const auto& ov : overlays) {
        o.I32(ov.GetId());
        o.Text(ov.GetName(), QVX_Overlay::kMaxNameChars);
        o.Text(ov.GetComment(), QVX_Overlay::kMaxCommentChars);
    }
    return o.b;
}

// An overlay takes 4 + 40 + 200 = 244 bytes, so a list with one overlay has 248 bytes and an empty
// list 4. Any other length is refused and overlays keeps its content.
bool DecodeOverlayList(const std::vector<std::uint8_t>& bytes, std::vector<QVX_Overlay>& overlays,
                       std::string* error)
{
    In in(bytes);
    const std::int32_t count = in.I32();
    if (!in.ok() || count < 0 || bytes.size() != 4 + 244 * static_cast<std::size_t>(count)) {
        SetError(error, "the overlay list is damaged: " + std::to_string(bytes.size()) + " bytes for " +
                            std::to_string(in.ok() ? count : 0) + " overlays");
        return false;
    }
    std::vector<QVX_Overlay> read;
    for (std::int32_t i = 0; i < count; ++i) {
        QVX_Overlay ov;
        ov.SetId(in.I32());
        ov.SetName(in.Text(QVX_Overlay::kMaxNameChars));
        ov.SetComment(in.Text(QVX_Overlay::kMaxCommentChars));
        read.push_back(ov);
    }
    overlays = std::move(read);
    return true;
}

// Stores session numbers, not positions in the session list.
std::vector<std::uint8_t> EncodeIncludedSessions(const std::vector<std::int32_t>& numbers)
{
    Out o;
    o.I32(static_cast<std::int32_t>(numbers.size()));
    for (std::int32_t n : numbers)
        o.I32(n);
    return o.b;
}

// Accepts 4 bytes for the count and 4 per number, so 16 bytes for three sessions. The numbers are
// not compared with any experiment here; that is left to the caller.
bool DecodeIncludedSessions(const std::vector<std::uint8_t>& bytes, std::vector<std::int32_t>& numbers,
                            std::string* error)
{
    In in(bytes);
    const std::int32_t count = in.I32();
    if (!in.ok() || count < 0 || bytes.size() != 4 + 4 * static_cast<std::size_t>(count)) {
        SetError(error, "the included-sessions file is damaged: " + std::to_string(bytes.size()) +
                            " bytes for " + std::to_string(in.ok() ? count : 0) + " sessions");
        return false;
    }
    std::vector<std::int32_t> read;
    for (std::int32_t i = 0; i < count; ++i)
        read.push_back(in.I32());
    numbers = std::move(read);
    return true;
}

// ---- files ---------------------------------------------------------------------------------------

std::string NativePath(const std::string& path) { return NormalizePath(path); }

// Reads in blocks until nothing more comes. An empty file is a success with no bytes, and the
// decoders then refuse it; on failure bytes is unchanged.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string* error)
{
    std::FILE* f = std::fopen(NativePath(path).c_str(), "rb");
    if (!f) {
        SetError(error, Describe(path, "cannot be opened"));
        return false;
    }
    std::vector<std::uint8_t> read;
    std::uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        read.insert(read.end(), buf, buf + n);
    // fread returns 0 both at the end of the file and on an error. The error state must be fetched
    // before the file is closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        SetError(error, Describe(path, "cannot be read"));
        return false;
    }
    bytes = std::move(read);
    return true;
}

// Writes a neighbouring .tmp file first and then moves it over the target, so a write that fails
// halfway leaves the old file in place. The target is read-only afterwards.
bool WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error)
{
    const std::string target = NativePath(path);
    const std::string tmp = target + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        SetError(error, Describe(tmp, "cannot be created"));
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // as well, because buffered bytes may reach the disk only then.
    if (std::fclose(f) != 0 || !written) {
        std::remove(tmp.c_str());
        SetError(error, Describe(tmp, "cannot be written"));
        return false;
    }
    // Remembered so that a failed move puts the read-only mark back on an old file and does not
    // try to mark one that was not there.
    const bool existed = GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    // A read-only file cannot be replaced: archive only clears the mark, as the editors do.
    if (existed)
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_ARCHIVE);
    bool moved = false;
    // Up to three tries, one directly after the other, ending with the first that succeeds.
    for (int attempt = 0; attempt < 3 && !moved; ++attempt)
        moved = MoveFileExA(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!moved) {
        std::remove(tmp.c_str());
        if (existed)
            SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
        SetError(error, Describe(target, "cannot be replaced (error " + std::to_string(GetLastError()) + ")"));
        return false;
    }
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
    return true;
}

bool WriteExperimentFiles(const std::string& root, const QVX_Experiment& e, std::string* error)
{
    const std::string folder = FolderPath(root, e.m_name);
    std::error_code ec;
    fs::create_directories(JoinPath(folder, "Results"), ec);
    for (const auto& ov : e.m_overlays)
        fs::create_directories(JoinPath(folder, "Overlays", std::to_string(ov.GetId())), ec);
    fs::create_directories(JoinPath(folder, "Overlays"), ec);
    if (ec) {
        SetError(error, Describe(folder, "cannot be created: " + ec.message()));
        return false;
    }
    SetFileAttributesA(NativePath(folder).c_str(), FILE_ATTRIBUTE_READONLY); // a no-op for a folder
    // The positions come from the very encoding that is written below. Encoding again after a
    // change to the experiment would give an index that points at the wrong bytes.
    std::vector<std::int64_t> positions;
    const auto xbytes = EncodeExperimentFile(e, &positions);
    std::vector<SessionIndexEntry> entries;
    for (std::size_t i = 0; i < e.m_sessions.size(); ++i)
        entries.push_back({e.m_sessions[i]->m_sessionNumber, positions[i]});
    // The index follows the file its positions point into. The first failure ends the chain, and
    // the files after it are not touched.
    return WriteFileReplacing(JoinPath(folder, e.m_name + ".ktxf"), xbytes, error) &&
           WriteFileReplacing(JoinPath(folder, e.m_name + ".ktif"), EncodeSessionIndex(entries), error) &&
           WriteFileReplacing(JoinPath(folder, e.m_name + ".ktov"), EncodeOverlayList(e.m_overlays), error);
}

// Reads the index, the experiment file and the overlay list, and appends the experiment to the
// list once all three are accepted. On false the list is as before and the message names the path
// concerned.
bool ReadExperiment(QVX_ExperimentList& list, const std::string& folder, const std::string& name,
                    const std::string& ktxfPath, const std::string& ktifPath, const std::string& ktovPath,
                    int headerFormat, std::string* error)
{
    std::vector<std::uint8_t> xbytes, ibytes, obytes;
    std::vector<SessionIndexEntry> index;
    std::string why;
    if (!ReadWholeFile(ktifPath, ibytes, error) || !ReadWholeFile(ktxfPath, xbytes, error))
        return false;
    // The index must be decoded first, since DecodeExperimentFile finds the session records
    // through it.
    if (!DecodeSessionIndex(ibytes, index, &why)) {
        SetError(error, Describe(ktifPath, why));
        return false;
    }
    auto e = std::make_unique<QVX_Experiment>();
    e->m_name = name;
    if (!DecodeExperimentFile(xbytes, index, headerFormat, *e, &why)) {
        SetError(error, Describe(ktxfPath, why));
        return false;
    }
    // An experiment from before overlays has no overlay list; one that should have it must.
    if (fs::exists(NativePath(ktovPath)) || e->IsVersionAtLeast_4_1_2()) {
        // From 4.1.2 on this is reached even when the overlay list does not exist; opening it then
        // fails and the experiment is refused.
        if (!ReadWholeFile(ktovPath, obytes, error))
            return false;
        if (!DecodeOverlayList(obytes, e->m_overlays, &why)) {
            SetError(error, Describe(ktovPath, why));
            return false;
        }
    }
    // Inclusion is not part of the session record, so it is set anew at every load. A session is
    // left out when its camera index is 8 or more, or when it has recorded files but its video is
    // gone; one without recorded files stays included.
    for (auto& s : e->m_sessions) {
        s->m_include = 1;
        if (s->m_cameraIndex >= QVX_ExperimentList::kMaxSources)
            s->m_include = 0;
        else if (s->m_recordedFileCount != 0 && !fs::exists(StoredFilePath(folder, s->m_videoFile)))
            s->m_include = 0;
    }
    list.m_experiments.push_back(std::move(e));
    return true;
}

// Fills the list from the subfolders of root and returns how many experiments were accepted. One
// that cannot be read or does not suit the selector is reported and skipped, and the others are
// still loaded.
int LoadExperimentList(QVX_ExperimentList& list, const std::string& root, int selector,
                       std::vector<std::string>* reports)
{
    list.Clear();
    list.m_rootFolder = FolderPath(root);  // one form: '/' only, ending with a separator
    // Every message goes to the log; the caller's list gets it too when there is one.
    auto report = [&](const std::string& text) {
        if (reports)
            reports->push_back(text);
        TheNorvLog().SetLocation(__FILE__, __LINE__, 0);
        TheNorvLog().Log("%s", text.c_str());
    };
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code form, a root that cannot be opened gives no entries instead of an
    // exception, so the result is an empty list and 0.
    for (const auto& entry : fs::directory_iterator(NativePath(root), ec))
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    // The file system gives no fixed order; sorting makes the experiment indexes follow the folder
    // names. The comparison is by character code, so upper case comes before lower case.
    std::sort(names.begin(), names.end());
    const int headerFormat = (selector == 2 || selector == 3) ? 3 : 0;
    int read = 0;
    for (const std::string& name : names) {
        const std::string folder = FolderPath(root, name);
        const std::string base = JoinPath(folder, name);
        // A folder counts as an experiment when it holds an experiment file of its own name. One
        // with a differently named experiment file is reported as renamed, and one without any is
        // passed over silently.
        if (!fs::exists(NativePath(base + ".ktxf"))) {
            bool other = false;
            for (const auto& f : fs::directory_iterator(NativePath(folder), ec))
                other = other || f.path().extension() == ".ktxf";
            if (other)
                report("Experiment folder " + name + " was renamed: its experiment file has another name");
            continue;
        }
        std::string why;
        if (!ReadExperiment(list, folder, name, base + ".ktxf", base + ".ktif", base + ".ktov", headerFormat, &why)) {
            report("Experiment " + name + " cannot be read: " + why);
            continue;
        }
        // Refers to the experiment just appended and is valid until pop_back below, so the text of
        // the refusal is built before that.
        const QVX_Experiment& e = *list.m_experiments.back();
        // Selectors 1, 2 and 3 ask for the photometry kinds 0, 1 and 2; any other selector gives
        // -1 and accepts every kind. With selector 2, an experiment of kind 2 is refused as made
        // on another system.
        const int wanted = selector == 1 ? 0 : selector == 2 ? 1 : selector == 3 ? 2 : -1;
        std::string refuse;
        if (e.m_versionMajor < 4)
            refuse = "Experiment " + name + " is obsolete (version " + std::to_string(e.m_versionMajor) + "." +
                     std::to_string(e.m_versionMinor) + ")";
        else if (wanted >= 0 && e.m_photometryKind != wanted)
            refuse = "Experiment " + name + " is incompatible: it was made on another system";
        if (!refuse.empty()) {
            // ReadExperiment has already appended the experiment, so a refused one is taken off
            // the end again.
            list.m_experiments.pop_back();
            report(refuse);
            continue;
        }
        ++read;
    }
    return read;
}
