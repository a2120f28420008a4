// The 3D reconstruction's records of the binary store (10071 options, 10061 connections): a
// save, the reconstruction back to its defaults, a load through the real reader gives every
// value back; a hand-built 10071 reaches its fields; a store-wide record no owner takes is named
// in the log.
#include "vantor3/core/norvlog.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/store3downers.h"
#include "vantor3/formats/storerecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <sstream>

using namespace settings;

namespace {

// Subscribes for exactly its own lifetime. The log is given a pointer to this object, so it must
// stay at one address until the destructor takes the pointer back. OnLogEntry and Take both touch
// texts, so each holds m while it does.
class LogLines : public NorvLogSubscriber {
public:
    LogLines() { TheNorvLog().AddSubscriber(this); }
    ~LogLines() override { TheNorvLog().RemoveSubscriber(this); }
    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        std::scoped_lock lock(m);
        texts.emplace_back(message);
    }
    std::vector<std::string> Take()
    {
        std::scoped_lock lock(m);
        return std::exchange(texts, {});
    }
    std::mutex m;
    std::vector<std::string> texts;
};

class Store3DTest : public ::testing::Test {
protected:
    // metr is new for each test, but the display settings are global and would carry over into the
    // next one.
    void TearDown() override { g_VisualizStruct3D = QVX_VisualizStruct3D(); }

    // Flattens the listed fields into one string, so a single comparison covers them and a failure
    // prints both sides. The second connection of the save test, for example, reads "[5 Tail 1 3
    // 200,100,51]".
    std::string State()
    {
        std::ostringstream s;
        const QVX_VisualizStruct3D& v = g_VisualizStruct3D;
        s << metr.maxRayGap << ' ' << metr.maxEpipolarResidual << ' ' << metr.writeLiveData << ' ' << metr.useDvtFiles
          << ' ' << int(v.connect3DPoints) << ' ' << int(v.show3DTrajectory) << ' ' << v.GetPointSize() << ' '
          << v.connectionsWidth;
        const CMrkConnect& c = metr.markerConnections;
        for (int i = 0; i < c.GetCount(); ++i) {
            uint8_t r = 0, g = 0, b = 0;
            c.GetConnectionColor(i, r, g, b);
            s << " [" << c.GetConnectionId(i) << ' ' << c.GetConnectionName(i) << ' ' << c.GetConnectionMarker1(i) << ' '
              << c.GetConnectionMarker2(i) << ' ' << int(r) << ',' << int(g) << ',' << int(b) << ']';
        }
        return s.str();
    }
    // The index is new on each call, so two saves of equal values start alike and their bytes can
    // be compared.
    std::vector<uint8_t> Save()
    {
        SettingsIndex index;
        SettingsStoreWriter w(index, &owners);
        ByteWriter out;
        w.WriteCommonSettings(out);
        w.WriteRecord(out, 10071, -1);
        w.Write3DConnections(out);
        return out.Take();
    }
    // ASSERT_TRUE and ASSERT_FALSE return from this helper only; the calling test goes on with the
    // failure recorded.
    void Load(std::span<const uint8_t> store, bool threeD)
    {
        SettingsIndex index;
        BinaryReaderOptions o;
        o.edition = *CVantorEdition::Parse("BCFG");
        o.target = &owners;
        SettingsBinaryReader reader(index, o);
        ByteReader r(store);
        int sources = 0, mode = 0;
        reader.Reset();
        ASSERT_TRUE(reader.ReadHeader(r, sources, mode));
        // Set after Reset and before ApplyAll, the flag decides whether the 3D records reach
        // owners: with false, the first load in the save test must change nothing.
        reader.threeDSettings = threeD;
        reader.ApplyAll(r);
        ASSERT_FALSE(reader.Damaged()) << reader.Problem();
    }
    void Defaults()
    {
        metr.ResetToDefaults();
        // Assigned after ResetToDefaults, so these three hold whatever it leaves. Each differs
        // from the value the save test stores: 5.0 against 2.5, 0.05 against 0.125, false against
        // true.
        metr.maxRayGap = 5.0;
        metr.maxEpipolarResidual = 0.05;
        metr.useDvtFiles = false;
        g_VisualizStruct3D = QVX_VisualizStruct3D();
    }

    CMetr3D metr;
    // The callback captures this and gives out the address of metr. Being declared after metr,
    // owners is destroyed before it.
    Reconstruction3DStoreOwners owners{[this] { return &metr; }};
};

TEST_F(Store3DTest, options_and_connections_survive_save_reset_and_load)
{
    Defaults();
    const std::string factory = State();
    metr.maxRayGap = 2.5;
    metr.maxEpipolarResidual = 0.125;
    metr.writeLiveData = false;
    metr.useDvtFiles = true;
    g_VisualizStruct3D.connect3DPoints = 1;
    g_VisualizStruct3D.show3DTrajectory = 0;
    g_VisualizStruct3D.SetPointSize(14);
    g_VisualizStruct3D.connectionsWidth = 3.0f;
    CMrkConnect& list = metr.markerConnections;
    for (int i = 0; i < 2; ++i) {
        list.AddConnection();
        // Id, name, markers and blue differ between the two: 4, Head, 0, 2, 50 and 5, Tail, 1, 3,
        // 51. A mixed-up order or swapped markers therefore show up in State.
        list.SetConnectionId(i, 4 + i);
        list.SetConnectionName(i, i == 0 ? "Head" : "Tail");
        list.SetConnectionMarker1(i, i);
        list.SetConnectionMarker2(i, 2 + i);
        list.SetConnectionColor(i, 200, 100, static_cast<uint8_t>(50 + i));
    }
    const std::string configured = State();
    ASSERT_NE(configured, factory);
    const std::vector<uint8_t> store = Save();

    Defaults();
    ASSERT_EQ(State(), factory);
    Load(store, false);  // an edition without 3D settings leaves them
    EXPECT_EQ(State(), factory);
    Load(store, true);
    EXPECT_EQ(State(), configured);
    EXPECT_EQ(Save(), store);
}

TEST_F(Store3DTest, hand_built_options_reach_their_fields_and_bad_values_keep_the_live_ones)
{
    Defaults();
    // 10071: tolerance 1.5 mm, pairwise tolerance 0.25, point size 20, width 3, pairwise byte
    // set (not read), record DV3 off, DVT data, connect markers, no trajectory.
    std::vector<uint8_t> payload(40, 0);
    const double tolerance = 1.5, pairwise = 0.25;
    std::memcpy(&payload[8], &tolerance, 8);
    std::memcpy(&payload[16], &pairwise, 8);
    // Point size and width are set through their lowest byte, the bytes up to the next field
    // staying zero.
    payload[24] = 20;
    payload[28] = 3;
    payload[32] = 1;
    payload[33] = 0;
    payload[34] = 1;
    payload[35] = 1;
    payload[36] = 0;
    owners.Apply(10071, -1, payload);
    EXPECT_DOUBLE_EQ(metr.maxRayGap, 1.5);
    EXPECT_DOUBLE_EQ(metr.maxEpipolarResidual, 0.25);
    // Byte 32 is 1, so reading it into this flag would turn it true.
    EXPECT_FALSE(metr.useEpipolarCheck);
    EXPECT_FALSE(metr.writeLiveData);
    EXPECT_TRUE(metr.useDvtFiles);
    EXPECT_EQ(g_VisualizStruct3D.connect3DPoints, 1);
    EXPECT_EQ(g_VisualizStruct3D.show3DTrajectory, 0);
    EXPECT_EQ(g_VisualizStruct3D.GetPointSize(), 20);
    EXPECT_FLOAT_EQ(g_VisualizStruct3D.connectionsWidth, 3.0f);

    // A zero threshold, point size 0 and width 0 keep what the reconstruction and display hold.
    std::vector<uint8_t> bad(40, 0);
    owners.Apply(10071, -1, bad);
    // These values come from the first payload, not from Defaults, so the two Apply calls must
    // stay in this order.
    EXPECT_DOUBLE_EQ(metr.maxRayGap, 1.5);
    EXPECT_DOUBLE_EQ(metr.maxEpipolarResidual, 0.25);
    EXPECT_EQ(g_VisualizStruct3D.GetPointSize(), 20);
    EXPECT_FLOAT_EQ(g_VisualizStruct3D.connectionsWidth, 3.0f);
}

TEST_F(Store3DTest, a_record_no_owner_takes_is_named_in_the_log)
{
    LogLines lines;
    owners.Apply(10099, 2, std::vector<uint8_t>(8));
    const std::vector<std::string> said = lines.Take();
    // Stops the test before said[0] is used on an empty list, and requires a single line for the
    // one record.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("10099"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("no owner"), std::string::npos) << said[0];
}

}  // namespace
