// IRecordingSettingsBuilder: builds the settings chunk ("NVST") that a recording of one source
// carries: the source's settings records, as the settings layer writes them. The recorder side
// (QVX_RecorderAdapter) only copies the built bytes into the recorder before the recording's
// files open; what goes into the chunk is decided above the processor. The main frame hands the
// settings layer's builder to each processor when it creates the processor's recorder, and a
// processor refuses to make a recorder without one.
#pragma once

#include <cstdint>
#include <vector>

class IRecordingSettingsBuilder {
public:
    virtual ~IRecordingSettingsBuilder() = default;
    // The chunk of a recording of source `source`, padded to an even length; empty for a source
    // that does not exist. Called on the thread that arms or starts the recording, with the
    // processor's lock held.
    virtual std::vector<std::uint8_t> BuildRecordingSettingsChunk(int source) = 0;
};
