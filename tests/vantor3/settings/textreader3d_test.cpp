// The 3D blocks of a text settings file: the reconstruction settings and 3D connections written
// by the text writer from a record set come back into another reconstruction; the older
// calibration block reaches the engine; skipped blocks keep the following blocks in step and a
// check pass changes nothing.
#include "tests/vantor3/settings/textsettings_fixture.h"

#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/formats/recordset.h"
#include "vantor3/settings/settingsrecordbuilder.h"
#include "vantor3/settings/settingstextwriter.h"

namespace {

// Gives the reader a calibration engine and a reconstruction of its own to fill. Both are members,
// so a test starts with newly made ones, while g_VisualizStruct3D is process-wide and has to be
// put back by hand before and after.
class TextReader3D : public TextSettingsTest {
protected:
    // The base SetUp has to run first because it sets options.edition to "BC"; called last, it
    // would undo the "BCG" given here and the 3D blocks would be consumed without being applied.
    void SetUp() override
    {
        TextSettingsTest::SetUp();
        g_VisualizStruct3D = QVX_VisualizStruct3D();
        options.edition = *CVantorEdition::Parse("BCG");
        reader.Set3DTargets(&tavima, &metr);
    }
    void TearDown() override
    {
        g_VisualizStruct3D = QVX_VisualizStruct3D();
        TextSettingsTest::TearDown();
    }
    CTavima tavima{640, 480, 50};
    CMetr3D metr;
};

// The older calibration block counts squares, 10 x 7, and the connection numbers its markers from
// 1, so its marker 2 is marker 1 in the engine. The frame-size block stands last as a step check:
// 320 x 240 is read from it only if the blocks before took exactly their own lines.
const char* k3DBlocks = "//Q 1042 3D settings\n"
                        "10\t//Board width\n7\t//Board height\n30.5\t//Square size\n12\t//N calib frames\n"
                        "4\t//Time delay\n6\t//Time delay after ref\n1\t//Measure quality\n0\t//Do advanced calib\n"
                        "1\t//use advanced calib\n1\t//Connect 3D points\n"
                        "//Q 1051 3D Connection 1\n7\t//Index\n2\t//Mrk 1\n13\t//Mrk 2\n1 2 3\t//color\n"
                        "//Q 1039 Frame size\n320\t//Frame W\n240\t//Frame H\n";

}  // namespace

TEST_F(TextReader3D, WrittenReconstructionSettingsAndConnectionsReadBack)
{
    CMetr3D source;
    source.writeLiveData = false;
    source.useDvtFiles = true;
    source.maxRayGap = 2.5;
    source.markerConnections.AddConnection();
    source.markerConnections.SetConnectionName(0, "Head");
    source.markerConnections.SetConnectionMarker1(0, 0);
    // Markers count from 0 in the connection list, so 0 and 11 are the first and the twelfth.
    source.markerConnections.SetConnectionMarker2(0, 11);
    source.markerConnections.SetConnectionColor(0, 10, 20, 30);
    g_VisualizStruct3D.show3DTrajectory = 0;
    g_VisualizStruct3D.connectionsWidth = 3.0f;
    g_VisualizStruct3D.SetPointSize(9);

    SettingsRecordBuilder b;
    b.SetCalibration(&tavima, &source);
    settings::MemoryStream s;
    b.AddRecord(s, 1000, 0);
    b.AddRecord(s, 1101, 0);
    b.AddRecord(s, 1071, 0);
    b.Add3DConnections(s);
    // The builder's bytes are copied into a second stream, which is then read from its beginning
    // like a recording.
    std::vector<uint8_t> bytes(s.Contents().begin(), s.Contents().end());
    settings::MemoryStream in(bytes);
    SettingsRecordSet set;
    ASSERT_FALSE(set.ReadAll(in).damaged);
    SettingsTextWriter writer(set);
    const std::string text = writer.BuildText();
    // The records have taken their values by now. With the defaults back, the settings made above
    // cannot satisfy the checks below unless they come through the text.
    g_VisualizStruct3D = QVX_VisualizStruct3D();

    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(text), options, current));
    EXPECT_FALSE(metr.writeLiveData);
    EXPECT_TRUE(metr.useDvtFiles);
    EXPECT_DOUBLE_EQ(metr.maxRayGap, 2.5);
    EXPECT_FALSE(metr.useEpipolarCheck);  // the engine has no pairwise data
    EXPECT_EQ(g_VisualizStruct3D.show3DTrajectory, 0);
    EXPECT_EQ(g_VisualizStruct3D.connectionsWidth, 3.0f);
    EXPECT_EQ(g_VisualizStruct3D.GetPointSize(), 9);
    ASSERT_EQ(metr.markerConnections.GetCount(), 1);
    EXPECT_EQ(metr.markerConnections.GetConnectionName(0), "Head");
    EXPECT_EQ(metr.markerConnections.GetConnectionMarker1(0), 0);
    EXPECT_EQ(metr.markerConnections.GetConnectionMarker2(0), 11);
    uint8_t r = 0, g = 0, bl = 0;
    metr.markerConnections.GetConnectionColor(0, r, g, bl);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(bl, 30);

    // Loaded again: the file's connections replace the reconstruction's, none is appended.
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(text), options, current));
    EXPECT_EQ(metr.markerConnections.GetCount(), 1);
}

TEST_F(TextReader3D, OlderCalibrationBlockAndNumberedConnectionsAndSkippedBlocksStayInStep)
{
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(std::string(kHeader) + k3DBlocks), options, current));
    EXPECT_EQ(tavima.cornersPerRow, 9);  // squares in the file, inner corners in the engine
    EXPECT_EQ(tavima.cornersPerColumn, 6);
    EXPECT_FLOAT_EQ(tavima.squareSize, 30.5f);
    EXPECT_EQ(tavima.GetSnapshotsRequired(), 12);
    // Of the two delay lines, 4 and 6, the second is the one expected as the reference frame
    // delay.
    EXPECT_EQ(tavima.GetReferenceFrameDelay(), 6);
    EXPECT_FALSE(tavima.IsPairwiseCalibration());
    EXPECT_EQ(g_VisualizStruct3D.connect3DPoints, 1);
    ASSERT_EQ(metr.markerConnections.GetCount(), 1);
    // The file's index 7 becomes the connection's id, while its place in the list is 0.
    EXPECT_EQ(metr.markerConnections.GetConnectionId(0), 7);
    EXPECT_EQ(metr.markerConnections.GetConnectionMarker1(0), 1);
    EXPECT_EQ(metr.markerConnections.GetConnectionMarker2(0), -1);  // 13 is no marker
    EXPECT_EQ(reader.frameWidth, 320);

    // Without 3D features the connection is consumed and the frame size still read.
    metr.markerConnections.RemoveAll();
    // Without the G the 3D blocks are not applied. The list had to be emptied first, since the
    // load above left one connection in it.
    options.edition = *CVantorEdition::Parse("BC");
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(std::string(kHeader) + k3DBlocks), options, current));
    EXPECT_EQ(metr.markerConnections.GetCount(), 0);
    EXPECT_EQ(reader.frameHeight, 240);
}

// Runs the reader's steps directly, not through LoadTextSettingsFile, so that the flags can be set
// by hand. ReadHeader has to take the file past the header before ReadBlocks starts.
TEST_F(TextReader3D, CheckPassChangesNothing)
{
    std::FILE* f = std::fopen(Write(std::string(kHeader) + k3DBlocks).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    reader.Reset();
    reader.checkPass = 1;
    // With 3D switched on, checkPass alone has to hold the changes back.
    reader.apply3D = 1;
    int n = 0, mode = 0;
    reader.ReadHeader(f, n, mode);
    reader.ReadBlocks(f);
    std::fclose(f);
    // Applied, the file's ten squares would give 9 here, and its 12 calibration frames would
    // replace the 10 below.
    EXPECT_EQ(tavima.cornersPerRow, 7);  // the engine default board
    EXPECT_EQ(tavima.GetSnapshotsRequired(), 10);
    EXPECT_EQ(metr.markerConnections.GetCount(), 0);
    EXPECT_EQ(g_VisualizStruct3D.connect3DPoints, 0);
}
