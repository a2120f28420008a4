/*
 * Turns a set of binary settings records into a commented text: a block opens with a QVX_ line
 * carrying the record id, followed by tab-separated values and their // comments. BuildText runs
 * the Write methods in a fixed order, and they append to text_ through Out and the small typed
 * line helpers. Several settings exist in more than one record layout, so a method picks one id
 * out of a preference list and writes the lines that layout has. Some blocks also store view
 * number, LED, marker, zone, sequence and event counts in members, and later blocks use them as
 * conditions or loop limits, so the call order matters. WriteFile and WriteTo both build the text
 * first and then hand over the finished bytes.
 */
#include "vantor3/core/coreutils.h"
#include "vantor3/settings/settingstextwriter.h"

#include "vantor3/formats/settingsindex.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <algorithm>

using namespace settings;

namespace {


// Returns null for a mode outside 0 to 2, which the caller takes as a sign to leave the line out.
// A mode of 1 gives the time period text.
const char* StartModeText(int mode)
{
    switch (mode) {
    case 0: return "//Start recording when Rec button pressed";
    case 1: return "//Start recording after time period";
    case 2: return "//Start recording at the input";
    default: return nullptr;
    }
}

// Has the same contract as StartModeText: null stands for an unknown mode, so a caller must test
// the result before making a std::string from it.
const char* StopModeText(int mode)
{
    switch (mode) {
    case 0: return "//Stop recording when Stop Rec button pressed";
    case 1: return "//Stop recording after time period";
    case 2: return "//Stop recording at the input";
    default: return nullptr;
    }
}

// Builds the comment for a numbered item; callers pass a one-based number. Num("//LED ", 3, "
// active") gives "//LED 3 active".
std::string Num(const char* prefix, int k, const char* suffix) { return FormatText("%s%d%s", prefix, k, suffix); }

} // namespace

// Reads a record that must be unique. Zero records and two or more records both give nullopt, as
// does a payload that As cannot decode, so callers skip the block or try another layout. Being a
// template defined in this source file, it can be instantiated implicitly only from code here.
template <class T> std::optional<T> SettingsTextWriter::One(int32_t id) const
{
    // This test also guards the dereference below: with a count of exactly one, index 0 refers to
    // an existing record.
    if (set_.GetRecordCount(id) != 1)
        return std::nullopt;
    return set_.GetRecord(id, 0)->As<T>();
}

// Tolerant counterpart of One: duplicates are accepted and the record at index 0 wins. A null
// pointer from GetRecord and a failed decode both end up as nullopt.
template <class T> std::optional<T> SettingsTextWriter::First(int32_t id) const
{
    const SettingsRecord* r = set_.GetRecord(id, 0);
    return r ? r->As<T>() : std::nullopt;
}

// Central printf-style output; the line helpers and the direct calls all append to text_ through
// here. The arguments must match the format exactly, since variadic arguments are not converted to
// the type a specifier expects.
void SettingsTextWriter::Out(const char* format, ...)
{
    // Covers ordinary lines without a heap-sized second pass. vsnprintf reports the full length
    // even when it truncates, so 639 characters still fit beside the terminator, while 640 take
    // the longer path below.
    char buffer[640];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string line;
    // A negative result means the formatting failed; neither branch then runs, line stays empty
    // and nothing is appended.
    if (n >= 0 && static_cast<size_t>(n) < sizeof buffer) {
        line.assign(buffer, static_cast<size_t>(n));
    } else if (n >= 0) {
        // The extra byte makes room for the terminating null that vsnprintf writes. For n = 700
        // the string is 701 bytes during formatting and is cut back to 700 afterwards, so no null
        // character reaches the text.
        line.assign(static_cast<size_t>(n) + 1, '\0');
        // The first vsnprintf call has used up the argument list, so it has to be started again
        // before the second pass.
        va_start(args, format);
        std::vsnprintf(line.data(), line.size(), format, args);
        va_end(args);
        line.resize(static_cast<size_t>(n));
    }
    // Text mode: every line feed is stored as CR LF.
    for (char c : line) {
        // The conversion works on the formatted result, so a line feed inside a value, such as a
        // name, is expanded in the same way as the one ending the line.
        if (c == '\n')
            text_.push_back('\r');
        text_.push_back(c);
    }
}

// Opens a block. The title goes through %s, so a percent sign in it is printed as it stands and
// not taken as a format specifier.
void SettingsTextWriter::Block(int32_t id, const char* title) { Out("QVX_%d\t%s\n", id, title); }
void SettingsTextWriter::Int(int32_t v, const std::string& c) { Out("%d\t%s\n", v, c.c_str()); }
// Uses %f, which gives six decimals: 0.5 becomes 0.500000. Real2 and Real3 fix the precision at
// two and three decimals, giving 0.50 and 0.500. The decimal separator of all three follows the C
// locale in force.
void SettingsTextWriter::Real(double v, const std::string& c) { Out("%f\t%s\n", v, c.c_str()); }
void SettingsTextWriter::Real2(double v, const std::string& c) { Out("%.2f\t%s\n", v, c.c_str()); }
void SettingsTextWriter::Real3(double v, const std::string& c) { Out("%.3f\t%s\n", v, c.c_str()); }
void SettingsTextWriter::Text(const std::string& v, const std::string& c) { Out("%s\t%s\n", v.c_str(), c.c_str()); }
// Writes the three components as separate tab-delimited columns, so a colour takes three value
// columns before its comment, where Int or Real takes one.
void SettingsTextWriter::Colour(Rgb v, const std::string& c) { Out("%d\t%d\t%d\t%s\n", v.r, v.g, v.b, c.c_str()); }
void SettingsTextWriter::Pair(int32_t a, int32_t b, const std::string& c) { Out("%d\t%d\t%s\n", a, b, c.c_str()); }
void SettingsTextWriter::Four(const std::array<int32_t, 4>& v, const std::string& c)
{
    Out("%d\t%d\t%d\t%d\t%s\n", v[0], v[1], v[2], v[3], c.c_str());
}

// Produces the whole text in one pass. The order of calls is part of the output format and also
// carries data: a method that stores a count or the view number has to run before the methods that
// read it.
std::string SettingsTextWriter::BuildText()
{
    // Starting from an empty buffer keeps a second call, for instance WriteFile followed by
    // WriteTo, from appending a second copy of the text.
    text_.clear();
    WriteCommonSettings();
    WriteVideoCompression();
    WriteExperimentSettings();
    WriteRecFolder();
    WriteStartStopConditions();
    WritePhotoLedInfo();
    // Sets viewNumber_, sequenceCount_ and eventCount_. It must come before the view tests below
    // and before the zone sequences and tracking events, whose loops are limited by those counts.
    WriteViewInfo();
    WriteStingrayCamera();
    WritePikeCamera();
    WriteFireFlyCamera();
    WriteMonochromeCamera();
    WriteFileSettings();
    WriteDvrSettings();
    WriteSyncOutputs();
    WritePhotoSchedule();
    WriteCalibSettings();
    WriteOneBarCalib();
    WriteTwoBarCalib();
    WriteJitterDetection();
    WriteBodyTracker();
    // The three MMF blocks, for body, LED and marker, are written for view number 0 alone; for
    // another view they are left out even when the set holds their records.
    if (viewNumber_ == 0)
        WriteBodyMmf();
    WriteLedGeneral();
    // Sets ledCount_, which WriteLedMmf and WriteLedAveragedCG print and use as a loop limit.
    // Moving either of them ahead of this call would make them work with an outdated count.
    WriteLedSingle();
    if (viewNumber_ == 0)
        WriteLedMmf();
    WriteLedConnections();
    // Sets markerCount_, which the single marker, sensitivity, advanced, MMF and averaged blocks
    // print and which four of them also use to limit their loops.
    WriteMarkerGeneral();
    WriteMarkerSingle();
    WriteMarkerSensitivity();
    WriteMarkerAdvanced();
    WriteMarkerSizes();
    if (viewNumber_ == 0)
        WriteMarkerMmf();
    WriteMarkerConnections();
    WriteTrackingVisualiz();
    WriteLedAveragedCG();
    WriteMarkerAveragedCG();
    // Stores the number of zones in zoneCount_, so WriteZones has to follow it.
    WriteArena();
    WriteZones();
    WriteZoneSequences();
    WritePhotoVisualiz();
    WriteTrackingEvents();
    WriteEventCombinations();
    WriteInputEvents();
    WriteSpeedWindow();
    WriteFrameSize();
    Write3DSettings();
    Write3DReconstruct();
    Write3DConnections();
    WriteExtDataSender();
    WriteEventSettings();
    return text_;
}

// Builds the text in memory before the target path is touched, then passes on the result of
// WriteFileReplacing and the caller's error pointer unchanged.
bool SettingsTextWriter::WriteFile(const std::filesystem::path& path, std::string* error)
{
    std::string text = BuildText();
    // The span only views the bytes of text, so the string has to stay alive until the call
    // returns. Its length is explicit, without a terminating null.
    return WriteFileReplacing(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
}

// Writes to a stream the caller opened and leaves it open. The text already contains CR LF, so on
// Windows the stream should be in binary mode; text mode would add another CR before each line
// feed. A null stream gives false.
bool SettingsTextWriter::WriteTo(std::FILE* file, std::string* error)
{
    std::string text = BuildText();
    // With an item size of 1 the result of fwrite is a byte count, so a partial write shows up as
    // a smaller number than text.size().
    bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered data may fail to reach the device only at the flush, so success is decided here.
    // fflush stands before ok in the condition, so it also runs after a short write, and ok keeps
    // the earlier failure.
    ok = file && std::fflush(file) == 0 && ok;
    // The error pointer is optional; without it the caller learns of the failure from the return
    // value alone.
    if (!ok && error)
        *error = std::string("cannot write the settings text: ") + std::strerror(errno);
    return ok;
}

// ---- common blocks ----

void SettingsTextWriter::WriteCommonSettings()
{
    // The application heading belongs to this block, so a set without exactly one readable record
    // 1000 yields a text with no heading line either.
    auto r = One<Rec1000>(1000);
    if (!r)
        return;
    Out("//Kortana Application Settings\n");
    Block(1000, "//Common settings");
    // The version line is a constant of this writer and is not taken from the record.
    Int(30, "//Version number");
    Int(r->numberOfSources, "//Number of sources");
    Int(r->cameraFramerate, "//Camera framerate");
    Int(r->filePlaySpeed, "// File play speed");
    Int(r->trackingMode, "//Tracking mode");
    Int(r->independent3D, "//Independent 3D");
}

void SettingsTextWriter::WriteVideoCompression()
{
    // Prefers 1001 and falls back to 1093, whose block carries the MPEG quality alone. Because One
    // demands a single record, two 1001 records also lead to the fallback. The other One chains in
    // this class behave alike.
    if (auto r = One<Rec1001>(1001)) {
        Block(1001, "//Video compression common settings");
        Int(r->compression, "//Compression");
        Int(r->mjpegQuality, "//MJPEG quality");
        Int(r->mpegQuality, "//MPEG quality");
    } else if (auto n = One<Rec1093>(1093)) {
        Block(1093, "//Video compression common settings");
        Int(n->mpegQuality, "//MPEG quality");
    }
}

void SettingsTextWriter::WriteExperimentSettings()
{
    auto r = One<Rec1003>(1003);
    if (!r)
        return;
    Block(1003, "//Experiment common settings");
    Int(r->sendingCoordsToNRV, "//Sending coords to NRV");
    Int(r->singleOrMultipleAnimals, "//Single or multiple animals");
}

void SettingsTextWriter::WriteRecFolder()
{
    auto r = One<Rec1080>(1080);
    if (!r)
        return;
    Block(1080, "//Rec Folder");
    // The length line is the count stored in the record, not a length measured from the text that
    // Path returns on the next line.
    Int(r->count, "//Path String Length");
    Text(r->Path(), "//Data Path");
}

void SettingsTextWriter::WriteStartStopConditions()
{
    // Writes a mode line when the mode has a known description. The null test must come before
    // Int, because building a std::string from a null pointer is undefined. A stored mode of 7
    // therefore leaves its line out, while the hours, minutes and seconds still follow.
    auto line = [this](int mode, const char* text) {
        if (text)
            Int(mode, text);
    };
    if (auto r = One<Rec1082>(1082)) {
        Block(1082, "//Start and Stop Conditions");
        line(r->startMode, StartModeText(r->startMode));
        Int(r->startHours, "//Hours");
        Int(r->startMinutes, "//Minutes");
        Int(r->startSeconds, "//Seconds");
        line(r->stopMode, StopModeText(r->stopMode));
        Int(r->stopHours, "//Hours");
        Int(r->stopMinutes, "//Minutes");
        Int(r->stopSeconds, "//Seconds");
    } else if (auto n = One<Rec1085>(1085)) {
        Block(1085, "//Start and Stop Conditions");
        line(n->startMode, StartModeText(n->startMode));
        Int(n->startHours, "//Hours");
        Int(n->startMinutes, "//Minutes");
        Int(n->startSeconds, "//Seconds");
        // The input lines of the newer record, as the live-settings export writes them.
        Int(n->startInput, "//Start Input");
        line(n->stopMode, StopModeText(n->stopMode));
        Int(n->stopHours, "//Hours");
        Int(n->stopMinutes, "//Minutes");
        Int(n->stopSeconds, "//Seconds");
        Int(n->stopInput, "//Stop Input");
    }
}

void SettingsTextWriter::WritePhotoLedInfo()
{
    // Unlike most blocks this one repeats, once per record, so several LEDs can be described. An
    // undecodable record is skipped and the remaining ones are still written.
    for (int i = 0; i < set_.GetRecordCount(1106); ++i) {
        auto r = set_.GetRecord(1106, i)->As<Rec1106>();
        if (!r)
            continue;
        // The LED number is used as stored, without adding 1, in both the value line and the
        // comments of this block.
        int k = r->ledNumber;
        Block(1106, "//Photo LED info");
        Int(k, "//LED number");
        Text(r->ledName, FormatText("//LED %d name", k));
        // Prints one decimal, a precision the Real helpers do not offer, hence the direct Out
        // call. The temporary string behind c_str lives until the end of the full expression, so
        // the pointer is valid throughout the call.
        Out("%.1f\t%s\n", r->ledCurrent, FormatText("//LED %d current", k).c_str());
        Out("%.1f\t%s\n", r->ledMaximumCurrent, FormatText("//LED %d Max current", k).c_str());
        Int(r->ledEnabled ? 1 : 0, FormatText("//LED %d enabled", k));
    }
}

void SettingsTextWriter::WriteViewInfo()
{
    // Both layouts fill the same three members; 1101 additionally has a camera framerate line
    // after the source type.
    if (auto r = One<Rec1004>(1004)) {
        Block(1004, "//View info");
        Int(r->viewNum, "//View num");
        Int(r->srcType, "//Src type");
        Int(r->numArenas, "//Num arenas");
        Real2(r->arenaTranspar, "//Arena transpar");
        Int(r->numZoneSequences, "//Num zone sequences");
        Int(r->numTrackingEvents, "//Num tracking events");
        // These three values steer later blocks: the view number decides whether MMF blocks
        // appear, and the two counts cap the zone sequence and tracking event loops. A new view
        // layout has to set them as well.
        viewNumber_ = r->viewNum;
        sequenceCount_ = r->numZoneSequences;
        eventCount_ = r->numTrackingEvents;
    } else if (auto n = One<Rec1101>(1101)) {
        Block(1101, "//View info");
        Int(n->viewNum, "//View num");
        Int(n->srcType, "//Src type");
        Int(n->cameraFramerate, "//Camera framerate");
        Int(n->numArenas, "//Num arenas");
        Real2(n->arenaTranspar, "//Arena transpar");
        Int(n->numZoneSequences, "//Num zone sequences");
        Int(n->numTrackingEvents, "//Num tracking events");
        viewNumber_ = n->viewNum;
        sequenceCount_ = n->numZoneSequences;
        eventCount_ = n->numTrackingEvents;
    }
}

// ---- cameras, file and video output ----

void SettingsTextWriter::WriteStingrayCamera()
{
    auto r = One<Rec1007>(1007);
    if (!r)
        return;
    Block(1007, "//Stingray camera");
    Int(r->trig, "//Trig");
    Int(r->frameWidth, "//Frame width");
    Int(r->frameHeight, "//Frame height");
    Int(r->autoGain, "//Auto gain");
    Int(r->gain, "//Gain");
    Int(r->autoWhiteBalance, "//Auto white balance");
    Int(r->whiteBalanceCR, "//White balance CR");
    Int(r->whiteBalanceCB, "//White balance CB");
    Int(r->autoBrightness, "//Auto brightness");
    Int(r->brightness, "//Brightness");
    Int(r->shutter, "//Shutter");
    Int(r->gamma, "//Gamma");
    Int(r->sharpness, "//Sharpness");
    Int(r->saturation, "//Saturation");
    Int(r->hue, "//Hue");
}

void SettingsTextWriter::WritePikeCamera()
{
    // A generic lambda, so the two unrelated record types share one list of lines as long as their
    // field names agree. The id is passed in because the two blocks differ in id and title.
    auto write = [this](int32_t id, const char* title, const auto& r) {
        Block(id, title);
        Int(r.trig, "//Trig");
        Int(r.frameWidth, "//Frame width");
        Int(r.frameHeight, "//Frame height");
        Int(r.autoGain, "//Auto gain");
        Int(r.gain, "//Gain");
        Int(r.autoWhiteBalance, "//Auto white balance");
        Int(r.whiteBalanceCR, "//White balance CR");
        Int(r.whiteBalanceCB, "//White balance CB");
        Int(r.brightness, "//Brightness");
        Int(r.shutter, "//Shutter");
        Int(r.gamma, "//Gamma");
        Int(r.saturation, "//Saturation");
        Int(r.hue, "//Hue");
    };
    // The choice rests on the presence of 1040, not on whether it decodes: if it is there but
    // unreadable, 1048 is not tried. First is used, so repeated camera records are tolerated and
    // the first one counts.
    if (set_.GetRecordCount(1040) > 0) {
        if (auto r = First<Rec1040>(1040))
            write(1040, "//Pike camera", *r);
    } else if (auto r = First<Rec1048>(1048)) {
        write(1048, "//Pike camera high res", *r);
    }
}

void SettingsTextWriter::WriteFireFlyCamera()
{
    auto r = One<Rec1079>(1079);
    if (!r)
        return;
    Block(1079, "//PGR FireFly color camera");
    Int(r->framerate, "//Framerate");
    Int(r->frameWidth, "//Frame width");
    Int(r->frameHeight, "//Frame height");
    Int(r->gain, "//Gain");
    Int(r->autoBrightness, "//Auto brightness");
    Int(r->brightness, "//Brightness");
    Int(r->whiteBalanceRedValue, "//White balance red value");
    Int(r->whiteBalanceBlueValue, "//White balance blue value");
    Real(r->shutter, "//Shutter");
}

void SettingsTextWriter::WriteMonochromeCamera()
{
    // Shared by the two monochrome camera layouts, which have the same lines. The shutter is
    // printed with three decimals here, whereas the colour camera block above uses six.
    auto write = [this](int32_t id, const char* title, const auto& r) {
        Block(id, title);
        Int(r.framerate, "//Framerate");
        Int(r.frameWidth, "//Frame width");
        Int(r.frameHeight, "//Frame height");
        Int(r.gain, "//Gain");
        Int(r.autoBrightness, "//Auto brightness");
        Int(r.brightness, "//Brightness");
        Real3(r.shutter, "//Shutter");
    };
    if (auto r = One<Rec1081>(1081))
        write(1081, "//PGR FireFly monochrome camera", *r);
    else if (auto g = One<Rec1108>(1108))
        write(1108, "//PGR Grasshopper GS3-23S6M monochrome camera", *g);
}

void SettingsTextWriter::WriteFileSettings()
{
    auto r = One<Rec1008>(1008);
    if (!r)
        return;
    Block(1008, "//File settings");
    // The file name line is a fixed placeholder; the record is not consulted for it.
    Text("NA", "//File name");
    const RecordingFileVersion& v = version_;
    if (v.major == 3 && v.minor == 0 && v.build == 0 && v.revision == 0) {
        Int(r->brightness, "//Brightness");
        Int(r->contrast, "//Contrast");
    } else if ((v.major == 3 && v.minor >= 0 && v.build >= 0 && v.revision > 0) || v.major > 3) {
        // Dividing by 10.0 rather than 10 keeps the fraction: a stored 125 is written as 12.50,
        // where integer division would give 12.
        Real2(r->brightness / 10.0, "//Brightness");
        Real2(r->contrast / 10.0, "//Contrast");
    }
}

void SettingsTextWriter::WriteDvrSettings()
{
    // Three layouts that grow step by step: 1009 has the timecode and filename lines, 1109 adds
    // the nth frame lines at the end, and 1110 further inserts the coordinate file lines after the
    // DVT output line. Changing a common line means changing it in all three branches.
    if (auto r = One<Rec1009>(1009)) {
        Block(1009, "//DVR settings");
        Int(r->outputAvi, "//Output Avi");
        Int(r->outputDvt, "//Output Dvt");
        Int(r->timecodeVisible, "//Timecode visible");
        Int(r->frameNumberVisible, "//Frame number visible");
        Int(r->timecodeLocation, "//Timecode location");
        Int(r->timecodeFormat, "//Timecode format");
        Colour(r->timecodeColor, "//Timecode color");
        Int(r->filenameVisible, "//Filename visible");
        Int(r->filenameLocation, "//Filename location");
        Colour(r->filenameColor, "//Filename color");
    } else if (auto m = One<Rec1109>(1109)) {
        Block(1109, "//DVR settings");
        Int(m->outputAvi, "//Output Avi");
        Int(m->outputDvt, "//Output Dvt");
        Int(m->timecodeVisible, "//Timecode visible");
        Int(m->frameNumberVisible, "//Frame number visible");
        Int(m->timecodeLocation, "//Timecode location");
        Int(m->timecodeFormat, "//Timecode format");
        Colour(m->timecodeColor, "//Timecode color");
        Int(m->filenameVisible, "//Filename visible");
        Int(m->filenameLocation, "//Filename location");
        Colour(m->filenameColor, "//Filename color");
        Int(m->nthFrameVisible, "//Nth frame visible");
        Int(m->nthFrameLocation, "//Nth frame location");
        Colour(m->nthFrameColor, "//Nth frame color");
    } else if (auto n = One<Rec1110>(1110)) {
        Block(1110, "//DVR settings");
        Int(n->outputAvi, "//Output Avi");
        Int(n->outputDvt, "//Output Dvt");
        Int(n->outputDvtOrPvtForMvz, "//Output DVT or PVT for MVZ");
        // Here the comment depends on the value as well as the number: 0 is labelled as PVT output
        // and 1 as DVT output. Another value writes no line, so the block is then one line
        // shorter.
        if (n->coordinatesFileKind == 0)
            Out("0\t%s\n", "//Output Pvt");
        else if (n->coordinatesFileKind == 1)
            Out("1\t%s\n", "//Output Dvt");
        Int(n->timecodeVisible, "//Timecode visible");
        Int(n->frameNumberVisible, "//Frame number visible");
        Int(n->timecodeLocation, "//Timecode location");
        Int(n->timecodeFormat, "//Timecode format");
        Colour(n->timecodeColor, "//Timecode color");
        Int(n->filenameVisible, "//Filename visible");
        Int(n->filenameLocation, "//Filename location");
        Colour(n->filenameColor, "//Filename color");
        Int(n->nthFrameVisible, "//Nth frame visible");
        Int(n->nthFrameLocation, "//Nth frame location");
        Colour(n->nthFrameColor, "//Nth frame color");
    }
}

void SettingsTextWriter::WriteSyncOutputs()
{
    auto r = One<Rec1041>(1041);
    if (!r)
        return;
    Block(1041, "//Sync digital outputs");
    Int(r->outputSyncPulse, "//Output sync pulse");
    Int(r->nFramesBetweenSyncOutputPulses, "//N frames between sync output pulses");
    Int(r->outputRecordLevel, "//Output record level");
}

void SettingsTextWriter::WritePhotoSchedule()
{
    auto r = One<Rec1111>(1111);
    if (!r)
        return;
    // The record numbers views from zero while the comments count from one: viewNum 0 is written
    // as 0 on its own line but appears as "View 1" in the comments after it.
    int n = r->viewNum + 1;
    Block(1111, "//Photo schedule settings");
    Int(r->viewNum, "//View num");
    // The flag changes the comment too, so a reader of the text sees either scheduled or manual
    // LED control spelled out next to the 1 or 0.
    if (r->ledSwitching)
        Out("1\t%s%d\n", "//Scheduled LED for View ", n);
    else
        Out("0\t%s%d\n", "//Manual LED for View ", n);
    Out("%f\t%s%d\n", r->ledTimeOn, "//Photo LED time ON for View ", n);
    Out("%f\t%s%d\n", r->ledTimeOff, "//Photo LED time OFF for View ", n);
}

// ---- scale calibration ----

void SettingsTextWriter::WriteCalibSettings()
{
    auto r = One<Rec1010>(1010);
    if (!r)
        return;
    Block(1010, "//Calib settings");
    Int(r->useCalib, "//Use calib");
    Int(r->calibUnits, "//Calib units");
    Int(r->calibType, "//Calib type");
    Colour(r->calibBarsColor, "//Calib bars color");
}

void SettingsTextWriter::WriteOneBarCalib()
{
    auto r = One<Rec1011>(1011);
    if (!r)
        return;
    Block(1011, "//One-bar calib");
    // The four integers of the bar ends share one line, in the order in which the array holds
    // them, with the comment in the fifth column.
    Four(r->barEnds, "//Bar ends");
    Real2(r->numUnits, "//Num units");
}

void SettingsTextWriter::WriteTwoBarCalib()
{
    auto r = One<Rec1012>(1012);
    if (!r)
        return;
    Block(1012, "//Two-bar calib (horiz and vert)");
    Four(r->horizBarEnds, "//Horiz bar ends");
    Real2(r->numHorizUnits, "//Num horiz units");
    Four(r->vertBarEnds, "//Vert bar ends");
    Real2(r->numVertUnits, "//Num vert units");
}

void SettingsTextWriter::WriteJitterDetection()
{
    auto r = One<Rec1087>(1087);
    if (!r)
        return;
    Block(1087, "//Jitter Detection");
    Int(r->useJitterDetection, "//Use jitter detection");
}

// ---- whole-body tracker ----

void SettingsTextWriter::WriteBodyTracker()
{
    // The four colour lines close the block in the same way for the three body layouts, so they
    // are kept in one place and work with whichever record type is passed.
    auto colours = [this](const auto& r) {
        Colour(r.bodyTrackColor, "//Body track color");
        Colour(r.bodyCentGravColor, "//Body cent. grav. color");
        Colour(r.bodyContourColor, "//Body contour color");
        Colour(r.bodyFillContourColor, "//Body fill contour color");
    };
    // Layouts are tried in the order 1014, 1045, 1072, and the first id present wins. 1045 adds
    // the contour treatment line and 1072 also the maximum area. A present but undecodable record
    // ends the method without trying the next id.
    if (set_.GetRecordCount(1014) > 0) {
        auto r = First<Rec1014>(1014);
        if (!r)
            return;
        Block(1014, "//Whole body tracker");
        Int(r->objectBackgroundType, "//Object background type");
        Int(r->bodyThreshold, "//Body threshold");
        Int(r->detailFilter, "//Detail filter");
        Int(r->closeContourLevel, "//Close contour level");
        Int(r->bodyMinArea, "//Body min area");
        Int(r->motionMeasure, "//Motion measure");
        Int(r->useBackground, "//Use background");
        colours(*r);
    } else if (set_.GetRecordCount(1045) > 0) {
        auto r = First<Rec1045>(1045);
        if (!r)
            return;
        Block(1045, "//Whole body tracker");
        Int(r->objectBackgroundType, "//Object background type");
        Int(r->bodyThreshold, "//Body threshold");
        Int(r->contTreatment, "//Cont treatment");
        Int(r->detailFilter, "//Detail filter");
        Int(r->closeContourLevel, "//Close contour level");
        Int(r->bodyMinArea, "//Body min area");
        Int(r->motionMeasure, "//Motion measure");
        Int(r->useBackground, "//Use background");
        colours(*r);
    } else if (set_.GetRecordCount(1072) > 0) {
        auto r = First<Rec1072>(1072);
        if (!r)
            return;
        Block(1072, "//Whole body tracker");
        Int(r->objectBackgroundType, "//Object background type");
        Int(r->bodyThreshold, "//Body threshold");
        Int(r->contTreatment, "//Cont treatment");
        Int(r->detailFilter, "//Detail filter");
        Int(r->closeContourLevel, "//Close contour level");
        Int(r->bodyMinArea, "//Body min area");
        Int(r->bodyMaxArea, "//Body max area");
        Int(r->motionMeasure, "//Motion measure");
        Int(r->useBackground, "//Use background");
        colours(*r);
    }
}

void SettingsTextWriter::WriteBodyMmf()
{
    auto r = One<Rec1034>(1034);
    if (!r)
        return;
    Block(1034, "//MMF data for for whole body tracking");
    Int(r->sendBodyCentGravToMMF, "//Send body cent. grav. to MMF");
    Int(r->sendMotionMeasureToMMF, "//Send motion measure to MMF");
}

// ---- LED tracker ----

void SettingsTextWriter::WriteLedGeneral()
{
    // The two layouts differ in the maximum area line, which only 1073 has. The maximum number of
    // LEDs written here is not kept; the count used by later blocks comes from WriteLedSingle.
    if (auto r = One<Rec1015>(1015)) {
        Block(1015, "//LED tracker - general settings");
        Int(r->maxNumLED, "//Max num LED");
        Int(r->useAutoColorsLED, "//Use auto colors LED");
        Int(r->useDetailFilterLED, "//Use detail filter LED");
        Int(r->ledMinArea, "//LED min area");
        Int(r->ledThreshold, "//LED threshold");
    } else if (auto n = One<Rec1073>(1073)) {
        Block(1073, "//LED tracker - general settings");
        Int(n->maxNumLED, "//Max num LED");
        Int(n->useAutoColorsLED, "//Use auto colors LED");
        Int(n->useDetailFilterLED, "//Use detail filter LED");
        Int(n->ledMinArea, "//LED min area");
        Int(n->ledMaxArea, "//LED max area");
        Int(n->ledThreshold, "//LED threshold");
    }
}

void SettingsTextWriter::WriteLedSingle()
{
    auto r = One<Rec1016>(1016);
    if (!r)
        return;
    // The record's own count sets both the header line and the loops, so the LEDs written match
    // the arrays in this record.
    int n = r->count;
    Block(1016, "//LED tracker - single LED settings");
    Int(n, "//Max num LED");
    for (int k = 0; k < n; ++k)
        Int(r->active[k], Num("//LED ", k + 1, " active"));
    // Pairs the colour lists with their comment suffixes. The entries point into r, so the table
    // must not outlive it. The order of the entries is the order of the groups in the text.
    const std::pair<const std::vector<Rgb>*, const char*> kinds[] = {
        {&r->targetColor, " target color"},     {&r->trackColor, " track color"},
        {&r->centGravColor, " cent. grav. color"}, {&r->contourColor, " contour color"},
        {&r->contourFillColor, " contour fill color"},
    };
    // The lines are grouped by colour kind and then by LED: with two LEDs the target colours of
    // LED 1 and LED 2 come first, then both track colours, and so on.
    for (const auto& [colours, suffix] : kinds)
        for (int k = 0; k < n; ++k)
            Colour((*colours)[k], Num("//LED ", k + 1, suffix));
    // Kept for the LED MMF and averaged centre of gravity blocks. It is set after the record has
    // been read, so it is unaffected when the method returns early.
    ledCount_ = n;
}

void SettingsTextWriter::WriteLedMmf()
{
    auto r = One<Rec1032>(1032);
    if (!r)
        return;
    Block(1032, "//MMF data for for LED tracking");
    Int(ledCount_, "//Max num LED");
    // Both limits are needed: ledCount_ comes from another record, and r->count keeps the index
    // inside this record's values when it holds fewer of them.
    for (int k = 0; k < ledCount_ && k < r->count; ++k)
        Int(r->values[k], Num("//LED ", k + 1, " cent. grav. to MMF"));
}

namespace {

// The connection lists: the first id of the three that the set holds is written.
struct ConnectionNames {
    // Tried in this order by WriteConnectionsOf. The struct is filled by position with brace lists
    // at the three call sites, so fields must not be reordered without changing those lists.
    int32_t pairId, indexedId, namedId;
    // Used as a printf format with one int argument, so it must contain exactly one %d. The
    // remaining strings are plain suffixes added to the formatted title and start with a space.
    const char* title;     // "//LED Connection %d"
    const char* first;     // " LED 1"
    const char* second;    // " LED 2"
    const char* nameWord;  // " name" or " Name"
};

} // namespace

// Shared by the LED, marker and 3D connection lists, which differ in ids and wording alone. Being
// a free function with no writer object at hand, it sends its output through the four callbacks,
// which the callers bind to Block, Int, Text and Colour.
static void WriteConnectionsOf(const SettingsRecordSet& set, const ConnectionNames& names,
                               const std::function<void(int32_t, const std::string&)>& block,
                               const std::function<void(int32_t, const std::string&)>& intLine,
                               const std::function<void(const std::string&, const std::string&)>& textLine,
                               const std::function<void(Rgb, const std::string&)>& colourLine)
{
    int32_t id = 0;
    // Stops at the first id that has records, so the lists are not mixed: a set with both 1050 and
    // 1063 has just its 1050 connections written.
    for (int32_t candidate : {names.pairId, names.indexedId, names.namedId})
        if (set.GetRecordCount(candidate) > 0) {
            id = candidate;
            break;
        }
    // Zero serves as the mark for nothing found, which ends the method without output.
    if (id == 0)
        return;
    for (int i = 0; i < set.GetRecordCount(id); ++i) {
        const SettingsRecord* rec = set.GetRecord(id, i);
        // The number in the title is the position in the list plus one, not the index stored in
        // the record; that index gets a line of its own in the two later layouts.
        std::string title = FormatText(names.title, i + 1);
        int32_t first = 0, second = 0;
        Rgb colour;
        // The branches differ in what precedes the two end points: nothing here, an index in the
        // second layout, and an index plus a name in the third. The reads must follow the stored
        // order, since the reader moves forward with them.
        if (id == names.pairId) {
            // The three layouts of a kind share their offsets: read them from the bytes.
            settings::ByteReader br(rec->Payload());
            first = br.I32();
            second = br.I32();
            colour = br.Colour();
            block(id, title);
        } else if (id == names.indexedId) {
            settings::ByteReader br(rec->Payload());
            int32_t index = br.I32();
            first = br.I32();
            second = br.I32();
            colour = br.Colour();
            block(id, title);
            intLine(index, title + " Index");
        } else {
            settings::ByteReader br(rec->Payload());
            int32_t index = br.I32();
            // The name field takes 52 bytes of the payload here, whereas the zone name in
            // WriteZones takes 50. A wrong width would shift the two end points and the colour
            // read after it.
            std::string name = br.Text(52);
            first = br.I32();
            second = br.I32();
            colour = br.Colour();
            block(id, title);
            intLine(index, title + " Index");
            textLine(name, title + names.nameWord);
        }
        // The end points are stored from zero and shown from one: a connection stored as 0 and 2
        // is written as 1 and 3. The index line above is written without this shift.
        intLine(first + 1, title + names.first);
        intLine(second + 1, title + names.second);
        colourLine(colour, title + " color");
    }
}

void SettingsTextWriter::WriteLedConnections()
{
    // The braces fill ConnectionNames by position. The lambdas capture this and run before the
    // call returns, and the title passed with c_str outlives the Block call that uses it.
    WriteConnectionsOf(
        set_, {1050, 1053, 1063, "//LED Connection %d", " LED 1", " LED 2", " name"},
        [this](int32_t id, const std::string& t) { Block(id, t.c_str()); },
        [this](int32_t v, const std::string& c) { Int(v, c); },
        [this](const std::string& v, const std::string& c) { Text(v, c); },
        [this](Rgb v, const std::string& c) { Colour(v, c); });
}

// ---- marker tracker ----

void SettingsTextWriter::WriteMarkerGeneral()
{
    // Four layouts in order of preference; they differ in how the detail filter is expressed and
    // in whether the area limits are present. 1088 has no area lines; the per-marker size limits
    // are written by WriteMarkerSizes.
    if (auto r = One<Rec1017>(1017)) {
        Block(1017, "//Marker tracker - general settings");
        Int(r->maxNumMarkers, "//Max num markers");
        Int(r->useAutoColorsMarkers, "//Use auto colors Markers");
        Int(r->useDetailFilterMarkers, "//Use detail filter Markers");
        Int(r->markersMinArea, "//Markers min area");
        // Each branch has to store the count, because the marker blocks that follow take it from
        // here instead of from their own records.
        markerCount_ = r->maxNumMarkers;
    } else if (auto m = One<Rec1066>(1066)) {
        Block(1066, "//Marker tracker - general settings");
        Int(m->maxNumMarkers, "//Max num markers");
        Int(m->useAutoColorsMarkers, "//Use auto colors Markers");
        Int(m->detailFilterLevelMarkers, "//Detail filter level Markers");
        Int(m->markersMinArea, "//Markers min area");
        markerCount_ = m->maxNumMarkers;
    } else if (auto o = One<Rec1074>(1074)) {
        Block(1074, "//Marker tracker - general settings");
        Int(o->maxNumMarkers, "//Max num markers");
        Int(o->useAutoColorsMarkers, "//Use auto colors Markers");
        Int(o->detailFilterLevelMarkers, "//Detail filter level Markers");
        Int(o->markersMinArea, "//Markers min area");
        Int(o->markersMaxArea, "//Markers max area");
        markerCount_ = o->maxNumMarkers;
    } else if (auto n = One<Rec1088>(1088)) {
        Block(1088, "//Marker tracker - general settings");
        Int(n->maxNumMarkers, "//Max num markers");
        Int(n->useAutoColorsMarkers, "//Use auto colors Markers");
        Int(n->detailFilterLevelMarkers, "//Detail filter level Markers");
        markerCount_ = n->maxNumMarkers;
    }
}

void SettingsTextWriter::WriteMarkerSingle()
{
    auto r = One<Rec1018>(1018);
    if (!r)
        return;
    // The count from the general block can exceed what this record holds, so the smaller one
    // bounds the loops: 12 markers announced and 8 stored gives 8 lines per property, while the
    // header line still shows 12.
    int n = std::min(markerCount_, r->count);
    Block(1018, "//Marker tracker - single marker settings");
    Int(markerCount_, "//Max num markers");
    for (int k = 0; k < n; ++k)
        Int(r->active[k], Num("//Marker ", k + 1, " active"));
    for (int k = 0; k < n; ++k)
        Colour(r->targetColor[k], Num("//Marker ", k + 1, " target color"));
    for (int k = 0; k < n; ++k)
        Int(r->threshold[k], Num("//Marker ", k + 1, " threshold"));
    // As in WriteLedSingle, the pointers refer into r. Threshold lines have already been written
    // between the target colours and these four groups, so the target colour cannot simply be
    // moved into this table.
    const std::pair<const std::vector<Rgb>*, const char*> kinds[] = {
        {&r->trackColor, " track color"},
        {&r->centGravColor, " cent. grav. color"},
        {&r->contourColor, " contour color"},
        {&r->contourFillColor, " contour fill color"},
    };
    for (const auto& [colours, suffix] : kinds)
        for (int k = 0; k < n; ++k)
            Colour((*colours)[k], Num("//Marker ", k + 1, suffix));
}

void SettingsTextWriter::WriteMarkerSensitivity()
{
    auto r = One<Rec1043>(1043);
    if (!r)
        return;
    Block(1043, "//Marker tracker - single marker sensitivity settings");
    Int(markerCount_, "//Max num markers");
    // The second condition keeps the index inside this record's values, whose number is
    // independent of markerCount_.
    for (int k = 0; k < markerCount_ && k < r->count; ++k)
        Int(r->values[k], Num("//Marker ", k + 1, " sensitivity threshold"));
}

void SettingsTextWriter::WriteMarkerAdvanced()
{
    auto r = One<Rec1065>(1065);
    if (!r)
        return;
    Block(1065, "//Marker tracker - single marker advanced tracking settings");
    Int(markerCount_, "//Max num markers");
    // Limited to 12 markers and to the record's own count, not to markerCount_. The six thresholds
    // of one marker stay together, unlike the single marker block, which groups by property.
    for (int k = 0; k < 12 && k < r->count; ++k) {
        Int(r->hThreshold[k], Num("//Marker ", k + 1, " H threshold"));
        Int(r->dhThreshold[k], Num("//Marker ", k + 1, " DH threshold"));
        Int(r->sThreshold[k], Num("//Marker ", k + 1, " S threshold"));
        Int(r->dsThreshold[k], Num("//Marker ", k + 1, " DS threshold"));
        Int(r->vThreshold[k], Num("//Marker ", k + 1, " V threshold"));
        Int(r->dvThreshold[k], Num("//Marker ", k + 1, " DV threshold"));
    }
}

void SettingsTextWriter::WriteMarkerSizes()
{
    auto r = One<Rec1089>(1089);
    if (!r)
        return;
    Block(1089, "//Marker tracker - single marker size settings");
    // This block prints and uses the count of its own record, so it does not depend on
    // WriteMarkerGeneral.
    Int(r->count, "//Max num markers");
    for (int k = 0; k < r->count; ++k) {
        Int(r->minSize[k], Num("//Marker ", k + 1, " min size"));
        Int(r->maxSize[k], Num("//Marker ", k + 1, " max size"));
    }
}

void SettingsTextWriter::WriteMarkerMmf()
{
    auto r = One<Rec1033>(1033);
    if (!r)
        return;
    Block(1033, "//MMF data for for marker tracking");
    Int(markerCount_, "//Max num markers");
    for (int k = 0; k < markerCount_ && k < r->count; ++k)
        Int(r->values[k], Num("//Marker ", k + 1, " cent. grav. to MMF"));
}

void SettingsTextWriter::WriteMarkerConnections()
{
    // Same mechanism as the LED connections, with marker ids and wording. The end points are again
    // written one higher than stored.
    WriteConnectionsOf(
        set_, {1049, 1052, 1062, "//Marker Connection %d", " Marker 1", " Marker 2", " name"},
        [this](int32_t id, const std::string& t) { Block(id, t.c_str()); },
        [this](int32_t v, const std::string& c) { Int(v, c); },
        [this](const std::string& v, const std::string& c) { Text(v, c); },
        [this](Rgb v, const std::string& c) { Colour(v, c); });
}

// ---- tracking display ----

void SettingsTextWriter::WriteTrackingVisualiz()
{
    // The run of lines common to the layouts. It leaves out the two transparency lines, because
    // the newest layouts put the zone colouring line between this part and them.
    auto tail = [this](const auto& r) {
        Int(r.centGravShape, "//Cent. grav. shape");
        Int(r.centGravSize, "//Cent. grav. size");
        Int(r.showAverageCentGrav, "//Show average cent. grav.");
        Colour(r.colorOfAveragedCentGrav, "//Color of averaged cent. grav.");
        Int(r.showTrackingWnd, "//Show tracking wnd");
        Colour(r.colorOfTrackingWnd, "//Color of tracking wnd");
        Int(r.showContour, "//Show contour");
        Int(r.fillContour, "//Fill contour");
        Int(r.fillAllContours, "//Fill all contours");
        Colour(r.colorToFillAllFoundContours, "//Color to fill all found contours");
    };
    // "Show whole track" is followed by a space after its line end: the file format has it.
    auto head = [this](const auto& r) {
        // The id comes from the record type, so one lambda serves the different layouts and the
        // block header agrees with the type that was read.
        Block(r.kId, "//Tracking visualiz");
        Int(r.showTrack, "//Show track");
        // The space after the line feed lands at the start of the next line, in front of the track
        // point number. Any change to what follows head has to keep this in mind.
        Out("%d\t%s\n ", r.showWholeTrack, "//Show whole track");
    };
    // The three older ids are selected by presence, in the order 1019, 1038, 1055. Once one is
    // present the later ones are not considered, even if the record cannot be decoded.
    if (set_.GetRecordCount(1019) > 0) {
        if (auto r = First<Rec1019>(1019)) {
            head(*r);
            Int(r->trackPointsToShow, "//Track points to show");
            Int(r->showCentGrav, "//Show cent. grav.");
            tail(*r);
            Real2(r->contourTranspar, "//Contour transpar");
            Real2(r->trackTranspar, "//Track transpar");
        }
    } else if (set_.GetRecordCount(1038) > 0) {
        if (auto r = First<Rec1038>(1038)) {
            head(*r);
            Int(r->trackPointsToShow, "//Track points to show");
            Int(r->showCentGrav, "//Show cent. grav.");
            tail(*r);
            Real2(r->contourTranspar, "//Contour transpar");
            Real2(r->trackTranspar, "//Track transpar");
        }
    } else if (set_.GetRecordCount(1055) > 0) {
        if (auto r = First<Rec1055>(1055)) {
            head(*r);
            Int(r->trackPointsToShow, "//Track points to show");
            Int(r->showLedAndMarkerConnections, "//Show LED and marker connections");
            Int(r->showCentGrav, "//Show cent. grav.");
            tail(*r);
            Real2(r->contourTranspar, "//Contour transpar");
            Real2(r->trackTranspar, "//Track transpar");
        }
    } else {
        // Serves 1100 and 1095, which have the same fields. Compared with 1055 they add the points
        // of track and zone colouring lines and use a longer comment for the track point count.
        auto newest = [&](const auto& r) {
            head(r);
            Int(r.numberOfTrackPointsToShow, "//Number of track points to show when part of trajectory");
            Int(r.showPointsOfTrack, "//Show points of track");
            Int(r.showLedAndMarkerConnections, "//Show LED and marker connections");
            Int(r.showCentGrav, "//Show cent. grav.");
            tail(r);
            Int(r.colorTrackByZone, "//Color track by zone");
            Real2(r.contourTranspar, "//Contour transpar");
            Real2(r.trackTranspar, "//Track transpar");
        };
        // Here the fallback depends on decoding as well: an unreadable 1100 lets 1095 be tried,
        // unlike the presence tests above.
        if (auto r = First<Rec1100>(1100))
            newest(*r);
        else if (auto o = First<Rec1095>(1095))
            newest(*o);
    }
}

void SettingsTextWriter::WriteLedAveragedCG()
{
    auto r = One<Rec1020>(1020);
    if (!r)
        return;
    Block(1020, "//LED for averaged cent. grav.");
    Int(ledCount_, "//Max num LED");
    // ledCount_ was set by WriteLedSingle, so the flags cover the LEDs written there, and r->count
    // prevents reading past the end of this record's values.
    for (int k = 0; k < ledCount_ && k < r->count; ++k)
        Int(r->values[k], Num("//LED ", k + 1, " selected for computation of Averaged CG"));
}

void SettingsTextWriter::WriteMarkerAveragedCG()
{
    auto r = One<Rec1021>(1021);
    if (!r)
        return;
    Block(1021, "//Markers for averaged cent. grav.");
    Int(markerCount_, "//Max num markers");
    for (int k = 0; k < markerCount_ && k < r->count; ++k)
        Int(r->values[k], Num("//marker ", k + 1, " selected for computation of Averaged CG"));
}

// ---- arena, zones and shapes ----

void SettingsTextWriter::WriteShapesAfter(const SettingsRecord* owner, int count, bool dynamicZone)
{
    // Counts records after the owner, starting at 1 for the one directly behind it. A circle, a
    // freehand shape and a rectangle are found at 1, 2 and 4, because the freehand shape also uses
    // position 3 for its points.
    int position = 1;
    for (int s = 0; s < count; ++s) {
        const SettingsRecord* rec = set_.FindNext(owner, position);
        if (!rec)
            return; // nothing more to write: the remaining shapes are missing
        int32_t id = rec->Id();
        // The three simple shapes are read with the one Rec1025 layout, whichever of the ids the
        // record has; the id then selects the title and the block number.
        if (id >= 1025 && id <= 1027) {
            settings::ByteReader br(rec->Payload());
            Rec1025 shape;
            // A shape that cannot be read ends the whole list, not just this entry.
            if (!shape.Read(br))
                return;
            static const char* const kTitles[] = {"//Circle shape", "//Ellipse shape", "//Rect shape"};
            // The id doubles as the table index: 1027 - 1025 = 2 selects the rectangle title. The
            // range test above keeps the index between 0 and 2.
            Block(id, kTitles[id - 1025]);
            if (shape.owner)
                Int(1, "//for zone");
            else
                Int(0, "//for arena");
            Int(shape.operation, "//Operation");
            float x = shape.x, y = shape.y, angle = shape.angle;
            // A circle belonging to a dynamic zone is written with zero position and angle,
            // keeping just its two sizes. Ellipses and rectangles of such a zone keep their stored
            // values.
            if (dynamicZone && id == 1025)
                x = y = angle = 0;
            Out("%f\t%f\t%f\t%f\t%f\n", x, y, shape.firstSize, shape.secondSize, angle);
            position += 1;
        } else if (id == 1028) {
            auto shape = rec->As<Rec1028>();
            if (!shape)
                return;
            Block(1028, "//Freehand shape");
            if (shape->owner)
                Int(1, "//for zone");
            else
                Int(0, "//for arena");
            Int(shape->operation, "//Operation");
            Real(shape->angle, "//Angle");
            // The points of a freehand shape are a record of their own, expected directly behind
            // it. The id is checked before decoding, so a different record there is not taken for
            // points.
            const SettingsRecord* pointsRec = set_.FindNext(owner, position + 1);
            if (pointsRec && pointsRec->Id() == 1029) {
                if (auto points = pointsRec->As<Rec1029>()) {
                    Block(1029, "//Points in freehand shape");
                    Int(points->count, "//Num point in freehand shape");
                    for (const PointF& p : points->points)
                        Out("%f\t%f\n", p.x, p.y);
                }
            }
            // A freehand shape takes two places in the record sequence, itself and its points, so
            // the next shape is looked up two further on.
            position += 2;
        } else {
            return; // a record of another id: the remaining shapes are not written
        }
    }
}

void SettingsTextWriter::WriteArena()
{
    // Does the uniqueness test by hand instead of calling One, because the record pointer itself
    // is needed as the owner from which WriteShapesAfter starts counting.
    if (set_.GetRecordCount(1022) != 1)
        return;
    const SettingsRecord* rec = set_.GetRecord(1022, 0);
    auto r = rec->As<Rec1022>();
    if (!r)
        return;
    Block(1022, "//Arena");
    Int(r->arenaIndex, "//Arena index");
    Text(r->arenaName, "//Arena name");
    Int(r->arenaOutline, "//Arena outline");
    Int(r->arenaFill, "//Arena fill");
    Colour(r->arenaOutlineColor, "//Arena outline color");
    Colour(r->arenaFillColor, "//Arena fill color");
    Int(r->arenaGrouped, "//Arena grouped");
    Int(r->numShapesInArena, "//Num shapes in arena");
    Int(r->numZonesInArena, "//Num zones in arena");
    // Passed on to WriteZones, which looks for this many zones. It is set after the record has
    // decoded, so an early return leaves it untouched.
    zoneCount_ = r->numZonesInArena;
    WriteShapesAfter(rec, r->numShapesInArena, false);
}

void SettingsTextWriter::WriteZones()
{
    // Starts at 1 because FindNth is asked for the nth zone. A zone that is missing or unreadable
    // is skipped, and the loop goes on with the next number.
    for (int n = 1; n <= zoneCount_; ++n) {
        // The nth zone is first looked up among 1023 and 1024, whose threshold is a float; 1076
        // and 1077, with an integer threshold, are asked for only when that gives nothing.
        const SettingsRecord* rec = set_.FindNth(1022, 0, 1023, 1024, n);
        // Has to be recorded before the fallback lookup below, since afterwards a non-null rec no
        // longer tells which pair of ids it came from.
        bool floatThreshold = rec != nullptr;
        if (!rec)
            rec = set_.FindNth(1022, 0, 1076, 1077, n);
        if (!rec)
            continue;
        // The second id of either pair marks a dynamic zone, which has LED and marker numbers and
        // is written with a different set of lines.
        bool dynamic = rec->Id() == 1024 || rec->Id() == 1077;
        settings::ByteReader br(rec->Payload());
        // Both layouts of a kind share every offset; only the threshold's type differs.
        int32_t index = br.I32();
        std::string name = br.Text(50);
        // Comma-separated declarators are evaluated from left to right, so outline is read before
        // fill. The order of the declarators here and in the next two lines therefore has to match
        // the byte order of the payload.
        uint8_t outline = br.U8(), fill = br.U8();
        Rgb outlineColor = br.Colour(), fillColor = br.Colour();
        // Both bytes are read for dynamic zones too, although they are written for static ones
        // alone; skipping them would shift the reads that follow.
        uint8_t grouped = br.U8(), hidden = br.U8();
        float thresholdF = 0;
        int32_t thresholdI = 0;
        if (floatThreshold)
            thresholdF = br.F32();
        else
            thresholdI = br.I32();
        int32_t ledNum = 0, markerNum = 0, shapes = 0;
        // These two integers exist in the dynamic layout only and lie before the shape count.
        // Reading them for a static zone would take the shape count as an LED number.
        if (dynamic) {
            ledNum = br.I32();
            markerNum = br.I32();
        }
        shapes = br.I32();
        // Checked once after the last read and before the first output, so a payload that is too
        // short leaves no half-written block behind.
        if (br.Failed())
            continue;
        // The key combines the view part with the one-based zone number: with KeyView() giving 1
        // and a stored index of 2, a static zone becomes ZS1.3 and a dynamic one ZD1.3.
        std::string key = FormatText(dynamic ? "ZD%d.%d" : "ZS%d.%d", KeyView(), index + 1);
        std::string pre = "//Zone " + key;
        // The block number is 1023 or 1024 whichever pair the record came from, so a record 1076
        // is written under 1023. The title of a dynamic zone has no leading slashes, while its
        // later comments do.
        if (dynamic)
            Block(1024, ("Zone " + key).c_str());
        else
            Block(1023, pre.c_str());
        Int(index, pre + " index");
        Text(name, pre + " name");
        Int(outline, pre + " outline");
        Int(fill, pre + " fill");
        Colour(outlineColor, pre + " outline color");
        Colour(fillColor, pre + " fill color");
        if (!dynamic) {
            Int(grouped, pre + " grouped");
            Int(hidden, pre + " hidden");
        }
        // The threshold line has the same comment in both cases; a float appears with six
        // decimals, an integer without a decimal point.
        if (floatThreshold)
            Real(thresholdF, pre + " threshold");
        else
            Int(thresholdI, pre + " threshold");
        if (dynamic) {
            Int(ledNum, pre + " LED num");
            Int(markerNum, pre + " Marker num");
        }
        Int(shapes, "//Num shapes in zone " + key);
        // The zone record is the owner now, so positions count from it and its shapes follow
        // directly behind. The dynamic flag makes the callee write circles with zero position.
        WriteShapesAfter(rec, shapes, dynamic);
    }
}

void SettingsTextWriter::WriteZoneSequences()
{
    // Limited by the count from the view block and by the records present, so neither a count that
    // is too high nor surplus records cause a read out of range or extra blocks.
    for (int i = 0; i < sequenceCount_ && i < set_.GetRecordCount(1030); ++i) {
        auto r = set_.GetRecord(1030, i)->As<Rec1030>();
        if (!r)
            continue;
        // For a view part of 1 and a stored index of 0 this gives SQ1.1; the index line below
        // still shows the stored 0.
        std::string key = FormatText("SQ%d.%d", KeyView(), r->index + 1);
        std::string pre = "//Seq " + key;
        Block(1030, "//Zone sequence");
        Int(r->count, pre + " number of zones");
        Int(r->index, pre + " index");
        Text(r->name, pre + " name");
        Int(r->outline, pre + " outline");
        Int(r->fill, pre + " fill");
        Colour(r->outlineColor, pre + " outline color");
        Colour(r->fillColor, pre + " fill color");
        // The numbers in the comments count the place within the sequence from one, while the
        // values are the zone numbers exactly as stored.
        for (int p = 0; p < r->count; ++p)
            Out("%d\t%s%d%s%s\n", r->zoneNumbers[p], "//Zone ", p + 1, " of sequence ", key.c_str());
    }
}

void SettingsTextWriter::WritePhotoVisualiz()
{
    auto r = One<Rec1102>(1102);
    if (!r)
        return;
    // As in the photo schedule, the comments name the view from one while the View num line keeps
    // the stored zero-based number.
    int n = r->viewNum + 1;
    Block(1102, "//Photo visualiz settings");
    Int(r->viewNum, "//View num");
    Out("%d\t%s%d\n", r->showHeatMaps, "//Show heat maps for View ", n);
    Out("%d\t%s%d\n", r->heatMapsSource ? 1 : 0, "//Heat maps source for View ", n);
    Out("%d\t%s%d\n", r->showBaseline, "//Show baseline for View ", n);
    Out("%f\t%s%d\n", r->imageBrightnessCoefficient, "//Photo image brightness coef in View ", n);
    Out("%f\t%s%d\n", r->imageContrastCoefficient, "//Photo image contrast coef in View ", n);
    Out("%d\t%s%d\n", r->autoYAxisRaw, "//Photo auto Y axis for raw data in View ", n);
    Out("%f\t%s%d\n", r->minYRaw, "//Photo min Y axis for raw data in View ", n);
    Out("%f\t%s%d\n", r->maxYRaw, "//Photo max Y axis for raw data in View ", n);
    Out("%d\t%s%d\n", r->autoYAxisComputedF, "//Photo auto Y axis for computed F data in View ", n);
    Out("%f\t%s%d\n", r->minYComputedF, "//Photo min Y axis for computed F data in View ", n);
    Out("%f\t%s%d\n", r->maxYComputedF, "//Photo max Y axis for raw computed F in View ", n);
}

// ---- events ----

bool SettingsTextWriter::ShowTimeWindow() const
{
    // True for major version 3 with a revision up to 3, for example 3.0.0.3. It excludes
    // ShowAngleTolerance by the revision limit, and WriteTrackingEvents writes at most one of the
    // two lines.
    return version_.major == 3 && version_.minor >= 0 && version_.build >= 0 && version_.revision <= 3;
}

bool SettingsTextWriter::ShowAngleTolerance() const
{
    return (version_.major == 3 && version_.minor >= 0 && version_.build >= 0 && version_.revision > 3) ||
           version_.major > 3;
}

void SettingsTextWriter::WriteTrackingEvents()
{
    // Writes the opening lines of the four older event layouts. The angle4 flag says whether the
    // layout has an angle threshold for target 4; it is false for 1031 and 1054 and true for 1078
    // and 1083.
    auto common = [this](const auto& r, const std::string& pre, bool angle4) {
        Block(r.kId, "//Tracking event");
        Int(r.index, pre + " index");
        Text(r.name, pre + " name");
        Colour(r.color, pre + " color");
        Int(r.animation, pre + " animation");
        Int(r.target, pre + " target");
        // The target decides which field is meaningful, so the line and its comment change with
        // it: 0 and 1 both use zoneNumber, as a zone or as a sequence, and 2 and 3 use the
        // threshold. Other targets add no line here.
        switch (r.target) {
        case 0: Int(r.zoneNumber, pre + " zone number"); break;
        case 1: Int(r.zoneNumber, pre + " zone sequence"); break;
        case 2: Real(r.threshold, pre + " speed threshold"); break;
        case 3: Real(r.threshold, pre + " angle threshold"); break;
        case 4:
            if (angle4)
                Real(r.threshold, pre + " angle threshold");
            break;
        default: break;
        }
        if (ShowTimeWindow())
            Real(r.threshold, pre + " time window");
        else if (ShowAngleTolerance())
            Real(r.angleTolerance, pre + " angle tolerance");
    };
    // Split off from common because the time threshold lies between the two parts, in a different
    // unit depending on the layout.
    auto middle = [this](const auto& r, const std::string& pre) {
        Int(r.condition, pre + " condition");
        Int(r.useAveragedCentGrav, pre + " use averaged cent.grav.");
        Int(r.activeLED, pre + " active LED");
        Int(r.activeMarker, pre + " active marker");
        Pair(r.vectorPointsForLED[0], r.vectorPointsForLED[1], pre + " vector points for LED");
        Pair(r.vectorPointsForMarkers[0], r.vectorPointsForMarkers[1], pre + " vector points for markers");
    };
    // Kept separate since the later layouts insert connection and head direction lines ahead of
    // these closing ones.
    auto ending = [this](const auto& r, const std::string& pre) {
        Int(r.bitNumber, pre + " bit number");
        Int(r.signalType, pre + " signal type");
        Real(r.pulseDuration, pre + " pulse duration");
    };
    // Builds the prefix shared by the lines of one event: a view part of 1 and a stored index of 4
    // give "//Event EV1.5".
    auto key = [this](int32_t index) { return "//Event " + FormatText("EV%d.%d", KeyView(), index + 1); };

    // The layouts are visited one after another, not as alternatives, so a set holding several of
    // them has events from each written, grouped by id in this order.
    for (int32_t id : {1031, 1054, 1078, 1083, 1103, 1107}) {
        // The limit from the view block applies to each id separately. With eventCount_ at 3 and
        // five records 1107, the first three are written.
        for (int i = 0; i < eventCount_ && i < set_.GetRecordCount(id); ++i) {
            const SettingsRecord* rec = set_.GetRecord(id, i);
            if (id == 1031) {
                auto r = rec->As<Rec1031>();
                if (!r)
                    continue;
                std::string pre = key(r->index);
                common(*r, pre, false);
                Real(r->timeThreshold, pre + " time threshold");
                middle(*r, pre);
                ending(*r, pre);
            } else if (id == 1054) {
                auto r = rec->As<Rec1054>();
                if (!r)
                    continue;
                std::string pre = key(r->index);
                common(*r, pre, false);
                Real(r->timeThreshold, pre + " time threshold");
                middle(*r, pre);
                Pair(r->ledConnections[0], r->ledConnections[1], pre + " LED connections");
                Pair(r->markerConnections[0], r->markerConnections[1], pre + " marker connections");
                ending(*r, pre);
            } else if (id == 1078) {
                auto r = rec->As<Rec1078>();
                if (!r)
                    continue;
                std::string pre = key(r->index);
                common(*r, pre, true);
                // From this layout on the time threshold is a whole number of frames, whereas the
                // two older layouts write a real number.
                Int(r->timeThresholdInFrames, pre + " time threshold in frames");
                middle(*r, pre);
                Pair(r->ledConnections[0], r->ledConnections[1], pre + " LED connections");
                Pair(r->markerConnections[0], r->markerConnections[1], pre + " marker connections");
                ending(*r, pre);
            } else if (id == 1083) {
                auto r = rec->As<Rec1083>();
                if (!r)
                    continue;
                std::string pre = key(r->index);
                common(*r, pre, true);
                Int(r->timeThresholdInFrames, pre + " time threshold in frames");
                middle(*r, pre);
                Pair(r->ledConnections[0], r->ledConnections[1], pre + " LED connections");
                Pair(r->markerConnections[0], r->markerConnections[1], pre + " marker connections");
                Int(r->headDirectionType, pre + " Head direction type");
                Int(r->headDirectionZone, pre + " Head direction zone");
                Int(r->headDirectionLed[0], pre + " Head direction Left LED");
                Int(r->headDirectionLed[1], pre + " Head direction Right LED");
                // The text puts neck before nose, but the array holds nose at index 2 and neck at
                // index 3, so the indices run 0, 1, 3, 2. The marker lines and the newest layouts
                // do the same.
                Int(r->headDirectionLed[3], pre + " Head direction Neck LED");
                Int(r->headDirectionLed[2], pre + " Head direction Nose LED");
                Int(r->headDirectionMrk[0], pre + " Head direction Left Mrk");
                Int(r->headDirectionMrk[1], pre + " Head direction Right Mrk");
                Int(r->headDirectionMrk[3], pre + " Head direction Neck Mrk");
                Int(r->headDirectionMrk[2], pre + " Head direction Nose Mrk");
                ending(*r, pre);
            } else {
                // The newest layouts, in the line forms of the live-settings export.
                auto newest = [&](const auto& r) {
                    std::string pre = key(r.index);
                    // Uses the loop's id, captured by reference, as the block number. The lambda
                    // is called within the same iteration, so the captured variables are still
                    // valid.
                    Block(id, "//Tracking event");
                    Int(r.index, pre + " index");
                    Text(r.name, pre + " name");
                    Colour(r.color, pre + " color");
                    Int(r.animation, pre + " animation");
                    Int(r.target, pre + " target");
                    // Targets 3 and 4 share the angle threshold here without a flag, and target 6
                    // adds the photometry thresholds. A target outside the listed ones, such as 5,
                    // gets no threshold line.
                    switch (r.target) {
                    case 0: Int(r.zoneNumber, pre + " zone number"); break;
                    case 1: Int(r.zoneNumber, pre + " zone sequence"); break;
                    case 2: Real(r.threshold, pre + " speed threshold"); break;
                    case 3:
                    case 4: Real(r.threshold, pre + " angle threshold"); break;
                    case 6:
                        // Chosen at compile time for the record type passed in. Since r has a
                        // dependent type, a missing field makes the requires expression false
                        // instead of causing an error, and the branch not taken is not
                        // instantiated for that type.
                        if constexpr (requires { r.photometryThresholdRaw; }) {
                            Real(r.photometryThresholdRaw, pre + " photometry threshold for raw data");
                            Real(r.photometryThresholdComputed, pre + " photometry threshold for computed data");
                        } else {
                            // The older layout keeps one threshold, read as raw or computed
                            // by the data source line below.
                            Real(r.threshold, pre + " photometry threshold");
                        }
                        break;
                    default: break;
                    }
                    // Written without a version check, unlike in common, where ShowTimeWindow and
                    // ShowAngleTolerance decide about this line.
                    Real(r.angleTolerance, pre + " angle tolerance");
                    Int(r.timeThresholdInFrames, pre + " time threshold in frames");
                    Int(r.condition, pre + " condition");
                    Int(r.useAveragedCentGrav, pre + " use averaged cent.grav.");
                    Int(r.activeLED, pre + " active LED");
                    Int(r.activeMarker, pre + " active marker");
                    Out("%d\t%s%d\n", r.photometryDataSource, "//Photo event data source source for View ", KeyView());
                    Pair(r.vectorPointsForLED[0], r.vectorPointsForLED[1], pre + " vector points for LED");
                    Pair(r.vectorPointsForMarkers[0], r.vectorPointsForMarkers[1], pre + " vector points for markers");
                    Pair(r.ledConnections[0], r.ledConnections[1], pre + " LED connections");
                    Pair(r.markerConnections[0], r.markerConnections[1], pre + " Markers connections");
                    // The conversion reduces the stored value to 1 or 0, so the text shows a plain
                    // flag whatever nonzero value it has.
                    Int(r.headDirectionToZoneType ? 1 : 0, pre + " Head direction to zone - type");
                    Int(r.headDirectionZone, pre + " Head direction zone");
                    Out("%.1f\t%s\n", r.headDirectionZoneCorrectionAngle,
                        (pre + " Head direction zone - correction angle").c_str());
                    Int(r.headDirectionLed[0], pre + " Head direction Left LED");
                    Int(r.headDirectionLed[1], pre + " Head direction Right LED");
                    Int(r.headDirectionLed[3], pre + " Head direction Neck LED");
                    Int(r.headDirectionLed[2], pre + " Head direction Nose LED");
                    Int(r.headDirectionMrk[0], pre + " Head direction Left Mrk");
                    Int(r.headDirectionMrk[1], pre + " Head direction Right Mrk");
                    Int(r.headDirectionMrk[3], pre + " Head direction Neck Mrk");
                    Int(r.headDirectionMrk[2], pre + " Head direction Nose Mrk");
                    ending(r, pre);
                };
                // The earlier branches have dealt with the four older ids, so what is not 1107 at
                // this point is 1103.
                if (id == 1107) {
                    if (auto r = rec->As<Rec1107>())
                        newest(*r);
                } else if (auto r = rec->As<Rec1103>()) {
                    newest(*r);
                }
            }
        }
    }
}

void SettingsTextWriter::WriteEventCombinations()
{
    // One body for three record types. Fields missing from a type are tested with requires, and
    // the types flag additionally turns the event type lines off for 1035.
    auto body = [this](const auto& r, const char* title, bool types) {
        // Combinations are numbered without a view part: a stored index of 0 gives EC1.
        std::string keyText = FormatText("EC%d", r.index + 1);
        std::string pre = "//Comb " + keyText;
        Block(r.kId, title);
        // The view line is present just for record types that have the field; for the others the
        // statement is dropped at compile time.
        if constexpr (requires { r.viewN; })
            Int(r.viewN, pre + " View N");
        Int(r.index, pre + " index");
        Text(r.name, pre + " name");
        Colour(r.color, pre + " color");
        Int(r.animation, pre + " animation");
        Int(r.operation, pre + " operation");
        Int(r.ev1N, pre + " Ev1 N");
        Int(r.ev1ViewN, pre + " Ev1 View N");
        // Two conditions with different jobs: the compile-time one lets the code build for a type
        // without the field, the runtime one follows the caller's flag.
        if constexpr (requires { r.ev1Type; })
            if (types)
                Int(r.ev1Type, pre + " Ev1 Type");
        Int(r.ev2N, pre + " Ev2 N");
        Int(r.ev2ViewN, pre + " Ev2 View N");
        if constexpr (requires { r.ev2Type; })
            if (types)
                Int(r.ev2Type, pre + " Ev2 Type");
        Int(r.bitNumber, pre + " bit number");
        // The last two lines use the //Event prefix with the combination key, as in "//Event EC1
        // signal type", where the lines before them start with //Comb.
        Int(r.signalType, "//Event " + keyText + " signal type");
        Real(r.pulseDuration, "//Event " + keyText + " pulse duration");
    };
    // The three layouts are written in turn and are not alternatives. The number of records is the
    // only limit, as the view block's event count does not apply to combinations.
    for (int i = 0; i < set_.GetRecordCount(1035); ++i)
        if (auto r = set_.GetRecord(1035, i)->As<Rec1035>())
            body(*r, "//Event combination", false);
    for (int i = 0; i < set_.GetRecordCount(1097); ++i)
        if (auto r = set_.GetRecord(1097, i)->As<Rec1097>())
            body(*r, "//Event combination for one camera", true);
    for (int i = 0; i < set_.GetRecordCount(1098); ++i)
        if (auto r = set_.GetRecord(1098, i)->As<Rec1098>())
            body(*r, "//Event combination", true);
}

void SettingsTextWriter::WriteInputEvents()
{
    // Covers every readable record 1086, independent of the view's event count. An unreadable one
    // is skipped.
    for (int i = 0; i < set_.GetRecordCount(1086); ++i) {
        auto r = set_.GetRecord(1086, i)->As<Rec1086>();
        if (!r)
            continue;
        // Like the combinations, input events have no view part in the key: a stored index of 2
        // gives IE3.
        std::string pre = "//Input Event " + FormatText("IE%d", r->index + 1);
        Block(1086, "//Input Event");
        Int(r->index, pre + " index");
        Text(r->name, pre + " name");
        Colour(r->color, pre + " color");
        Int(r->animation, pre + " animation");
        Int(r->bitNumber, pre + " bit number");
    }
}

// ---- closing blocks ----

void SettingsTextWriter::WriteSpeedWindow()
{
    auto r = One<Rec1037>(1037);
    if (!r)
        return;
    Block(1037, "//Speed window size common settings");
    Real(r->speedWindowSize, "//Speed window size");
}

void SettingsTextWriter::WriteFrameSize()
{
    auto r = One<Rec1039>(1039);
    if (!r)
        return;
    Block(1039, "//Frame size size common settings");
    Int(r->frameW, "//Frame W");
    Int(r->frameH, "//Frame H");
}

void SettingsTextWriter::Write3DSettings()
{
    auto r = One<Rec1044>(1044);
    // The older record 1044 is preferred; 1070 is consulted when 1044 is missing, repeated or
    // unreadable. The early return inside this branch matters, because r is empty and must not be
    // dereferenced below.
    if (!r) {
        // The newest 3D calibration record, in the same lines and its two pairwise ones.
        auto n = One<Rec1070>(1070);
        if (!n)
            return;
        Block(1070, "//3D calib settings");
        // Board sizes are stored one lower than they are shown: a stored 8 is written as 9. The
        // same shift applies to the height and to the 1044 branch, and code that reads this text
        // back has to undo it.
        Int(n->boardWidth + 1, "//Board width");
        Int(n->boardHeight + 1, "//Board height");
        Real(n->squareSize, "//Square size");
        Int(n->nCalibFrames, "//N calib frames");
        Int(n->timeDelayBetweenCalibrationFrames, "//Time delay between calibration frames");
        Int(n->timeDelayAfterReferenceFrame, "//Time delay after reference frame");
        Int(n->measureSnapshotsQuality, "//Measure snapshots quality");
        Int(n->verticalReference, "//Vertical reference");
        Int(n->doAdvancedCalib, "//Do advanced calib");
        Int(n->useAllTrialsForPairwise, "//Use all trials for pairwise");
        Int(n->nPairwiseTrials, "//N pairwise trials");
        return;
    }
    Block(1044, "//3D settings");
    // Keep these lines in step with the 1070 branch above, which ends with two additional pairwise
    // lines and has a different comment for the quality line.
    Int(r->boardWidth + 1, "//Board width");
    Int(r->boardHeight + 1, "//Board height");
    Real(r->squareSize, "//Square size");
    Int(r->nCalibFrames, "//N calib frames");
    Int(r->timeDelayBetweenCalibrationFrames, "//Time delay between calibration frames");
    Int(r->timeDelayAfterReferenceFrame, "//Time delay after reference frame");
    Int(r->measureReferenceFrameQuality, "//Measure reference frame quality");
    Int(r->verticalReference, "//Vertical reference");
    Int(r->doAdvancedCalib, "//Do advanced calib");
}

void SettingsTextWriter::Write3DReconstruct()
{
    // Uses First, so repeated records are accepted, and an unreadable 1047 lets 1071 be tried.
    if (auto r = First<Rec1047>(1047)) {
        Block(1047, "//3D reconstruct settings");
        Int(r->useAdvancedCalib, "//use advanced calib");
        Int(r->record3DReconstructionOnline, "//Record 3D reconstruction online");
        Int(r->connect3DPoints, "//Connect 3D points");
        Int(r->dataSource2D, "//2D Data source");
        Real(r->reconstructionThreshold, "//Reconstruction threshold");
        Real(r->reconstructionPreciseThreshold, "//Reconstruction precise threshold");
    } else if (auto n = First<Rec1071>(1071)) {
        Block(1071, "//3D reconstruct settings");
        Int(n->useAdvancedCalib, "//use advanced calib");
        Int(n->record3DReconstructionOnline, "//Record 3D reconstruction online");
        Int(n->dataSource2D, "//2D Data source");
        Real(n->reconstructionThreshold, "//Reconstruction threshold");
        Real(n->reconstructionPreciseThreshold, "//Reconstruction precise threshold");
        // In this layout the connect line comes after the two thresholds, whereas the 1047 branch
        // writes it before the data source. The branches are therefore not interchangeable line by
        // line.
        Int(n->connect3DPoints, "//Connect 3D points");
        Int(n->show3DTrajectory, "//Show 3D trajectory");
        Int(n->pointSize3D, "//3D point size");
        Int(n->connectionsWidth3D, "//3D connections width");
    }
}

void SettingsTextWriter::Write3DConnections()
{
    // Same routine as for the LED and marker lists. The wording differs slightly, with " Name"
    // capitalised and the end points called Mrk.
    WriteConnectionsOf(
        set_, {1046, 1051, 1061, "//3D Connection %d", " Mrk 1", " Mrk 2", " Name"},
        [this](int32_t id, const std::string& t) { Block(id, t.c_str()); },
        [this](int32_t v, const std::string& c) { Int(v, c); },
        [this](const std::string& v, const std::string& c) { Text(v, c); },
        [this](Rgb v, const std::string& c) { Colour(v, c); });
}

void SettingsTextWriter::WriteExtDataSender()
{
    auto r = First<Rec1060>(1060);
    if (!r)
        return;
    Block(1060, "//Ext Data Sender Param");
    // The system line is written for -1 and 0, the two values with a description. For another
    // value it is left out, and the name line then directly follows the block header.
    if (r->externalSystem == -1)
        Int(-1, "// No External system");
    else if (r->externalSystem == 0)
        Int(0, "// TDT system");
    Text(r->netBiosName, "// NetBIOS name");
}

void SettingsTextWriter::WriteEventSettings()
{
    // 1075 holds the first line alone; 1092 adds the interruption flag and the waiting time,
    // written without a unit because the code gives none.
    if (auto r = First<Rec1075>(1075)) {
        Block(1075, "//Common settings for events");
        Int(r->computeEventsWhenArmed, "// Compute events when armed for remote recording");
    } else if (auto n = First<Rec1092>(1092)) {
        Block(1092, "//Common settings for events");
        Int(n->computeEventsWhenArmed, "// Compute events when armed for remote recording");
        Int(n->interruptEventsIfObjectDisappears, "//Interrupt events if object disappears");
        Int(n->maxWaitTimeBeforeInterrupting, "//Max wait time before interrupting");
    }
}
