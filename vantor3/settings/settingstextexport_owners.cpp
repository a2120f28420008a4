// The text blocks whose values the main frame's record owners keep: the recording folder (1080),
// the start and stop conditions (1085), the trigger box's LED table (1106), the cameras (1079,
// 1081, 1108), the photometry schedules (1111) and the external data sender (1060). The owner
// hands each as the payload of its settings record; the payload is decoded with the record's
// layout and written in the block's line forms, so a text file and a recorded file carry the
// same values. A block the owner has no payload for (or a payload that does not decode) is left
// out, and the reader then keeps the live setting.
#include "vantor3/settings/settingstextexport.h"

#include "vantor3/processing/sourceglobals.h"
#include "vantor3/settings/crlfline.h"
#include "vantor3/formats/records.h"
#include "vantor3/settings/settingsrecordbuilder.h"

#include <optional>
#include <string>

using settings::PutLine;

namespace {

template <class R> std::optional<R> Decode(const std::optional<std::vector<uint8_t>>& payload)
{
    if (!payload)
        return std::nullopt;
    settings::ByteReader in(*payload);
    R r;
    if (!r.Read(in))
        return std::nullopt;
    return r;
}

const char* StartModeText(int mode)
{
    switch (mode) {
    case 0: return "//Start recording afterec button is pressed";
    case 1: return "//Start recording after time period";
    case 2: return "//Start recording at the input";
    default: return nullptr;
    }
}

const char* StopModeText(int mode)
{
    switch (mode) {
    case 0: return "//Stop recording after Stop Rec button is pressed";
    case 1: return "//Stop recording after time period";
    case 2: return "//Stop recording at the input";
    default: return nullptr;
    }
}

template <class R> void PutCamera(std::string& out, const R& r)
{
    PutLine(out, "%d\t%s\n", r.framerate, "//Framerate");
    PutLine(out, "%d\t%s\n", r.frameWidth, "//Frame width");
    PutLine(out, "%d\t%s\n", r.frameHeight, "//Frame height");
    PutLine(out, "%d\t%s\n", r.gain, "//Gain");
    PutLine(out, "%d\t%s\n", static_cast<int>(r.autoBrightness), "//Auto brightness");
    PutLine(out, "%d\t%s\n", r.brightness, "//Brightness");
}

}  // namespace

void SettingsTextExporter::WriteRecordingBlocks(std::string& out) const
{
    if (!values_)
        return;
    if (auto r = Decode<settings::Rec1080>(values_->Payload(1080, -1))) {
        const std::string path = r->Path();
        PutLine(out, "QVX_%d\t%s\n", 1080, "//Rec Folder");
        // The length counts the terminating NUL; an empty folder is written as "NA".
        PutLine(out, "%d\t%s\n", path.empty() ? 0 : static_cast<int>(path.size() + 1), "//Path String Length");
        PutLine(out, "%s\t%s\n", path.empty() ? "NA" : path.c_str(), "//Data Path");
    }
    if (auto r = Decode<settings::Rec1085>(values_->Payload(1085, -1))) {
        PutLine(out, "QVX_%d\t%s\n", 1085, "//Start and Stop Conditions");
        // A mode without a text of its own has no line; the times and inputs are still written.
        if (const char* t = StartModeText(r->startMode))
            PutLine(out, "%d\t%s\n", r->startMode, t);
        PutLine(out, "%d\t%s\n", r->startHours, "//Hours");
        PutLine(out, "%d\t%s\n", r->startMinutes, "//Minutes");
        PutLine(out, "%d\t%s\n", r->startSeconds, "//Seconds");
        PutLine(out, "%d\t%s\n", r->startInput, "//Start Input");
        if (const char* t = StopModeText(r->stopMode))
            PutLine(out, "%d\t%s\n", r->stopMode, t);
        PutLine(out, "%d\t%s\n", r->stopHours, "//Hours");
        PutLine(out, "%d\t%s\n", r->stopMinutes, "//Minutes");
        PutLine(out, "%d\t%s\n", r->stopSeconds, "//Seconds");
        PutLine(out, "%d\t%s\n", r->stopInput, "//Stop Input");
    }
    if (!ledTable_)
        return;
    const int n = values_->ListCount(1106, -1);
    for (int i = 0; i < n; ++i) {
        auto r = Decode<settings::Rec1106>(values_->ListPayload(1106, -1, i));
        if (!r)
            continue;
        const int k = i + 1;
        const std::string name = "//LED " + std::to_string(k);
        PutLine(out, "QVX_%d\t%s\n", 1106, "//Photo LED info");
        PutLine(out, "%d\t%s\n", k, "//LED number");
        PutLine(out, "%s\t%s name\n", r->ledName.c_str(), name.c_str());
        PutLine(out, "%.1f\t%s current\n", r->ledCurrent, name.c_str());
        PutLine(out, "%.1f\t%s Max current\n", r->ledMaximumCurrent, name.c_str());
        PutLine(out, r->ledEnabled ? "1\t%s enabled\n" : "0\t%s enabled\n", name.c_str());
    }
}

void SettingsTextExporter::WriteCameraBlock(std::string& out, int i) const
{
    if (!values_)
        return;
    switch (values_->CameraRecordId(i)) {
    case 1079:
        if (auto r = Decode<settings::Rec1079>(values_->Payload(1079, i))) {
            PutLine(out, "QVX_%d\t%s\n", 1079, "//PGR FireFly color camera");
            PutCamera(out, *r);
            PutLine(out, "%d\t%s\n", r->whiteBalanceRedValue, "//White balance red value");
            PutLine(out, "%d\t%s\n", r->whiteBalanceBlueValue, "//White balance blue value");
            PutLine(out, "%.3f\t%s\n", static_cast<double>(r->shutter), "//Shutter");
        }
        break;
    case 1081:
        if (auto r = Decode<settings::Rec1081>(values_->Payload(1081, i))) {
            PutLine(out, "QVX_%d\t%s\n", 1081, "//PGR FireFly monochrome camera");
            PutCamera(out, *r);
            PutLine(out, "%.3f\t%s\n", static_cast<double>(r->shutter), "//Shutter");
        }
        break;
    case 1108:
        if (auto r = Decode<settings::Rec1108>(values_->Payload(1108, i))) {
            PutLine(out, "QVX_%d\t%s\n", 1108, "//PGR Grasshopper GS3-23S6M monochrome camera");
            PutCamera(out, *r);
            PutLine(out, "%.3f\t%s\n", static_cast<double>(r->shutter), "//Shutter");
        }
        break;
    default: break;
    }
}

void SettingsTextExporter::WritePhotoSchedule(std::string& out, int i) const
{
    if (!values_)
        return;
    auto r = Decode<settings::Rec1111>(values_->Payload(1111, i));
    if (!r)
        return;
    const int n = i + 1;
    PutLine(out, "QVX_%d\t%s\n", 1111, "//Photo schedule settings");
    PutLine(out, "%d\t%s\n", i, "//View num");
    if (r->ledSwitching)
        PutLine(out, "1\t%s%d\n", "//Scheduled LED for View ", n);
    else
        PutLine(out, "0\t%s%d\n", "//Manual LED for View ", n);
    PutLine(out, "%f\t%s%d\n", static_cast<double>(r->ledTimeOn), "//Photo LED time ON for View ", n);
    PutLine(out, "%f\t%s%d\n", static_cast<double>(r->ledTimeOff), "//Photo LED time OFF for View ", n);
}

void SettingsTextExporter::WriteExtDataSender(std::string& out, const CVantorEdition& edition) const
{
    if (!values_ || !edition.HasEditionFlagFOrI())
        return;
    auto r = Decode<settings::Rec1060>(values_->Payload(1060, -1));
    if (!r)
        return;
    const char* kind = r->externalSystem == -1 ? "// No External system"
                       : r->externalSystem == 0 ? "// TDT system"
                                                : nullptr;
    PutLine(out, "QVX_%d\t%s\n", 1060, "//Ext Data Sender Param");
    if (kind)
        PutLine(out, "%d\t%s\n", r->externalSystem, kind);
    // Value and comment are parted by a blank here, not a tab.
    PutLine(out, "%s // NetBIOS name\n", r->netBiosName.empty() ? "NoName" : r->netBiosName.c_str());
}
