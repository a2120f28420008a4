/* NorvClient: the client library of the recording server.
 *
 * Interface version 1 (NORVCLIENT_INTERFACE_VERSION). The interface is the flat set of the 128
 * QK_ functions below, with C linkage; nothing else is exported. A change to a function's
 * arguments or meaning raises the version.
 *
 * A program finds or starts the recording server with one of the three initialisers, then
 * sends commands, reads parameters and polls the data ring. Every function works on the
 * process's one client object:
 *   - without a client (before an initialiser, after QK_CloseClient, after a failed
 *     initialisation that dropped it) every function returns at once with its default and
 *     touches none of its arguments; the ring readers set *count to 0.
 *   - commands block the calling thread until the server's window has handled the record, or
 *     until the command time-out (5 seconds) runs out; an undelivered record is reported as a
 *     client error (the debug line "**** NorvClient error ****", at most twice per client).
 *
 * Threads: one thread at a time per client is the intended use; calls from several threads
 * are serialised by the library.
 *
 * Where the server lives:
 *   - registry HKEY_CURRENT_USER\Software\Norvek\Server\General, text values "Handle" (the
 *     server window's handle in decimal, "0" for none) and "Path" (the server program);
 *   - the server window is reached through its publication under the name "NorvekServer";
 *   - the data ring "Norvek.MMF" and the parameter block "NorvekPars.MMF" are files of those
 *     names in the per-user runtime folder ($XDG_RUNTIME_DIR, else /tmp/norv-<uid>), mapped
 *     read-only.
 *
 * Arguments: int is a signed 32-bit integer; texts are zero-terminated 8-bit strings; arrays
 * and buffers belong to the caller and hold at least the number of elements given below. A
 * null pointer is taken as "not given": an out-value behind it is not written, an input array
 * behind it is sent as zeros, an input text as empty.
 */
#ifndef NORVCLIENT_NORVCLIENT_H
#define NORVCLIENT_NORVCLIENT_H

#define NORVCLIENT_INTERFACE_VERSION 1

#if defined(NORVCLIENT_BUILDING)
#define QK_API __attribute__((visibility("default")))
#else
#define QK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The window handle of the host. It is accepted and not used. */
struct NorvWindowTag;
typedef struct NorvWindowTag* QK_HWND;

/* ---- connection ---------------------------------------------------------------------------- */

/* 1 when the client is connected to the server window and both shared-memory blocks are
 * mapped, else 0. A 0 may leave a client in place (server window found but a block missing;
 * server started but its window not found): commands and getters then report their errors.
 * Each call first closes the client left by an earlier one. */
QK_API int QK_InitClient(int clientType, QK_HWND window);
QK_API int QK_InitClientEx2(int clientType, int clientValue);
QK_API int QK_InitClientEx3(int clientType, QK_HWND window, int clientValue);
/* Sends the closing record, releases the shared memory and deletes the client. */
QK_API void QK_CloseClient(void);
/* The next ring read starts with the records written from now on; then starts the data pump. */
QK_API void QK_InitDataTransfer(void);

/* ---- raw commands -------------------------------------------------------------------------- */

/* 0 without a client, else 1, whether or not the record reached the server (an undelivered
 * record is reported as a client error, not through the result). Mode 0: time record with the
 * performance counter; mode 1: bare command 1; any other mode: the last record again. */
QK_API int QK_SendCommand(int mode);
/* Hands the caller's 260-byte record to the server unchanged. 0 without a client or for a null
 * record, else 1; a failed delivery is not reported. */
QK_API int QK_SendCommandBuffer(const void* record260);

/* ---- commands ------------------------------------------------------------------------------ */

QK_API void QK_SetThreshold(int channel, double percent);
QK_API void QK_SetThresholdAbsolute(int channel, int value);
QK_API void QK_SetNPointsWave(int points);
QK_API void QK_SetNPrePointsWave(int points);
QK_API void QK_SetSortMethod(int channel, int method);
QK_API void QK_SetNumUnits(int channel, int units);
QK_API void QK_SetBox(int channel, int unit, int box, const int values4[4]);
/* Carries `count` and at most 122 of the values. */
QK_API void QK_LoadTemplate(int channel, int unit, int count, const short* values);
QK_API void QK_LoadTemplFit(int channel, int unit, int fit);
QK_API void QK_SetUnit(int channel, int unit);
QK_API void QK_SelectDSPOUT(int output);
QK_API void QK_DeselectDSPOUT(int output);
/* Texts of QK_SaveConfiguration and QK_SendSerialCommand are cut at 256 bytes,
 * QK_SetRecordingFileName at 252 (the record's room); a cut text arrives without its zero. */
QK_API void QK_SaveConfiguration(const char* fileName);
/* Carries at most 62 of the values. */
QK_API void QK_SetPCA(int channel, int unit, int count, const int* values);
QK_API void QK_SetValidPCA(int channel, int valid);
QK_API void QK_StartDataPump(void);
QK_API void QK_SetMinMax(int channel, const int values20[20]);
QK_API void QK_SetGain(int channel, int gain);
QK_API void QK_SetFilter(int channel, int filter);
/* Names carry at most 31 characters. */
QK_API void QK_SetName(int channel, const char* name);
QK_API void QK_WFRateOn(void);
QK_API void QK_WFRateOff(void);
QK_API void QK_SetWFRateGlobal(int rate);
QK_API void QK_SetWFRate(int channel, int rate);
QK_API void QK_SetGainGlobal(int gain);
QK_API void QK_SetFilterGlobal(int filter);
QK_API void QK_SetEventName(int event, const char* name);
QK_API void QK_SetNPointsSort(int channel, int points);
QK_API void QK_XON(int a, int b);
QK_API void QK_XOF(int a);
QK_API void QK_X64(void);
QK_API void QK_OON(int a, int b);
QK_API void QK_OOF(int a);
QK_API void QK_SendSerialCommand(const char* text);
QK_API void QK_SetMode(int mode);
QK_API void QK_StartRecording(void);
QK_API void QK_SetSlowFreq(int frequency);
QK_API void QK_SetSlowChannels(const int values16[16]);
QK_API void QK_SetSlowChanGains(const int values16[16]);
QK_API void QK_RestartDataAcq(void);
QK_API void QK_StopDataPump(void);
QK_API void QK_StopRecording(void);
QK_API void QK_SendUserEvent(int event);
QK_API void QK_SetActiveChannel(int channel);
QK_API void QK_OOF_Ex(int a, int b);
QK_API void QK_SetSlowChannels64(const int values64[64]);
QK_API void QK_SetSlowChanGains64(const int values64[64]);
QK_API void QK_SetSlowChanName(int channel, const char* name);
QK_API void QK_EnableExtLevelStartStop(int enable);
QK_API void QK_SetThresholdEnabled(int channel, int enabled);
QK_API void QK_SetSlowChannels256(const int values256[256]);
QK_API void QK_SetSlowChanGains256(const int values256[256]);
QK_API void QK_SetNIDAQCardSlow4(const int values4[4]);
QK_API void QK_SetSlowChanPreampGains256(const int values256[256]);
QK_API void QK_OON_Ex(int a, int b, int c);
QK_API void QK_SetMEAPreampMonitorChan(int channel);
QK_API void QK_SetMEAPreampNumDIChans(int count);
QK_API void QK_SendUserEventWord(int word);
QK_API void QK_SetRecordingFileName(const char* fileName);
/* The time stamp is 40 bits: its low 32 bits and its high 8 bits (units of 1/40000 s). */
QK_API void QK_SetTime0(int timeLow, int timeHigh);
QK_API void QK_EmitTIMWord(int word);
QK_API void QK_StartRecordingEx(int mode);
QK_API void QK_SendTimestampedUserEventWord(int word, int timeLow, int timeHigh);

/* ---- parameter getters --------------------------------------------------------------------- */

QK_API int QK_GetActiveChannel(void);
QK_API void QK_GetChannelInfo(int* a, int* b, int* c);
QK_API void QK_GetGlobalPars(int* a, int* b, int* c, int* d);
QK_API void QK_GetGlobalParsEx(int* a, int* b, int* c, int* d, int* e);
QK_API int QK_GetTimeStampTick(void);
QK_API int QK_GetTIMClockFreq(void);
QK_API int QK_GetPollingInterval(void);
QK_API void QK_GetOUTInfo(int* a, int* b);
QK_API void QK_GetOUTInfoEx(int* a, int* b, int* c, int* d);
QK_API int QK_SWHStatus(void);
QK_API int QK_IsPelmarRunning(void);
QK_API int QK_IsElClientRunning(void);
QK_API int QK_IsDSPProgramLoaded(void);
QK_API int QK_IsLongWaveMode(void);
QK_API int QK_IsNidaqServer(void);
QK_API int QK_IsNIDAQEnabled(void);
QK_API int QK_IsNIDAQmx(void);
QK_API int QK_GetNIDAQBitsPerSample(void);
QK_API int QK_GetNIDAQNumChannels(void);
QK_API int QK_GetNIDAQBandwidth(void);
QK_API void QK_GetNumNIDAQCards(int* cards);
QK_API void QK_GetNIDAQCardSlow4(int values4[4]);
QK_API void QK_GetNIDAQChannelBlocks(int* a, int* b, int* c, int* d);
/* Arrays of 128 ints: DSP channels 1 to 128 in order. */
QK_API void QK_GetSIG(int values128[128]);
QK_API void QK_GetGain(int values128[128]);
QK_API void QK_GetFilter(int values128[128]);
QK_API void QK_GetThreshold(int values128[128]);
QK_API void QK_GetMethod(int values128[128]);
QK_API void QK_GetNumUnits(int values128[128]);
QK_API void QK_GetNPointsSort(int values128[128]);
/* Name buffers hold at least 32 bytes; exactly 31 bytes are written, zero-padded (a name of 31
 * characters or more arrives without its zero). A channel (1-128), event (0-512) or slow
 * channel (0-255) outside its range gives an empty name. */
QK_API void QK_GetName(int channel, char* name32);
QK_API void QK_GetEventName(int event, char* name32);
QK_API int QK_GetNumContinuousChans(void);
/* The buffer holds at least 36 bytes: at most 35 characters and the zero. */
QK_API void QK_GetContinuousChanName(int index, char* name36);
QK_API int QK_GetContinuousChanRate(int index);
QK_API float QK_GetContinuousChanVoltageScaler(int index);
QK_API void QK_GetSlowChanName(int channel, char* name32);
QK_API void QK_GetSlowInfo(int* frequency, int values16[16], int gains16[16]);
QK_API void QK_GetSlowInfo64(int* frequency, int values64[64], int gains64[64]);
QK_API void QK_GetSlowInfo256(int rates4[4], int values256[256], int gains256[256]);

/* ---- data-ring readers --------------------------------------------------------------------- */

/* *count holds, on entry, the most records the caller takes (the buffer's room) and, on
 * return, the number copied. Each call returns what was written since the previous read; when
 * more was written than the caller takes (or than the ring holds), the oldest are skipped and
 * the "lost" readers say how many. Slots: 16 bytes (time-stamp structures), 128 bytes
 * (waveform structures), 256 bytes (long waveform structures). */
QK_API void QK_GetTimeStampStructures(int* count, void* buffer);
QK_API void QK_GetTimeStampStructuresEx(int* count, void* buffer, int* word56, int* word60);
/* With includeType5 0, records of type 5 are neither copied nor counted. */
QK_API void QK_GetTimeStampStructuresEx2(int* count, void* buffer, int includeType5);
QK_API void QK_GetTimeStampArrays(int* count, short* types, short* channels, short* units,
                                  int* timeStamps);
QK_API void QK_GetWaveFormStructures(int* count, void* buffer);
QK_API void QK_GetWaveFormStructuresEx(int* count, void* buffer, int* word36, int* lost);
QK_API void QK_GetWaveFormStructuresEx2(int* count, void* buffer, int* word36, int* lost,
                                        int* word56, int* word60);
QK_API void QK_GetLongWaveFormStructures(int* count, void* buffer, int* word36, int* lost);
QK_API void QK_GetLongWaveFormStructuresEx2(int* count, void* buffer, int* word36, int* lost,
                                            int* word56, int* word60);

/* ---- kept for older programs: they do nothing and leave their arguments untouched ---------- */

QK_API void QK_GetBoxes(int a, int b);
QK_API void QK_GetMinMax(int a, int b);
QK_API void QK_GetTemplateFit(int a, int b);
QK_API void QK_GetPC(int a, int b, int c);
QK_API void QK_GetTemplate(int a, int b, int c);
QK_API void QK_GetGlobalWFRate(int a);
QK_API void QK_GetValidPCA(int a);
QK_API void QK_GetWFRate(int a);
QK_API void QK_LoadConfiguration(int a);

#ifdef __cplusplus
}
#endif

#endif /* NORVCLIENT_NORVCLIENT_H */
