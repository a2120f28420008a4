// Damaged track files: a loop over copies of a valid file with mutated bytes (the record and
// point counts of the header among them) through every reader the views and the model use. None
// may crash or ask for more memory than the file holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "support/temp_dir.h"
#include "vantor3/model/experiment.h"
#include "vantor3/model/trackformat.h"
#include "vantor3/panes/trackviews/trackimage.h"

namespace {

std::vector<std::uint8_t> ValidTrack()
{
    QVX_TrackHeader h;
    h.records = 40;
    h.kind = QVX_TrackHeader::kKindLeds;
    h.points = 2;
    h.slots[0] = h.slots[1] = 1;
    const auto head = EncodeTrackHeader(h);
    std::vector<std::uint8_t> bytes(head.begin(), head.end());
    for (int i = 0; i < h.records; ++i) {
        QVX_TrackRecord r;
        r.frame = i;
        r.time = i / 30.0;
        r.xy = {static_cast<float>(i), 10.0f, 5.0f, static_cast<float>(i)};
        AppendTrackRecord(h, r, bytes);
    }
    return bytes;
}

} // namespace

TEST(TrackFileFuzz, mutated_track_files_never_crash_the_readers)
{
    norv::test::TempDir dir;
    const std::vector<std::uint8_t> valid = ValidTrack();
    std::mt19937 random(20261227);
    QVX_Experiment e;
    auto s = std::make_unique<QVX_Trial>();
    s->m_trackFile = "S.kttk";
    s->m_recordedFileCount = 1;
    e.m_sessions.push_back(std::move(s));
    const std::string folder = dir.path().string() + "/";
    const std::string path = folder + "S.kttk";
    QVX_TrackImage image;
    ASSERT_TRUE(image.Allocate(64, 64));

    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> bytes = valid;
        // Header counts set to extremes in some rounds, random bytes anywhere in the others.
        if (round % 4 == 0) {
            const std::int32_t counts[] = {0x7FFFFFFF, -1, 1 << 30, 12, 64, 65};
            const std::int32_t v = counts[random() % 6];
            const std::size_t at = (random() % 2) ? 4 : 12;
            for (int b = 0; b < 4; ++b)
                bytes[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) >> (8 * b)) & 0xFF);
        } else {
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int c = 0; c < changes; ++c)
                bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        }
        if (round % 7 == 0)
            bytes.resize(random() % bytes.size());  // cut short, down to nothing
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

        QVX_TrackHeader h;
        if (ReadTrackFileHeader(path, h)) {
            QVX_TrackFileSpan span{h, 0, static_cast<std::uint32_t>(h.records)};
            const int drawn = DrawTrackFile(image, path, span, {0xFF0000, 0x00FF00}, QVX_TrackTransform{}, nullptr);
            EXPECT_LE(static_cast<std::size_t>(drawn) * h.RecordBytes(), bytes.size()) << "round " << round;
        }
        (void)e.ReadSessionTrackLength(0, folder);
        EXPECT_LE(e.GetShortestTrackFrameCount(folder, 8), bytes.size()) << "round " << round;
    }
}
