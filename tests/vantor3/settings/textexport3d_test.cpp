// The 3D blocks of the text export: the reconstruction settings and marker connections exported,
// cleared, loaded back through the text reader and exported again unchanged; no 3D blocks
// without the calibration engine and the reconstruction.
#include "vantor3/settings/settingstextexport.h"
#include "tests/vantor3/settings/textsettings_fixture.h"

#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/processing/vissettings.h"

#include <cstdint>

namespace {

class TextExport3D : public TextSettingsTest {
protected:
    void SetUp() override
    {
        TextSettingsTest::SetUp();
        g_VisualizStruct3D = QVX_VisualizStruct3D();
        options.edition = *CVantorEdition::Parse("BCG");
        savedTavima = g_pTavima;
        savedMetr = g_pMetr3D;
        g_pTavima = &tavima;
        g_pMetr3D = &metr;
    }
    void TearDown() override
    {
        g_pTavima = savedTavima;
        g_pMetr3D = savedMetr;
        g_VisualizStruct3D = QVX_VisualizStruct3D();
        TextSettingsTest::TearDown();
    }
    std::string Export() { return SettingsTextExporter().BuildText(1, options.edition); }

    // Settings away from their defaults and two connections, the second with no second marker.
    void BuildReconstruction()
    {
        tavima.SetHasPairwiseCalibration(true);  // the reader keeps advanced calibration only then
        metr.useEpipolarCheck = true;
        metr.writeLiveData = false;
        metr.useDvtFiles = true;
        metr.maxRayGap = 2.5;
        metr.maxEpipolarResidual = 0.125;
        CMrkConnect& list = metr.markerConnections;
        list.AddConnection();
        list.SetConnectionId(0, 4);
        list.SetConnectionName(0, "Head");
        list.SetConnectionMarker1(0, 0);
        list.SetConnectionMarker2(0, 11);
        list.SetConnectionColor(0, 10, 20, 30);
        list.AddConnection();
        list.SetConnectionId(1, 9);
        list.SetConnectionName(1, "Tail base");
        list.SetConnectionMarker1(1, 3);
        list.SetConnectionMarker2(1, -1);
        list.SetConnectionColor(1, 255, 0, 128);
        g_VisualizStruct3D.connect3DPoints = 1;
        g_VisualizStruct3D.show3DTrajectory = 0;
        g_VisualizStruct3D.SetPointSize(9);
        g_VisualizStruct3D.connectionsWidth = 3.75f;
    }
    void ClearReconstruction()
    {
        metr.useEpipolarCheck = false;
        metr.writeLiveData = true;
        metr.useDvtFiles = false;
        metr.maxRayGap = 5.0;
        metr.maxEpipolarResidual = 0.05;
        metr.markerConnections.RemoveAll();
        g_VisualizStruct3D = QVX_VisualizStruct3D();
    }

    CTavima tavima{640, 480, 50};
    CMetr3D metr;
    CTavima* savedTavima = nullptr;
    CMetr3D* savedMetr = nullptr;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST_F(TextExport3D, ExportClearLoadExportIsByteIdentical)
{
    BuildReconstruction();
    const std::string first = Export();
    // The settings block, then the connections numbered from 1 with markers counted from 1.
    const std::string expected =
        "QVX_1039\t//Frame size size common settings\r\n640\t//Frame W\r\n480\t//Frame H\r\n"
        "QVX_1071\t//3D reconstruct settings\r\n"
        "1\t//use advanced calib\r\n0\t//Record 3D reconstruction online\r\n1\t//2D Data source\r\n"
        "2.500000\t//Reconstruction threshold\r\n0.125000\t//Reconstruction precise threshold\r\n"
        "1\t//Connect 3D points\r\n0\t//Show 3D trajectory\r\n9\t//3D point size\r\n3\t//3D connections width\r\n"
        "QVX_1061\t//3D Connection 1\r\n4\t//3D Connection 1 Index\r\nHead\t//3D Connection 1 Name\r\n"
        "1\t//3D Connection 1 Mrk 1\r\n12\t//3D Connection 1 Mrk 2\r\n10\t20\t30\t//3D Connection 1 color\r\n"
        "QVX_1061\t//3D Connection 2\r\n9\t//3D Connection 2 Index\r\nTail base\t//3D Connection 2 Name\r\n"
        "4\t//3D Connection 2 Mrk 1\r\n0\t//3D Connection 2 Mrk 2\r\n255\t0\t128\t//3D Connection 2 color\r\n"
        "QVX_1092\t";
    EXPECT_TRUE(Has(first, expected)) << first;

    ClearReconstruction();
    ClearScene(1);
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(first), options, current));
    EXPECT_TRUE(metr.useEpipolarCheck);
    EXPECT_FALSE(metr.writeLiveData);
    EXPECT_TRUE(metr.useDvtFiles);
    EXPECT_DOUBLE_EQ(metr.maxRayGap, 2.5);
    EXPECT_DOUBLE_EQ(metr.maxEpipolarResidual, 0.125);
    EXPECT_EQ(g_VisualizStruct3D.connect3DPoints, 1);
    EXPECT_EQ(g_VisualizStruct3D.show3DTrajectory, 0);
    EXPECT_EQ(g_VisualizStruct3D.GetPointSize(), 9);
    EXPECT_EQ(g_VisualizStruct3D.connectionsWidth, 3.0f);  // the file keeps whole widths
    const CMrkConnect& list = metr.markerConnections;
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetConnectionId(1), 9);
    EXPECT_EQ(list.GetConnectionName(1), "Tail base");
    EXPECT_EQ(list.GetConnectionMarker1(0), 0);
    EXPECT_EQ(list.GetConnectionMarker2(0), 11);
    EXPECT_EQ(list.GetConnectionMarker2(1), -1);
    std::uint8_t r = 0, g = 0, b = 0;
    list.GetConnectionColor(1, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 128);

    EXPECT_EQ(Export(), first);
}

TEST_F(TextExport3D, NoBlocksWithoutEngineReconstructionOrEdition)
{
    BuildReconstruction();
    ASSERT_TRUE(Has(Export(), "QVX_1071\t"));

    // Without the reconstruction nothing 3D is written.
    g_pMetr3D = nullptr;
    std::string text = Export();
    EXPECT_FALSE(Has(text, "QVX_1071\t"));
    EXPECT_FALSE(Has(text, "QVX_1061\t"));

    // Without the engine the settings block is left out; a reconstruction without connections
    // then writes no 3D block at all.
    g_pMetr3D = &metr;
    g_pTavima = nullptr;
    metr.markerConnections.RemoveAll();
    text = Export();
    EXPECT_FALSE(Has(text, "QVX_1071\t"));
    EXPECT_FALSE(Has(text, "QVX_1061\t"));

    // Outside the 3D edition neither block is written.
    g_pTavima = &tavima;
    BuildReconstruction();
    options.edition = *CVantorEdition::Parse("BC");
    text = Export();
    EXPECT_FALSE(Has(text, "QVX_1071\t"));
    EXPECT_FALSE(Has(text, "QVX_1061\t"));
}
