// The synchronised data as the external data sender sends them: one point per object of the
// tracking mode with the missing mark, every camera's events, the frame's own mode; and the
// synchronisation ring after a switch of the tracking mode.
#include "vantor3/model/extsender.h"
#include "vantor3/processing/syncqueue.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void Append(std::vector<std::uint8_t>& v, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        v.push_back(static_cast<std::uint8_t>(b));
}

void AppendF32(std::vector<std::uint8_t>& v, float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

QVX_SyncSlot Slot(int frame, int mode, std::vector<std::uint8_t> found, std::vector<std::pair<float, float>> positions,
                  std::vector<std::uint8_t> events)
{
    QVX_SyncSlot s;
    s.frameNumber = frame;
    s.sourceFrame = static_cast<std::uint32_t>(frame);
    s.frameTime = frame / 4.0;
    s.trackingMode = mode;
    s.found = std::move(found);
    s.positions = std::move(positions);
    s.events = std::move(events);
    return s;
}

} // namespace

// Three LEDs on two cameras, the middle LED lost on camera 0 and all of them on camera 1; two
// events on camera 0's source and one on camera 1's. The bytes are written out from the layout.
TEST(SyncPacketToSender, every_object_keeps_its_slot_and_the_bytes_follow_the_layout)
{
    QVX_SyncPacket packet;
    packet.frameNumber = 6;
    packet.matched = true;
    packet.views = {0, 3};
    packet.slots = {Slot(6, 2, {1, 0, 1}, {{10.5f, 20.0f}, {30.0f, 40.25f}}, {1, 0}),
                    Slot(6, 2, {0, 0, 0}, {}, {1})};
    TdtFrame frame;
    FillTdtFrame(packet, frame);
    ASSERT_EQ(frame.cameraPoints.size(), 2u);
    ASSERT_EQ(frame.cameraPoints[0].size(), 3u) << "one point per LED, found or not";
    EXPECT_EQ(frame.cameraPoints[0][1].x, kTdtMissingCoordinate);
    EXPECT_EQ(frame.cameraPoints[0][2].x, 30.0f) << "the third LED stays the third";
    EXPECT_EQ(frame.trackingMode, 2);

    std::vector<std::uint8_t> golden;
    Append(golden, {'N', 'V', 'T', 'D', 1, 0, 1, 0, 9, 0, 0, 0});
    // payload: 4 + 8 + 4 + 2 + (2 + 24) + (2 + 24) + 2 + (2 + 3) = 77
    Append(golden, {77, 0, 0, 0});
    Append(golden, {6, 0, 0, 0});
    Append(golden, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F});  // 1.5 seconds
    Append(golden, {2, 0, 0, 0});                    // the frames' own mode: LEDs
    Append(golden, {2, 0});                          // two cameras
    Append(golden, {3, 0});
    AppendF32(golden, 10.5f);
    AppendF32(golden, 20.0f);
    Append(golden, {0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x80, 0xBF});  // (-1, -1): LED 2 missing
    AppendF32(golden, 30.0f);
    AppendF32(golden, 40.25f);
    Append(golden, {3, 0});
    for (int k = 0; k < 3; ++k)
        Append(golden, {0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x80, 0xBF});
    Append(golden, {0, 0});           // no 3D markers
    Append(golden, {3, 0, 1, 0, 1});  // camera 0's two events, then camera 1's one
    // The sender was last told another mode: the frame's own one goes out.
    EXPECT_EQ(EncodeTdtFrame(9, frame.trackingMode >= 0 ? frame.trackingMode : 4, frame), golden);
}

TEST(SyncPacketToSender, found_flags_without_positions_never_read_past_the_list)
{
    QVX_SyncPacket packet;
    packet.frameNumber = 1;
    packet.matched = true;
    packet.views = {0};
    packet.slots = {Slot(1, 3, std::vector<std::uint8_t>(12, 1), {{1.0f, 2.0f}}, {})};
    TdtFrame frame;
    FillTdtFrame(packet, frame);
    ASSERT_EQ(frame.cameraPoints[0].size(), 12u);
    EXPECT_EQ(frame.cameraPoints[0][0].x, 1.0f);
    for (std::size_t k = 1; k < 12; ++k)
        EXPECT_LT(frame.cameraPoints[0][k].x, 0.0f) << "marker " << k;
}

TEST(SyncDataQueue, a_slot_of_a_new_tracking_mode_empties_the_ring_and_becomes_its_payload_type)
{
    QVX_SyncDataQueue q;
    q.Init(2);
    for (int n = 0; n < 5; ++n)
        q.Push(Slot(n, 2, {1, 1, 1}, {{1, 1}, {2, 2}, {3, 3}}, {0}));
    EXPECT_EQ(q.GetCount(), 5);
    q.Push(Slot(5, 1, {1}, {{7, 8}}, {1}));
    EXPECT_EQ(q.GetPayloadType(), 1);
    EXPECT_EQ(q.GetCount(), 1) << "the LED slots are gone";
    QVX_SyncSlot out;
    EXPECT_FALSE(q.Find(4, out));
    ASSERT_TRUE(q.Find(5, out));
    EXPECT_EQ(out.trackingMode, 1);
    EXPECT_EQ(out.events, std::vector<std::uint8_t>{1});
}
