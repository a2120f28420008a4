// The ids of the main window's panes in one place: the status bar's panes (50145 to 50159, made
// at the first activation) and the docking panes that exist once. The per-source docking panes
// have their tables in the pane registry (mainfrm_panereg.h: SourcePaneId, MatchPaneId).
#pragma once

#include "platform/win/windef.h"

// The status bar's panes, left to right.
namespace StatusPaneId {
inline constexpr UINT Maker = 50145;         // the maker's name
inline constexpr UINT Io = 50146;            // the trigger box's inputs and outputs
inline constexpr UINT RecordIcon = 50147;    // the recording indicator's bitmap
inline constexpr UINT DvrStatus = 50149;     // " DVR Status ": the recording status text
inline constexpr UINT Progress = 50150;      // the recording and job progress
inline constexpr UINT Fdm = 50151;           // the frames written to disk and the free disk space
inline constexpr UINT Drops = 50152;         // the dropped frames
inline constexpr UINT RemotePause = 50153;   // the remote pause input
inline constexpr UINT RemoteRecord = 50154;  // the remote recording input
inline constexpr UINT Objects = 50155;       // the tracked objects too large
inline constexpr UINT Fps = 50156;           // the frame rate
inline constexpr UINT FrameSize = 50157;     // " WxH "
inline constexpr UINT StatusText = 50158;    // the status text: settings file, camera start, ...
inline constexpr UINT Queue = 50159;         // the frames queued for the recorders (MQU)
}  // namespace StatusPaneId

// The docking panes that exist once.
namespace PaneId {
inline constexpr int EventStatistics = 913;
inline constexpr int GlobalConfig = 914;
inline constexpr int GlobalCombo = 915;
inline constexpr int Experiments = 1010;
inline constexpr int Sessions = 1011;
inline constexpr int SingleTrack = 1012;
inline constexpr int GroupTrack = 1013;
inline constexpr int Chart = 1014;
inline constexpr int InputEvents = 1015;
inline constexpr int AnalysisParameters = 1016;
inline constexpr int Table = 1017;
inline constexpr int PhotoGraphFirst = 1040;  // graph g = 0..5 is pane 1040 + g
inline constexpr int PhotoGraphLast = 1045;
inline constexpr int Wizard = 32823;
inline constexpr int Properties3D = 33242;
inline constexpr int View3D = 33244;
inline constexpr int BehaviorDefinitions = 33249;
inline constexpr int VideoEdit = 33253;
inline constexpr int BehaviorOccurrences = 33260;
inline constexpr int Messages = 46063;
}  // namespace PaneId
