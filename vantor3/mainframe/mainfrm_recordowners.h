// The main frame's owners of the settings records whose values live outside the source
// processors: the cameras of camera sources (1079, 1081, 1108; store 10079, 10081, 10108), the
// recording folder (1080), the recording start and stop conditions (1082, 1085; store 10085),
// the trigger box's identity (1104) and LED table (1105 and one 1106 per LED; store 10106), the
// external data sender (1060; store 10060), the file play speed and the source count (1000;
// store 10000).
//
// One object answers all four sides of the settings library:
// - RecordBuilderValues: the payloads of a recording's settings chunk and of a saved text file;
// - RecordApplyTarget: the records a recorded file's settings chunk or a text file hands on;
// - StoreLiveValues: the payloads of the binary settings store;
// - StoreRecordTarget: the records a loaded store hands on.
// Each hands every record it does not own to the next owner it was given (none: the end of the
// owners, which names the record in the log), so it can stand behind ProcessorRecordValues /
// ProcessorRecordTarget. A record it owns but has no value for (no trigger box, no camera of
// that kind) is left out.
//
// Refused values: a start or stop mode outside 0 to 2 keeps the current mode (the times and
// inputs are still taken); an LED current outside 0 to the LED's maximum current, or not a
// number, is refused and the LED keeps its current; an LED number outside the box's LED table
// addresses nothing; a sender system other than -1 and 0 keeps the current one.
//
// Threads: the UI thread for every apply; the payload side also on the thread that arms a
// recording (it reads the recording state the UI thread changes only while no recording arms).
// The trigger box's lock is taken around each LED table read and each direct LED write; the
// sender's lock around each change of its name or connection. No other lock is held meanwhile.
#pragma once

#include "vantor3/core/edition.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/settings/recordapplier.h"
#include "vantor3/settings/processorrecords.h"
#include "vantor3/settings/processorstore.h"
#include "vantor3/settings/recordchainend.h"
#include "vantor3/settings/settingsbinaryreader.h"
#include "vantor3/settings/settingsrecordbuilder.h"
#include "vantor3/settings/store3downers.h"
#include "vantor3/settings/storewriter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct MainFrameRecordingState;
class CExtSender;
class CMetr3D;
class CTDTSender;
class QVX_Camera;
class QVX_TrigBox;

// The recording start and stop conditions with their times split as the settings records keep
// them. Modes: 0 by the Rec / Stop Rec button, 1 after a time period, 2 at an input line.
struct StartStopConditions {
    int startMode = 0;
    int startHours = 0;
    int startMinutes = 0;
    int startSeconds = 30;
    int startInput = -1;
    int stopMode = 0;
    int stopHours = 0;
    int stopMinutes = 1;
    int stopSeconds = 0;
    int stopInput = -1;
    double startTotalSeconds = 30.0;
    double stopTotalSeconds = 60.0;

    void Reset() { *this = StartStopConditions{}; }
    // Both totals from their hour, minute and second fields.
    void UpdateSeconds();
    bool operator==(const StartStopConditions&) const = default;
};

class CMainFrameRecordOwners : public RecordBuilderValues,
                               public RecordApplyTarget,
                               public StoreLiveValues,
                               public StoreRecordTarget {
public:
    // How an LED current from a file reaches the trigger box.
    enum class LedPath {
        None,     // not applied (Cameras with the box closed, Files while sessions are added)
        Request,  // posted to the box's worker (Cameras configuration, box open)
        Store,    // kept in the box's LED table with the enabled flag (Files while viewing)
    };

    // Where the owned values live. Every member may be left empty; the default is the running
    // system's object.
    struct Links {
        // The frame's recording state: folder, conditions and external sender (default: the
        // live main frame's; none without a frame).
        std::function<MainFrameRecordingState*()> recording;
        // The folder setter (default: the live main frame's, which hands the folder to the
        // recorders too; with a recording link of its own: that state's folder).
        std::function<void(const std::string&)> setRecordingFolder;
        std::function<QVX_TrigBox*()> trigBox;         // default g_pTrigBox
        std::function<QVX_Camera*(int source)> camera;  // default the camera host's camera
        std::function<CVantorEdition()> edition;        // default the sources' edition
        std::function<LedPath()> ledPath;               // default from configuration and box
        std::function<int()> sourceCount;               // default the active sources
    };

    explicit CMainFrameRecordOwners(Links links = {});

    // The next owners of the records these owners do not hold (not owned).
    void SetNext(RecordBuilderValues* values, RecordApplyTarget* target)
    {
        m_nextValues = values;
        m_nextTarget = target;
    }
    void SetNextStore(StoreLiveValues* values, StoreRecordTarget* target)
    {
        m_nextStoreValues = values;
        m_nextStoreTarget = target;
    }
    Links& GetLinks() { return m_links; }

    // The start and stop conditions. SetConditions also updates the recording state's view of
    // them (kinds, inputs, start delay).
    const StartStopConditions& GetConditions() const { return m_conditions; }
    void SetConditions(const StartStopConditions& conditions);
    // The file play speed of a source (0 to 5).
    int GetFilePlaySpeed(int source) const;

    // ---- RecordBuilderValues ----
    std::optional<std::vector<uint8_t>> Payload(int32_t id, int source) override;
    int ListCount(int32_t id, int source) override;
    std::optional<std::vector<uint8_t>> ListPayload(int32_t id, int source, int i) override;
    int32_t CameraRecordId(int source) override;
    int SourceCount() override;
    int FilePlaySpeed() override { return GetFilePlaySpeed(0); }
    FileSettings FileSettingsOf(int source) override { return NextValues().FileSettingsOf(source); }

    // ---- RecordApplyTarget ----
    void Apply(int view, const SettingsRecord& record) override;
    void SetFilePlaySpeed(int source, int speed) override;

    // ---- StoreLiveValues ----
    std::optional<std::vector<uint8_t>> Payload(uint16_t type, int32_t source) override;
    int ListCount(uint16_t type, int32_t source) override;
    std::optional<std::vector<uint8_t>> ListPayload(uint16_t type, int32_t source, int i) override;
    std::optional<ImageAdjust> ImageAdjustment(int source) override { return NextStoreValues().ImageAdjustment(source); }
    std::optional<ExternalSender> ExternalDataSender() override;

    // ---- StoreRecordTarget ----
    void Apply(uint16_t type, int32_t source, std::span<const uint8_t> payload) override;
    void RequestTriggerBoxFrameRate(int fps) override;
    void SetStoreSourceCount(int count) override { NextStoreTarget().SetStoreSourceCount(count); }
    bool IsMotionMeasureOn(int source) override { return NextStoreTarget().IsMotionMeasureOn(source); }

    // The owned appliers, as the records and the text blocks give their values.
    void ApplyRecordingFolder(const std::string& folder);
    // Modes outside 0 to 2 keep the current mode; times and inputs are taken. v1 (1082): the
    // modes are flags and the inputs are kept.
    void ApplyConditions(int startMode, int startHours, int startMinutes, int startSeconds,
                         std::optional<int> startInput, int stopMode, int stopHours, int stopMinutes,
                         int stopSeconds, std::optional<int> stopInput);
    // led is 0-based. False when the current was refused or not applied.
    bool ApplyLedCurrent(int led, double current, bool enabled);
    // system -1 none, 0 TDT (others keep the current system); a name "NoName" or empty keeps
    // the name. reconnectWhenSame: a text file reconnects a sender that is not connected even
    // when the name is the same.
    void ApplyExternalSender(int32_t system, const std::string& name, bool reconnectWhenSame);
    // The factory state of the external data sender: disconnected (C213 when it was connected),
    // host "0.0.0.0", no external system. Nothing without a sender.
    void ResetExternalSender();

private:
    struct CameraValues {
        int frameRate = 0;
        int frameWidth = 0;
        int frameHeight = 0;
        int gain = 0;
        int autoBrightness = 0;
        int brightness = 0;
        int whiteBalanceRed = 0;
        int whiteBalanceBlue = 0;
        float shutter = 0.0f;
    };
    // The camera values of a camera record and the record of camera values, one pair for the
    // settings records and the store's layouts (which also name the source) of the three
    // camera models; the monochrome layouts have no white balance.
    template <class R> static CameraValues ValuesOf(const R& r);
    template <class R> static R RecordOf(const CameraValues& v, int32_t source);
    // The encoded record R of the source's camera values, when its camera is of model id.
    template <class R> std::optional<std::vector<uint8_t>> CameraPayload(int source, int32_t id) const;
    MainFrameRecordingState* Recording() const;
    QVX_TrigBox* TrigBox() const;
    QVX_Camera* Camera(int source) const;
    CVantorEdition Edition() const;
    LedPath CurrentLedPath() const;
    CExtSender* Sender() const;
    std::string RecordingFolder() const;
    // The record id of the source's camera by model (1079, 1081, 1108), 0 without one.
    int32_t CameraIdOf(int source) const;
    std::optional<CameraValues> ReadCamera(int source) const;
    // Applies camera values of record id to the source's camera when it is of that model, else
    // to the processor's stored camera settings when it keeps them.
    void ApplyCamera(int source, int32_t id, const CameraValues& values);
    // The LED table entry i of the box: number (1-based), name, current, maximum, enabled.
    bool ReadLed(int i, int& number, std::string& name, double& current, double& maximum, bool& enabled) const;
    int LedCount() const;
    // What a reconnect of the external sender did, logged once the sender's lock is released:
    // the C213 text of a disconnection (empty: none), the connect's result (-1: none tried).
    struct SenderReport {
        std::string disconnected;
        int result = -1;
        std::string name;
        std::string address;
    };
    // Under the sender's lock: disconnects a connected link, then connects it again when the
    // TDT system is chosen.
    SenderReport ReconnectSender(CExtSender& sender);
    static std::string SenderDisconnectText(CTDTSender& tdt);
    // C213 for a disconnection, then C214 or C985-C987 for the connect's result.
    static void ReportSender(const SenderReport& report);

    // The next owners; without them the end of the owners (recordchainend.h).
    RecordBuilderValues& NextValues() { return m_nextValues ? *m_nextValues : TheRecordChainEnd(); }
    RecordApplyTarget& NextTarget() { return m_nextTarget ? *m_nextTarget : TheRecordChainEnd(); }
    StoreLiveValues& NextStoreValues() { return m_nextStoreValues ? *m_nextStoreValues : TheStoreChainEnd(); }
    StoreRecordTarget& NextStoreTarget() { return m_nextStoreTarget ? *m_nextStoreTarget : TheStoreChainEnd(); }

    Links m_links;
    StartStopConditions m_conditions;
    std::array<int, kMaxVideoSources> m_playSpeed{};
    RecordBuilderValues* m_nextValues = nullptr;
    RecordApplyTarget* m_nextTarget = nullptr;
    StoreLiveValues* m_nextStoreValues = nullptr;
    StoreRecordTarget* m_nextStoreTarget = nullptr;
};

// The owners of the program's settings records in the order they are asked. Settings records
// (a recording's chunk, text files): the processors' values and target (ProcessorRecordValues
// and ProcessorRecordTarget, made where they are used) hand on to the frame's owners. Binary
// store: the frame's owners, then the processors', then the 3D reconstruction's. Every chain
// ends in the end of the owners (recordchainend.h), which names a record nobody owns.
struct FrameRecordOwnerChains {
    // links: where the frame's owned values live; reconstruction: default g_pMetr3D.
    explicit FrameRecordOwnerChains(CMainFrameRecordOwners::Links links = {},
                                    std::function<CMetr3D*()> reconstruction = {});
    FrameRecordOwnerChains(const FrameRecordOwnerChains&) = delete;
    FrameRecordOwnerChains& operator=(const FrameRecordOwnerChains&) = delete;

    CMainFrameRecordOwners frame;
    ProcessorStoreOwners processors;
    Reconstruction3DStoreOwners reconstruction;

    // The target for the record-set applier: the processors' records, then the frame's owners.
    // Valid until the next call (it is rebuilt for the sources' current edition).
    RecordApplyTarget* ApplyTarget();

private:
    std::optional<ProcessorRecordTarget> m_applyTarget;
};
