/*
 * Turns the text of a rig description into a RigDescription and finds out which description, if
 * any, the program should use. RigFromSettings asks SettingValue for a name, looks it up among the
 * built-in texts and otherwise reads it as a file; both roads end in ParseRigDescription, so
 * built-in rigs obey the same syntax as files. The parser works line by line through SplitWords
 * and ParseNumber, and stops at the first error with its line number. The functions share no
 * changing state; failure travels back as an empty optional plus text in the caller's error
 * string.
 */
#include "platform/rig/rigfile.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/win/registry.h"

namespace rig {

// Adjacent literals are joined without a separator, so each description line must carry its own
// \n. The model needs its quotes: without them MV would become a word of its own and fail as not
// being key=value. A slip in a built-in text shows only when that rig is selected and parsed.
const char* const kDefaultRigText =
    "# The default rig: three-wavelength photometry with one behaviour camera and one fiber\n"
    "# camera, each on its own additional USB 3 controller.\n"
    "clock period_us=33333\n"
    "leds 465 410\n"
    "camera model=\"Firefly MV FMVU-03MTC\" serial=15230001 scene=arena seed=1 usb_bus=3\n"
    "camera model=\"Grasshopper3 GS3-U3-23S6M\" serial=17420001 scene=fiber seed=2 fibers=4 usb_bus=4\n"
    "usb_controller bus=2\n"
    "usb_controller bus=3\n"
    "usb_controller bus=4\n";

// The excitation literals continue the camera line above, which therefore has no \n, and they
// start with a space. Without that space the parser would see usb_bus=4excitation=465,410 and
// reject the bus number.
const char* const kThreeWavelengthRigText =
    "# The paced rig of the three-wavelength edition: a behaviour camera, the 465/410 nm fiber\n"
    "# camera and the 560 nm fiber camera, paced by a three-wavelength trigger box.\n"
    "clock period_us=33333\n"
    "leds 465 410\n"
    "trigger_box serial=1733000ABC type=7\n"
    "camera model=\"Firefly MV FMVU-03MTC\" serial=15230001 scene=arena seed=1 usb_bus=3\n"
    "camera model=\"Grasshopper3 GS3-U3-23S6M\" serial=17420001 scene=fiber seed=2 fibers=4 usb_bus=4"
    " excitation=465,410\n"
    "camera model=\"Grasshopper3 GS3-U3-23S6M\" serial=17420002 scene=fiber seed=3 fibers=4 usb_bus=4"
    " excitation=560\n"
    "usb_controller bus=2\n"
    "usb_controller bus=3\n"
    "usb_controller bus=4\n";

const char* const kTwoWavelengthRigText =
    "# The paced rig of the two-wavelength edition: a behaviour camera and the 465/410 nm fiber\n"
    "# camera, paced by a two-wavelength trigger box.\n"
    "clock period_us=33333\n"
    "leds 465 410\n"
    "trigger_box serial=1733000ABD type=8\n"
    "camera model=\"Firefly MV FMVU-03MTC\" serial=15230001 scene=arena seed=1 usb_bus=3\n"
    "camera model=\"Grasshopper3 GS3-U3-23S6M\" serial=17420001 scene=fiber seed=2 fibers=4 usb_bus=4"
    " excitation=465,410\n"
    "usb_controller bus=2\n"
    "usb_controller bus=3\n"
    "usb_controller bus=4\n";

// There is no leds line, so the description keeps the LED cycle it was constructed with. The
// cameras name no trigger_channel or trigger_output either, so they carry the parser's "not given"
// values -1 and 0.
const char* const kTriggerBoxRigText =
    "# The paced rig of the trigger-box photometry edition: three behaviour cameras, each paced by\n"
    "# its own channel pair of a plain trigger box.\n"
    "clock period_us=33333\n"
    "trigger_box serial=1733000ABE type=6\n"
    "camera model=\"Firefly MV FMVU-03MTC\" serial=15230001 scene=arena seed=1 usb_bus=3\n"
    "camera model=\"Firefly MV FMVU-03MTC\" serial=15230002 scene=arena seed=2 usb_bus=3\n"
    "camera model=\"Firefly MV FMVU-03MTC\" serial=15230003 scene=arena seed=3 usb_bus=4\n"
    "usb_controller bus=2\n"
    "usb_controller bus=3\n"
    "usb_controller bus=4\n";

const char* const kBehaviourRigText =
    "# The behaviour editions' rig: one colour behaviour camera over the arena, on an additional\n"
    "# USB 3 controller; no fiber camera and no trigger box.\n"
    "clock period_us=33333\n"
    "camera model=\"Firefly MV FMVU-03MTC\" serial=15230001 scene=arena seed=1 usb_bus=3\n"
    "usb_controller bus=3\n";

// The three cameras must agree on board_cameras and differ in board_view, which runs from 0 to 2
// here. No board_hold is given, so how long a pose lasts comes from RigCameraEntry's default.
const char* const kChessboardRigText =
    "# The 3D editions' rig: three behaviour cameras around the calibration board, which changes\n"
    "# its pose every 30 frames; once it is taken away they see two colour markers.\n"
    "clock period_us=33333\n"
    "camera model=\"Firefly MV FMVU-03MTC\" serial=15230101 scene=chessboard board_view=0 board_cameras=3"
    " markers=2 usb_bus=3\n"
    "camera model=\"Firefly MV FMVU-03MTC\" serial=15230102 scene=chessboard board_view=1 board_cameras=3"
    " markers=2 usb_bus=3\n"
    "camera model=\"Firefly MV FMVU-03MTC\" serial=15230103 scene=chessboard board_view=2 board_cameras=3"
    " markers=2 usb_bus=3\n"
    "usb_controller bus=3\n";

namespace {

// Takes a decimal or 0x number that fills the whole string: 0x10 gives 16, while 33333us fails
// because parsing stops before the end. Empty, signed-plus, space-padded and overflowing input
// fails too. *out may already be written when the result is false, so callers pass a scratch
// variable.
bool ParseNumber(std::string_view s, std::int64_t* out)
{
    int base = 10;
    // std::from_chars does not accept a 0x prefix itself, so it is removed here. A bare 0x stays
    // as it is and then fails as decimal at the x.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty())
        return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), *out, base);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Splits a line into words; a double-quoted part is kept whole (without its quotes).
bool SplitWords(std::string_view line, std::vector<std::string>* words)
{
    // any records that a word has begun even if it has no characters, so a pair of quotes alone
    // yields an empty word, while a run of blanks yields none. Quotes may open in mid-word:
    // model="Firefly MV" becomes the single word model=Firefly MV.
    std::string cur;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (any)
                words->push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (quoted)
        return false;
    if (any)
        words->push_back(cur);
    return true;
}

}  // namespace

// Returns the description, or nothing with "line N: reason" in *error; error may be null, and is
// left untouched on success. Settings the text does not mention keep RigDescription's initial
// values. Text without any camera line is accepted and gives an empty camera list.
std::optional<RigDescription> ParseRigDescription(std::string_view text, std::string* error)
{
    RigDescription d;
    // Drops whatever cameras a fresh RigDescription may start with, so the result holds only those
    // the text names.
    d.cameras.clear();
    int lineNo = 0;
    std::size_t pos = 0;
    auto fail = [&](const std::string& what) -> std::optional<RigDescription> {
        if (error)
            *error = "line " + std::to_string(lineNo) + ": " + what;
        return std::nullopt;
    };
    // The <= lets empty text pass once as a blank line. When the last line has no newline, end
    // becomes text.size() and pos goes one beyond it, which ends the loop.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // Files are read in binary, so lines ending in CR LF keep the CR. Left in place it would
        // stick to the last word, and bus=3 at the end of a line would fail as a number.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Comments are cut before the line is split, so an odd double quote inside a comment does
        // not count as unterminated.
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos) {
            // A '#' inside quotes belongs to the value.
            std::size_t quotes = 0;
            for (std::size_t i = 0; i < hash; ++i)
                quotes += line[i] == '"';
            if (quotes % 2 == 0)
                line = line.substr(0, hash);
        }
        std::vector<std::string> words;
        if (!SplitWords(line, &words))
            return fail("unterminated quote");
        if (words.empty())
            continue;
        const std::string& kw = words[0];
        // leds takes bare numbers, so it has to be handled before the key=value split, which would
        // reject them. A later leds line replaces the earlier cycle instead of extending it.
        if (kw == "leds") {
            d.ledCycle.clear();
            for (std::size_t i = 1; i < words.size(); ++i) {
                std::int64_t v = 0;
                if (!ParseNumber(words[i], &v) || v < 0 || v > 10000)
                    return fail("bad wavelength \"" + words[i] + "\"");
                d.ledCycle.push_back(static_cast<int>(v));
            }
            if (d.ledCycle.empty())
                return fail("leds needs at least one wavelength");
            continue;
        }
        std::map<std::string, std::string> kv;
        for (std::size_t i = 1; i < words.size(); ++i) {
            // Only the first = separates, so a value may contain more of them. A key repeated on
            // one line silently takes its last value.
            std::size_t eq = words[i].find('=');
            if (eq == std::string::npos || eq == 0)
                return fail("expected key=value, got \"" + words[i] + "\"");
            kv[words[i].substr(0, eq)] = words[i].substr(eq + 1);
        }
        // Reads one key and erases it, so that whatever remains in kv afterwards is unknown. An
        // absent optional key returns true and leaves *out alone; a present one that is malformed
        // or out of range returns false even when optional.
        auto number = [&](const char* key, std::int64_t lo, std::int64_t hi, std::int64_t* out,
                          bool required) -> bool {
            auto it = kv.find(key);
            if (it == kv.end())
                return !required;
            std::int64_t v = 0;
            if (!ParseNumber(it->second, &v) || v < lo || v > hi)
                return false;
            *out = v;
            kv.erase(it);
            return true;
        };
        // This one variable serves all the number keys of the line. Before each optional key it
        // must be set to the default, or an absent key would inherit the value of the key read
        // before it.
        std::int64_t v = 0;
        if (kw == "clock") {
            // period_us wins over fps. If both are given, fps stays in kv and the line fails below
            // as having an unknown key; with neither, the period is unchanged.
            if (kv.count("period_us")) {
                if (!number("period_us", 100, 10000000, &v, true))
                    return fail("period_us must be 100 to 10000000");
                d.periodUs = v;
            } else if (kv.count("fps")) {
                if (!number("fps", 1, 10000, &v, true))
                    return fail("fps must be 1 to 10000");
                // Rounds to the nearest microsecond: 60 fps gives 1000030 / 60 = 16667, where
                // plain division would give 16666. The highest rate, 10000 fps, gives 100, the
                // shortest period that period_us accepts.
                d.periodUs = (1000000 + v / 2) / v;
            }
        } else if (kw == "camera") {
            RigCameraEntry c;
            auto m = kv.find("model");
            if (m == kv.end() || m->second.empty())
                return fail("camera needs a model");
            c.model = m->second;
            kv.erase(m);
            if (!number("serial", 1, 0xFFFFFFFFll, &v, true))
                return fail("camera needs a serial from 1 to 4294967295");
            c.serial = static_cast<std::uint32_t>(v);
            if (auto s = kv.find("scene"); s != kv.end()) {
                if (s->second == "arena")
                    c.scene = SceneKind::Arena;
                else if (s->second == "fiber")
                    c.scene = SceneKind::Fiber;
                else if (s->second == "video")
                    c.scene = SceneKind::Video;
                else if (s->second == "chessboard")
                    c.scene = SceneKind::Chessboard;
                else if (s->second == "none")
                    c.scene = SceneKind::None;
                else
                    return fail("unknown scene \"" + s->second + "\"");
                kv.erase(s);
            }
            v = 1;
            if (!number("seed", 0, INT64_MAX, &v, false))
                return fail("bad seed");
            c.seed = static_cast<std::uint64_t>(v);
            v = c.fibers;
            if (!number("fibers", 1, 7, &v, false))
                return fail("fibers must be 1 to 7");
            c.fibers = static_cast<unsigned int>(v);
            v = c.leds;
            if (!number("leds", 0, 4, &v, false))
                return fail("leds must be 0 to 4");
            c.leds = static_cast<unsigned int>(v);
            v = c.markers;
            if (!number("markers", 0, 4, &v, false))
                return fail("markers must be 0 to 4");
            c.markers = static_cast<unsigned int>(v);
            // board_cameras must be read before board_view, whose upper limit depends on it: with
            // 3 cameras the views are 0 to 2. The order of the keys in the text does not matter,
            // since both are already in kv.
            v = c.boardCameras;
            if (!number("board_cameras", 2, 4, &v, false))
                return fail("board_cameras must be 2 to 4");
            c.boardCameras = static_cast<int>(v);
            v = c.boardView;
            if (!number("board_view", 0, c.boardCameras - 1, &v, false))
                return fail("board_view must be 0 to board_cameras - 1");
            c.boardView = static_cast<int>(v);
            v = c.boardHold;
            if (!number("board_hold", 1, 1000000, &v, false))
                return fail("board_hold must be 1 to 1000000");
            c.boardHold = static_cast<unsigned int>(v);
            v = 0;
            if (!number("board_away", 0, 1, &v, false))
                return fail("board_away must be 0 or 1");
            c.boardAway = v != 0;
            v = 0;
            if (!number("usb_bus", 0, 255, &v, false))
                return fail("usb_bus must be 0 to 255");
            c.usbBus = static_cast<int>(v);
            // -1 lies outside the accepted 0 to 7 and so marks a channel that was not given; 0
            // does the same for trigger_output, which accepts 1 and 2.
            v = -1;
            if (!number("trigger_channel", 0, 7, &v, false))
                return fail("trigger_channel must be 0 to 7");
            c.triggerChannel = static_cast<int>(v);
            v = 0;
            if (!number("trigger_output", 1, 2, &v, false))
                return fail("trigger_output must be 1 or 2");
            c.triggerOutput = static_cast<int>(v);
            if (auto e = kv.find("excitation"); e != kv.end()) {
                // list is a view into the string held by kv, so the entry may be erased only after
                // the loop.
                std::string_view list = e->second;
                while (true) {
                    // For 465,410 the first pass takes 465 and leaves 410; the second finds no
                    // comma, takes the rest and stops. A trailing or doubled comma leaves an empty
                    // item, which ParseNumber rejects.
                    const std::size_t comma = list.find(',');
                    const std::string_view item = list.substr(0, comma);
                    std::int64_t nm = 0;
                    if (!ParseNumber(item, &nm) || nm < 1 || nm > 10000)
                        return fail("bad excitation wavelength \"" + std::string(item) + "\"");
                    c.excitation.push_back(static_cast<int>(nm));
                    if (comma == std::string_view::npos)
                        break;
                    list.remove_prefix(comma + 1);
                }
                kv.erase(e);
            }
            if (auto f = kv.find("file"); f != kv.end()) {
                c.videoFile = f->second;
                // Forward slashes let std::filesystem find the folders on platforms where a
                // backslash is an ordinary character of a name.
                std::replace(c.videoFile.begin(), c.videoFile.end(), '\\', '/');
                kv.erase(f);
            }
            if (c.scene == SceneKind::Video && c.videoFile.empty())
                return fail("a video camera needs file=");
            if (c.scene != SceneKind::Video && !c.videoFile.empty())
                return fail("file= belongs to scene=video");
            // Rig looks cameras up by serial, so a serial must name one camera only. Comparing
            // with every earlier camera is cheap, as the list stops at 16.
            for (const RigCameraEntry& other : d.cameras)
                if (other.serial == c.serial)
                    return fail("serial " + std::to_string(c.serial) + " given twice");
            if (d.cameras.size() >= 16)
                return fail("at most 16 cameras");
            // The order of the lines in the text becomes the bus order of the cameras.
            d.cameras.push_back(c);
        } else if (kw == "trigger_box") {
            if (d.triggerBox)
                return fail("at most one trigger_box");
            RigTriggerBoxEntry box;
            if (auto sn = kv.find("serial"); sn != kv.end()) {
                if (sn->second.empty() || sn->second.size() > 32)
                    return fail("trigger_box serial must be 1 to 32 characters");
                box.serial = sn->second;
                kv.erase(sn);
            }
            v = box.type;
            if (!number("type", 6, 8, &v, false))
                return fail("trigger_box type must be 6, 7 or 8");
            box.type = static_cast<int>(v);
            d.triggerBox = box;
        } else if (kw == "usb_controller") {
            if (!number("bus", 1, 255, &v, true))
                return fail("usb_controller needs bus=1..255");
            d.usbControllerBuses.push_back(static_cast<int>(v));
        } else if (kw == "usb_device") {
            RigUsbDeviceEntry u;
            if (!number("vid", 0, 0xFFFF, &v, true))
                return fail("usb_device needs vid=0..0xFFFF");
            u.vendorId = static_cast<std::uint16_t>(v);
            if (!number("pid", 0, 0xFFFF, &v, true))
                return fail("usb_device needs pid=0..0xFFFF");
            u.productId = static_cast<std::uint16_t>(v);
            if (!number("bus", 1, 255, &v, true))
                return fail("usb_device needs bus=1..255");
            u.bus = static_cast<int>(v);
            v = 0;
            if (!number("address", 0, 127, &v, false))
                return fail("address must be 1 to 127");
            u.address = static_cast<int>(v);
            d.usbDevices.push_back(u);
        } else {
            return fail("unknown item \"" + kw + "\"");
        }
        // Each branch has erased the keys it knows, so a leftover is a misspelling or a key of
        // another item. With several left, the map's order makes the alphabetically first one the
        // one reported.
        if (!kv.empty())
            return fail("unknown key \"" + kv.begin()->first + "\"");
    }
    return d;
}

namespace {

// The environment variable takes precedence over the registry, and an empty one counts as unset.
// Nothing is returned when the key or value is missing, has another type or is empty.
std::optional<std::string> SettingValue()
{
    if (const char* env = std::getenv("NORV_RIG"); env && *env)
        return std::string(env);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Norvek Inc\\Rig", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    char buf[4096];
    // One byte is held back because a registry string need not be stored with its terminator; the
    // NUL is added below. A value longer than 4095 bytes makes the query fail and so counts as no
    // setting.
    DWORD size = sizeof buf - 1;
    DWORD type = 0;
    LSTATUS st = RegQueryValueExA(key, "File", nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
    RegCloseKey(key);
    if (st != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    buf[std::min<DWORD>(size, sizeof buf - 1)] = '\0';
    // Building from the C string stops at the first NUL, so a terminator stored in the registry
    // does not become part of the name.
    std::string value(buf);
    if (value.empty())
        return std::nullopt;
    return value;
}

}  // namespace

// An empty result has two meanings: no rig was asked for, which leaves *error untouched, or the
// rig could not be read, which fills it. A caller that must tell them apart passes an empty string
// and looks at it afterwards.
std::optional<RigDescription> RigFromSettings(std::string* error)
{
    std::optional<std::string> value = SettingValue();
    // "none": the real machine only, whatever the registry names.
    if (!value || *value == "none")
        return std::nullopt;
    // The built-in names are compared exactly and before any file is tried, so a file called
    // default is reached only through a path such as ./default.
    if (*value == "default")
        return ParseRigDescription(kDefaultRigText, error);
    if (*value == "three-wavelength")
        return ParseRigDescription(kThreeWavelengthRigText, error);
    if (*value == "two-wavelength")
        return ParseRigDescription(kTwoWavelengthRigText, error);
    if (*value == "trigger-box")
        return ParseRigDescription(kTriggerBoxRigText, error);
    if (*value == "behaviour")
        return ParseRigDescription(kBehaviourRigText, error);
    if (*value == "chessboard")
        return ParseRigDescription(kChessboardRigText, error);
    std::ifstream in(*value, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open the rig file \"" + *value + "\"";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The parser's reason is collected locally, so the file's name can be put before it and a null
    // error needs no special care.
    std::string why;
    auto d = ParseRigDescription(text.str(), &why);
    if (!d && error)
        *error = "rig file \"" + *value + "\": " + why;
    if (d) {
        // Video files named without a folder, or relative to one, lie beside the rig file.
        const std::filesystem::path folder = std::filesystem::path(*value).parent_path();
        // With the rig file D:/rigs/a.txt, file=clip.avi becomes D:/rigs/clip.avi. If the setting
        // names the rig file without a folder, the prefix is empty and the video path stays
        // relative to the working directory.
        for (RigCameraEntry& c : d->cameras)
            if (!c.videoFile.empty() && std::filesystem::path(c.videoFile).is_relative())
                c.videoFile = (folder / c.videoFile).string();
    }
    return d;
}

}  // namespace rig
