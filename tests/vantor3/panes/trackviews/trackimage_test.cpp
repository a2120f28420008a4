// The track image: thick lines and their clipping, zone outlines, and track files drawn from
// their records.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/support/temp_dir.h"
#include "vantor3/model/zone.h"
#include "vantor3/panes/trackviews/trackimage.h"

namespace {

constexpr std::uint32_t kRed = 0xFF0000;

// The rows of column x that hold the colour.
std::vector<int> RowsAt(const QVX_TrackImage& image, int x, std::uint32_t colour)
{
    std::vector<int> rows;
    for (int y = 0; y < image.Height(); ++y)
        if (image.PixelAt(x, y) == colour)
            rows.push_back(y);
    return rows;
}

int Count(const QVX_TrackImage& image, std::uint32_t colour)
{
    int n = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            n += image.PixelAt(x, y) == colour ? 1 : 0;
    return n;
}

TEST(TrackImage, ThickLinesShiftAcrossTheirDirectionAndNeverTouchTheFirstRowOrColumn)
{
    QVX_TrackImage image;
    ASSERT_TRUE(image.Allocate(40, 30));
    image.DrawLine(10, 10, 20, 10, 3, kRed);
    EXPECT_EQ(RowsAt(image, 10, kRed), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(RowsAt(image, 20, kRed), (std::vector<int>{10, 11, 12}));
    EXPECT_TRUE(RowsAt(image, 21, kRed).empty());
    EXPECT_EQ(Count(image, kRed), 33);

    image.FillBytes(0);
    image.DrawLine(20, 10, 10, 10, 3, kRed);  // right to left: the copies go down
    EXPECT_EQ(RowsAt(image, 15, kRed), (std::vector<int>{8, 9, 10}));

    image.FillBytes(0);
    image.DrawLine(0, 0, 0, 20, 1, kRed);  // on the first column
    image.DrawLine(0, 0, 20, 0, 1, kRed);  // on the first row
    EXPECT_EQ(Count(image, kRed), 0);
    image.DrawLine(-5, 5, 50, 5, 1, kRed);  // beyond both sides: only the inside, x = 1 to 39
    EXPECT_EQ(Count(image, kRed), 39);

    // The fourth byte of a pixel is never written.
    image.Data()[(5 * 40 + 7) * 4 + 3] = 0x5A;
    image.DrawLine(1, 5, 30, 5, 1, 0x00FF00);
    EXPECT_EQ(image.Data()[(5 * 40 + 7) * 4 + 3], 0x5A);
    EXPECT_EQ(image.Header().bitCount, 32);
    EXPECT_EQ(image.Header().height, 30);  // positive: bottom-up rows
}

TEST(TrackImage, CellClipsLinesStrictlyInsideItsBorder)
{
    QVX_TrackImage image;
    ASSERT_TRUE(image.Allocate(60, 40));
    const QVX_TrackCell cell{20, 10, 20, 15};
    image.DrawLine(1, 15, 59, 15, 1, kRed, &cell);
    // x from 21 to 39 only.
    EXPECT_EQ(Count(image, kRed), 19);
    EXPECT_NE(image.PixelAt(21, 15), 0u);
    EXPECT_EQ(image.PixelAt(20, 15), 0u);
    EXPECT_EQ(image.PixelAt(40, 15), 0u);
    image.FillBytes(0);
    image.DrawCellBorder(cell, QVX_TrackImage::kWhite);
    EXPECT_EQ(image.PixelAt(21, 11), QVX_TrackImage::kWhite);
    EXPECT_EQ(image.PixelAt(39, 24), QVX_TrackImage::kWhite);
    EXPECT_EQ(image.PixelAt(30, 17), 0u);
}

TEST(TrackImage, ZoneOutlinesCloseEveryContourAndSkipDynamicZones)
{
    QVX_Arena arena(0);
    arena.outlineColor = QVX_ZoneColor{0, 0, 255, 255};  // red
    auto triangle = std::make_unique<QVX_FreehandShape>(0, 0.0f, QVX_OpUnion, 0);
    triangle->AddPoint(10, 10);
    triangle->AddPoint(90, 10);
    triangle->AddPoint(50, 70);
    triangle->BuildContour();
    arena.AddShape(std::move(triangle));
    arena.BuildPolygon();
    auto dynamic = std::make_unique<QVX_DynamicZOI>(0);
    dynamic->outlineColor = QVX_ZoneColor{0, 255, 0, 255};
    dynamic->AddShape(std::make_unique<QVX_CircleShape>(0, 50.0f, 40.0f, 10.0f, 10.0f, 0.0f, QVX_OpUnion, 1));
    dynamic->BuildPolygon();
    arena.AddZone(std::move(dynamic));

    for (bool grouped : {false, true}) {
        arena.grouped = grouped ? 1 : 0;
        QVX_TrackImage image;
        ASSERT_TRUE(image.Allocate(106, 86));
        const QVX_TrackCell whole{0, 0, 106, 86};
        image.DrawZoneOutlines(&arena, 100, 80, whole, nullptr);
        EXPECT_GT(Count(image, kRed), 0) << grouped;
        EXPECT_EQ(Count(image, 0x00FF00), 0) << grouped;  // dynamic zones are not outlined
        // All three edges drawn: the closing edge from the apex back to the start as well. The
        // frame's y is mirrored: y = 10 lands near the top, y = 70 near the bottom.
        const int top = 86 - 6 - 10 + 3, bottom = 86 - 6 - 70 + 3;
        // The apex (50, 70) lands in column 50 + margin 3.
        EXPECT_FALSE(RowsAt(image, 53, kRed).empty());
        bool baseDrawn = false, apexDrawn = false;
        for (int y : RowsAt(image, 53, kRed)) {
            baseDrawn = baseDrawn || std::abs(y - top) <= 3;
            apexDrawn = apexDrawn || std::abs(y - bottom) <= 3;
        }
        EXPECT_TRUE(baseDrawn) << grouped;
        EXPECT_TRUE(apexDrawn) << grouped;
        bool leftEdge = false, rightEdge = false;
        for (int x = 0; x < 50; ++x)
            leftEdge = leftEdge || !RowsAt(image, x, kRed).empty();
        for (int x = 51; x < 106; ++x)
            rightEdge = rightEdge || !RowsAt(image, x, kRed).empty();
        EXPECT_TRUE(leftEdge && rightEdge) << grouped;
    }
}

std::string WriteTrackFile(const std::filesystem::path& dir, const QVX_TrackHeader& h,
                           const std::vector<std::vector<float>>& points)
{
    std::vector<std::uint8_t> bytes;
    const auto head = EncodeTrackHeader(h);
    bytes.assign(head.begin(), head.end());
    for (std::size_t i = 0; i < points.size(); ++i) {
        QVX_TrackRecord r;
        r.frame = static_cast<std::int32_t>(i);
        r.time = static_cast<double>(i) / 30.0;
        r.xy = points[i];
        AppendTrackRecord(h, r, bytes);
    }
    const std::string path = (dir / "session.kttk").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(TrackImage, TrackFilesDrawMovesAndBreakAtMissingPositions)
{
    norv::test::TempDir dir;
    QVX_TrackHeader h;
    h.records = 4;
    h.kind = QVX_TrackHeader::kKindLeds;
    h.points = 2;
    h.slots[0] = h.slots[2] = 1;
    const std::string path = WriteTrackFile(dir.path(), h,
                                            {{10, 10, 5, 5}, {30, 10, -1, 5}, {30, 20, 5, 25}, {30, 20, 5, 35}});
    QVX_TrackHeader read;
    ASSERT_TRUE(ReadTrackFileHeader(path, read));
    QVX_TrackImage image;
    ASSERT_TRUE(image.Allocate(50, 50));
    QVX_TrackFileSpan span{read, 0, 4};
    EXPECT_EQ(DrawTrackFile(image, path, span, {kRed, 0x00FF00}, QVX_TrackTransform{}, nullptr), 4);
    // Object 0: (10,10)-(30,10) and (30,10)-(30,20); the last pair did not move.
    EXPECT_EQ(image.PixelAt(20, 10), kRed);
    EXPECT_EQ(image.PixelAt(30, 15), kRed);
    // Object 1: x = -1 in record 1 breaks its track; only (5,25)-(5,35) is drawn.
    EXPECT_EQ(image.PixelAt(5, 15), 0u);
    EXPECT_EQ(image.PixelAt(5, 30), 0x00FF00u);
    // The interval: records 2 and 3 only.
    image.FillBytes(0);
    span.first = 2;
    DrawTrackFile(image, path, span, {kRed, 0x00FF00}, QVX_TrackTransform{}, nullptr);
    EXPECT_EQ(image.PixelAt(20, 10), 0u);
    EXPECT_EQ(image.PixelAt(5, 30), 0x00FF00u);
}

TEST(TrackImage, BodyFilesWithTheMotionFlagAreReadIn24ByteRecords)
{
    norv::test::TempDir dir;
    QVX_TrackHeader h;
    h.records = 3;
    h.kind = QVX_TrackHeader::kKindBody;
    h.points = 1;
    h.motion = 1;
    h.slots[0] = 1;
    ASSERT_EQ(h.RecordBytes(), 24u);
    const std::string path = WriteTrackFile(dir.path(), h, {{10, 10}, {20, 10}, {20, 30}});
    QVX_TrackHeader read;
    ASSERT_TRUE(ReadTrackFileHeader(path, read));
    QVX_TrackImage image;
    ASSERT_TRUE(image.Allocate(40, 40));
    DrawTrackFile(image, path, {read, 0, 3}, {kRed}, QVX_TrackTransform{}, nullptr);
    EXPECT_EQ(image.PixelAt(15, 10), kRed);
    EXPECT_EQ(image.PixelAt(20, 20), kRed);

    // Headers that draw nothing: no objects, no kind, no file.
    for (auto [kind, points] : {std::pair{0, 1}, std::pair{1, 0}}) {
        QVX_TrackHeader bad = h;
        bad.kind = kind;
        bad.points = points;
        bad.motion = 0;
        EXPECT_FALSE(ReadTrackFileHeader(WriteTrackFile(dir.path(), bad, {}), read)) << kind << points;
    }
    EXPECT_FALSE(ReadTrackFileHeader((dir.path() / "none.kttk").string(), read));
}

TEST(TrackImage, ScaledTracksLandInTheirCellWithTheMargin)
{
    const QVX_TrackCell cell{100, 50, 106, 86};
    const QVX_TrackTransform t = QVX_TrackTransform::ForCell(cell, 100, 80);
    EXPECT_FLOAT_EQ(t.sx, 1.0f);
    EXPECT_FLOAT_EQ(t.sy, 1.0f);
    norv::test::TempDir dir;
    QVX_TrackHeader h;
    h.records = 2;
    h.kind = QVX_TrackHeader::kKindMarkers;
    h.points = 1;
    h.slots[3] = 1;
    const std::string path = WriteTrackFile(dir.path(), h, {{10.7f, 20.2f}, {40.9f, 20.9f}});
    QVX_TrackImage image;
    ASSERT_TRUE(image.Allocate(300, 200));
    DrawTrackFile(image, path, {h, 0, 2}, {kRed}, t, &cell);
    EXPECT_EQ(image.PixelAt(113, 73), kRed);  // (10, 20) + margin 3 + cell origin
    EXPECT_EQ(image.PixelAt(143, 73), kRed);
    EXPECT_EQ(image.PixelAt(112, 73), 0u);
}

} // namespace

// A header whose record count is far beyond the file (a damaged or truncated track file) draws
// the records the file holds, without asking for memory for the ones it claims.
TEST(TrackImage, DamagedRecordCountsReadOnlyTheRecordsTheFileHolds)
{
    norv::test::TempDir dir;
    QVX_TrackHeader h;
    h.records = 3;
    h.kind = QVX_TrackHeader::kKindLeds;
    h.points = 1;
    h.slots[0] = 1;
    const std::string path = WriteTrackFile(dir.path(), h, {{10, 10}, {30, 10}, {30, 30}});
    QVX_TrackHeader read;
    ASSERT_TRUE(ReadTrackFileHeader(path, read));
    QVX_TrackImage image;
    ASSERT_TRUE(image.Allocate(50, 50));
    for (const std::uint32_t claimed : {4u, 1000000u, 0xFFFFFFF0u}) {
        image.FillBytes(0);
        EXPECT_EQ(DrawTrackFile(image, path, {read, 0, claimed}, {kRed}, QVX_TrackTransform{}, nullptr), 3) << claimed;
        EXPECT_EQ(image.PixelAt(30, 20), kRed) << claimed;
    }
    // A span that starts after the last record draws nothing.
    EXPECT_EQ(DrawTrackFile(image, path, {read, 5, 0xFFFFFFF0u}, {kRed}, QVX_TrackTransform{}, nullptr), 0);
}
