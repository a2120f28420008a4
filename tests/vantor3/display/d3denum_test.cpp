// The device choice of the display window over adapters a test describes: what the enumeration
// keeps of each adapter (its modes, formats, devices and combinations) and which windowed
// setting the choice takes from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/device.h"
#include "vantor3/display/d3denum.h"

namespace {

using display::AdapterSurvey;
using display::DeviceType;
using display::DisplayMode;

// Takes the format before the refresh rate, the other way round from DisplayMode, so that the rate
// can default to 60.
DisplayMode Mode(UINT w, UINT h, Format f, UINT hz = 60) { return DisplayMode{w, h, hz, f}; }

// One adapter with a 1920x1080 X8R8G8B8 desktop and the given device types.
AdapterSurvey Adapter(bool hardware, bool reference, DWORD hardwareCaps = display::D3DDEVCAPS_HWTRANSFORMANDLIGHT)
{
    AdapterSurvey a;
    a.desktop = Mode(1920, 1080, Format::X8R8G8B8);
    // The modes are deliberately out of order and mix two formats, so the sorting and the format
    // handling of the enumeration have something to do.
    a.modes = {Mode(1920, 1080, Format::X8R8G8B8), Mode(1024, 768, Format::X8R8G8B8), Mode(800, 600, Format::R5G6B5)};
    a.hardware = hardware;
    a.reference = reference;
    a.hardwareCaps.DevCaps = hardwareCaps;
    return a;
}

// The outcome of one search, copied out so that it survives the objects it came from. The starting
// values cannot be mistaken for results: displayMode begins at -2 because -1 is a real answer,
// meaning that the desktop mode is not in the kept list.
struct Choice {
    bool found = false;
    DeviceType device = DeviceType::Software;
    Format backBuffer = Format::Unknown;
    UINT multiSample = 99;
    int vertexProcessing = -1;
    int displayMode = -2;
};

// Runs the two steps in their required order: list the adapters into e, then search e for a
// windowed setting. The settings refer to entries of e, so device and combination are looked up
// through it. The caller owns e and can inspect the lists afterwards, while the Direct3D object
// ends with this call.
Choice Choose(std::vector<AdapterSurvey> adapters, DeviceEnumeration& e, bool requireReference = false)
{
    display::Direct3D d3d(std::move(adapters));
    EXPECT_EQ(e.ListAdapters(&d3d), display::D3D_OK);
    DeviceSettings s;
    Choice c;
    c.found = FindWindowedSettings(&d3d, e, s, false, requireReference);
    if (!c.found)
        return c;
    EXPECT_TRUE(s.IsWindowed());
    const DeviceInfo* device = s.Device(e);
    const DeviceCombo* combo = s.Combo(e);
    EXPECT_NE(device, nullptr);
    EXPECT_NE(combo, nullptr);
    // The expectations above do not stop the function, so this return keeps a null pointer from
    // being followed.
    if (!device || !combo)
        return c;
    c.device = device->DevType;
    c.backBuffer = combo->BackBufferFormat;
    // An empty list keeps the starting value, 99 here and -1 below, which makes the caller's
    // comparison fail instead of reading past the end.
    c.multiSample = combo->MultiSampleTypeList.GetSize() > 0 ? combo->MultiSampleTypeList[0] : 99;
    c.vertexProcessing = combo->VertexProcessingTypeList.GetSize() > 0 ? combo->VertexProcessingTypeList[0] : -1;
    c.displayMode = s.Choice(true).displayMode;
    return c;
}

TEST(DeviceChoice, a_typical_desktop_takes_the_alpha_back_buffer_on_the_hardware_device)
{
    DeviceEnumeration e;
    const Choice c = Choose({Adapter(true, true)}, e);
    ASSERT_TRUE(c.found);
    EXPECT_EQ(c.device, DeviceType::Hardware);
    EXPECT_EQ(c.backBuffer, Format::A8R8G8B8);
    // The 16-bit back buffers come first in the hardware device's list, and are passed over.
    ASSERT_EQ(e.AdapterInfoList.GetSize(), 1);
    const DeviceInfo& hardware = e.AdapterInfoList[0].DeviceInfoList[0];
    ASSERT_EQ(hardware.DevType, DeviceType::Hardware);
    std::vector<Format> windowed;
    for (const DeviceCombo& combo : hardware.DeviceComboList.Items())
        if (combo.IsWindowed)
            windowed.push_back(combo.BackBufferFormat);
    ASSERT_GE(windowed.size(), 4u);
    // Taking the first windowed combination would give R5G6B5. That the choice is A8R8G8B8 shows
    // that the search goes on through the list while the hardware device may still offer a better
    // format.
    EXPECT_EQ(windowed[0], Format::R5G6B5);
    EXPECT_EQ(windowed[1], Format::X1R5G5B5);
    EXPECT_EQ(windowed[2], Format::A1R5G5B5);
    // The desktop mode is found in the adapter's sorted modes.
    const CTArray<DisplayMode>& modes = e.AdapterInfoList[0].DisplayModeList;
    // The value is used as an index on the next line, so -1 has to stop the test here.
    ASSERT_GE(c.displayMode, 0);
    EXPECT_EQ(modes[c.displayMode], Mode(1920, 1080, Format::X8R8G8B8));
    for (int m = 1; m < modes.GetSize(); ++m)
        EXPECT_LE(CompareDisplayModes(modes[m - 1], modes[m]), 0) << "modes sorted";
}

TEST(DeviceChoice, first_multisample_type_and_first_vertex_processing_kind_are_chosen)
{
    // The kinds are numbered 3 for pure device, 2 for hardware, 1 for mixed and 0 for software,
    // and the list starts with the highest one available. With both capability bits set the choice
    // is therefore 3, and with none it is 0.
    const struct {
        const char* what;
        DWORD caps;
        bool mixedAllowed;
        int vertexProcessing;
    } cases[] = {
        {"pure device", display::D3DDEVCAPS_HWTRANSFORMANDLIGHT | display::D3DDEVCAPS_PUREDEVICE, true, 3},
        {"hardware transform and lighting", display::D3DDEVCAPS_HWTRANSFORMANDLIGHT, true, 2},
        {"no hardware transform: software only", 0, true, 0},
        {"mixed not allowed", display::D3DDEVCAPS_HWTRANSFORMANDLIGHT, false, 2},
    };
    for (const auto& k : cases) {
        DeviceEnumeration e;
        e.AppUsesMixedVP = k.mixedAllowed;
        AdapterSurvey a = Adapter(true, true, k.caps);
        // Multisampling is made available, so that a first entry of 0 is a matter of order and not
        // the lack of anything else.
        a.maxSamples = 4;
        const Choice c = Choose({a}, e);
        ASSERT_TRUE(c.found) << k.what;
        EXPECT_EQ(c.multiSample, 0u) << k.what << ": no multisampling first";
        EXPECT_EQ(c.vertexProcessing, k.vertexProcessing) << k.what;
        // Software processing is always offered, last.
        const DeviceCombo& combo = e.AdapterInfoList[0].DeviceInfoList[0].DeviceComboList[0];
        const CTArray<int>& kinds = combo.VertexProcessingTypeList;
        ASSERT_GT(kinds.GetSize(), 0) << k.what;
        EXPECT_EQ(kinds[kinds.GetSize() - 1], 0) << k.what;
        // Mixed processing needs both the program's permission and hardware transform: with caps 0
        // it is absent although allowed.
        EXPECT_EQ(kinds.Contains(1), k.mixedAllowed && k.caps != 0) << k.what;
    }
}

TEST(DeviceChoice, without_a_hardware_device_the_first_windowed_combination_is_taken)
{
    DeviceEnumeration e;
    // The 16-bit format that was passed over on the hardware device is accepted here. The
    // transform capability in the survey belongs to the hardware device, so the reference device
    // is left with software processing, 0.
    const Choice c = Choose({Adapter(false, true)}, e);
    ASSERT_TRUE(c.found);
    EXPECT_EQ(c.device, DeviceType::Reference);
    EXPECT_EQ(c.backBuffer, Format::R5G6B5) << "the first back-buffer format of the list";
    EXPECT_EQ(c.vertexProcessing, 0);
}

TEST(DeviceChoice, a_required_reference_device_skips_the_hardware_one)
{
    DeviceEnumeration e;
    // The hardware device is present and would win otherwise, so the result can only come from the
    // last argument.
    const Choice c = Choose({Adapter(true, true)}, e, true);
    ASSERT_TRUE(c.found);
    EXPECT_EQ(c.device, DeviceType::Reference);
}

TEST(DeviceChoice, a_desktop_format_outside_the_candidates_finds_nothing)
{
    AdapterSurvey a = Adapter(true, true);
    // Desktop and mode list both use the 24-bit format, so no other mode can rescue the adapter.
    // Listing still succeeds; it is the search that comes back empty.
    a.desktop = Mode(1920, 1080, Format::R8G8B8);
    a.modes = {Mode(1920, 1080, Format::R8G8B8)};
    DeviceEnumeration e;
    const Choice c = Choose({a}, e);
    EXPECT_FALSE(c.found);
    EXPECT_EQ(e.AdapterInfoList.GetSize(), 0) << "an adapter with no candidate format has no devices";
}

TEST(DeviceChoice, an_adapter_smaller_than_the_layer_is_dropped)
{
    // The display window raises the minimum to its layer size before every creation.
    DeviceEnumeration e;
    // The first adapter's largest mode is 1920x1080, below 2048 in both directions, so none of its
    // modes is left and it goes. The second keeps just the 4096x4096 mode added below.
    e.AppMinFullscreenWidth = 2048;
    e.AppMinFullscreenHeight = 2048;
    e.AppUsesDepthBuffer = false;
    AdapterSurvey big = Adapter(true, true);
    big.modes.push_back(Mode(4096, 4096, Format::X8R8G8B8));
    display::Direct3D d3d({Adapter(true, true), big});
    ASSERT_EQ(e.ListAdapters(&d3d), display::D3D_OK);
    ASSERT_EQ(e.AdapterInfoList.GetSize(), 1) << "the adapter without a mode as large as the layer is gone";
    // The ordinal stays the adapter's number in Direct3D, 1, although it is now at position 0 of
    // the list; the two must not be used for each other.
    EXPECT_EQ(e.AdapterInfoList[0].AdapterOrdinal, 1u);
    ASSERT_EQ(e.AdapterInfoList[0].DisplayModeList.GetSize(), 1);
    EXPECT_EQ(e.AdapterInfoList[0].DisplayModeList[0], Mode(4096, 4096, Format::X8R8G8B8));
    // The desktop mode (too small) is not in the kept list: the search that ended at once on the
    // first kept adapter still stands, with the mode left unset.
    DeviceSettings s;
    ASSERT_TRUE(FindWindowedSettings(&d3d, e, s, false, false));
    EXPECT_EQ(s.Choice(true).displayMode, -1);
    EXPECT_EQ(s.Combo(e)->BackBufferFormat, Format::A8R8G8B8);
}

TEST(DeviceChoice, no_direct3d_object_is_a_generic_failure)
{
    DeviceEnumeration e;
    // The result is a signed type, so it is cast to compare with the unsigned constant. A null
    // object has to be answered in both functions, since either can be called first.
    EXPECT_EQ(static_cast<std::uint32_t>(e.ListAdapters(nullptr)), 0x80004005u);
    DeviceSettings s;
    EXPECT_FALSE(FindWindowedSettings(nullptr, e, s, false, false));
}

} // namespace
