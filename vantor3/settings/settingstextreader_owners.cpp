// The text blocks whose values the main frame's record owners keep: the recording folder
// (1080), the start and stop conditions (1082, 1085), the external sender (1060) and the
// trigger box's LEDs (1106). Each block is read in full and handed on as the settings record of
// its id, so the owner applies a text file's values by the same rules as a recorded file's.
#include "vantor3/settings/settingstextreader.h"

#include "vantor3/core/linereaders.h"
#include "vantor3/settings/recordapplier.h"
#include "vantor3/formats/records.h"

#include <cstring>
#include <memory>

using namespace settings;

namespace {

template <class R> std::vector<std::uint8_t> Encode(const R& r)
{
    ByteWriter w;
    r.Write(w);
    return w.Take();
}

// The "Data Path" line: the text before the comment's tab (a path may hold '/' and blanks), the
// line end dropped.
std::string ReadPathLine(std::FILE* f)
{
    char buf[1024];
    if (!std::fgets(buf, sizeof buf, f))
        return {};
    if (!std::strchr(buf, '\n')) {  // drop the rest of a longer line
        int ch;
        while ((ch = std::fgetc(f)) != EOF && ch != '\n') {
        }
    }
    std::string line(buf);
    const size_t end = line.find_first_of("\t\r\n");
    if (end != std::string::npos)
        line.resize(end);
    return line;
}

}  // namespace

void SettingsTextReader::HandToOwner(int32_t id, std::vector<std::uint8_t> payload)
{
    // A check pass changes no live setting, so that a refused file leaves all as it was.
    if (checkPass || !m_recordTarget)
        return;
    m_recordTarget->Apply(currentSource, SettingsRecord(id, std::move(payload)));
}

void SettingsTextReader::ReadRecFolder(std::FILE* f)
{
    // "Path String Length" counts the terminating NUL; the "Data Path" line is consumed also
    // when the length is 0 ("NA"), and then keeps the current folder.
    const int n = ReadIntLine(f);
    std::string path = ReadPathLine(f);
    if (n <= 0)
        return;
    if (path.size() > static_cast<size_t>(n - 1))
        path.resize(static_cast<size_t>(n - 1));
    // The photometry systems and the experiment-workflow edition keep their folder per
    // experiment.
    if (path.empty() || m_edition.IsPhotometrySystem() || m_edition.HasEditionFlagIOnly())
        return;
    HandToOwner(1080, Encode(Rec1080::ForPath(path)));
}

void SettingsTextReader::ReadStartStopConditions(std::FILE* f, bool v2)
{
    if (v2) {
        Rec1085 r;
        r.startMode = ReadIntLine(f);
        r.startHours = ReadIntLine(f);
        r.startMinutes = ReadIntLine(f);
        r.startSeconds = ReadIntLine(f);
        r.startInput = ReadIntLine(f);
        r.stopMode = ReadIntLine(f);
        r.stopHours = ReadIntLine(f);
        r.stopMinutes = ReadIntLine(f);
        r.stopSeconds = ReadIntLine(f);
        r.stopInput = ReadIntLine(f);
        HandToOwner(1085, Encode(r));
        return;
    }
    Rec1082 r;
    r.startMode = ReadPositiveIntLine(f) ? 1 : 0;
    r.startHours = ReadIntLine(f);
    r.startMinutes = ReadIntLine(f);
    r.startSeconds = ReadIntLine(f);
    r.stopMode = ReadPositiveIntLine(f) ? 1 : 0;
    r.stopHours = ReadIntLine(f);
    r.stopMinutes = ReadIntLine(f);
    r.stopSeconds = ReadIntLine(f);
    HandToOwner(1082, Encode(r));
}

void SettingsTextReader::ReadExtDataSender(std::FILE* f)
{
    Rec1060 r;
    r.externalSystem = ReadIntLine(f);
    r.netBiosName = ReadStringLine(f);  // the first word; "NoName" keeps the sender's name
    if (r.netBiosName.size() > 19)
        r.netBiosName.resize(19);  // the record's 20 characters with the NUL
    HandToOwner(1060, Encode(r));
}
