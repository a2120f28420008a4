// A session's track file as the recorder leaves it, for the tests that need a session with a
// length: `records` records of one LED point at (5, 5), one second apart from 1 s on, so the
// session lasts `records` seconds.
#pragma once

#include "vantor3/model/trackformat.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace norv::test {

inline void WriteTrackFile(const std::filesystem::path& path, int records = 2)
{
    QVX_TrackHeader h;
    h.records = records;
    h.kind = QVX_TrackHeader::kKindLeds;
    h.points = 1;
    h.slots[0] = 1;
    const auto head = EncodeTrackHeader(h);
    std::vector<std::uint8_t> track(head.begin(), head.end());
    for (int i = 0; i < records; ++i) {
        QVX_TrackRecord r;
        r.frame = i;
        r.time = 1.0 + i;
        r.xy = {5.0f, 5.0f};
        AppendTrackRecord(h, r, track);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(track.data()), static_cast<std::streamsize>(track.size()));
}

}  // namespace norv::test
