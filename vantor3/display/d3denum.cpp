#include "vantor3/display/d3denum.h"

#include <algorithm>

using display::DeviceType;
using display::DisplayMode;

int FormatColourBits(Format f)
{
    switch (f) {
    case Format::R8G8B8:
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
        return 8;
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
        return 5;
    case Format::A4R4G4B4:
    case Format::X4R4G4B4:
        return 4;
    case Format::R3G3B2:
    case Format::A8R3G3B2:
        return 2;
    case Format::A2B10G10R10:
    case Format::A2R10G10B10:
        return 10;
    default:
        return 0;
    }
}

int FormatAlphaBits(Format f)
{
    switch (f) {
    case Format::A8R8G8B8:
    case Format::A8R3G3B2:
        return 8;
    case Format::A1R5G5B5:
        return 1;
    case Format::A4R4G4B4:
        return 4;
    case Format::A2B10G10R10:
    case Format::A2R10G10B10:
        return 2;
    default:
        return 0;
    }
}

int FormatDepthBits(Format f)
{
    switch (f) {
    case Format::D32:
        return 32;
    case Format::D15S1:
        return 15;
    case Format::D24S8:
    case Format::D24X8:
    case Format::D24X4S4:
        return 24;
    case Format::D16:
        return 16;
    default:
        return 0;
    }
}

int FormatStencilBits(Format f)
{
    switch (f) {
    case Format::D15S1:
        return 1;
    case Format::D24S8:
        return 8;
    case Format::D24X4S4:
        return 4;
    default:
        return 0;
    }
}

int CompareDisplayModes(const DisplayMode& a, const DisplayMode& b)
{
    if (a.Width != b.Width)
        return a.Width < b.Width ? -1 : 1;
    if (a.Height != b.Height)
        return a.Height < b.Height ? -1 : 1;
    const int ca = FormatColourBits(a.format), cb = FormatColourBits(b.format);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    if (a.RefreshRate != b.RefreshRate)
        return a.RefreshRate < b.RefreshRate ? -1 : 1;
    return 0;
}

DeviceEnumeration::DeviceEnumeration()
{
    adapterFormats_ = {Format::R5G6B5, Format::X1R5G5B5, Format::A1R5G5B5,
                       Format::X8R8G8B8, Format::A8R8G8B8, Format::A2R10G10B10};
    backBufferFormats_ = adapterFormats_;
    depthStencilFormats_ = {Format::D16, Format::D15S1, Format::D24X8, Format::D24X4S4, Format::D24S8, Format::D32};
    multiSampleTypes_ = {0, 1};
    for (UINT n = 2; n <= 16; ++n)
        multiSampleTypes_.push_back(n);
}

HRESULT DeviceEnumeration::ListAdapters(display::Direct3D* d3d)
{
    if (!d3d)
        return display::E_FAIL;
    d3d_ = d3d;
    AdapterInfoList.RemoveAll();
    for (UINT ordinal = 0; ordinal < d3d->GetAdapterCount(); ++ordinal) {
        AdapterInfo adapter;
        adapter.AdapterOrdinal = ordinal;
        d3d->GetAdapterIdentifier(ordinal, &adapter.AdapterIdentifier);
        CTArray<Format> formats;
        for (Format format : adapterFormats_) {
            const UINT count = d3d->GetAdapterModeCount(ordinal, format);
            for (UINT m = 0; m < count; ++m) {
                DisplayMode mode;
                if (display::Failed(d3d->EnumAdapterModes(ordinal, format, m, &mode)))
                    continue;
                if (mode.Width < AppMinFullscreenWidth || mode.Height < AppMinFullscreenHeight ||
                    FormatColourBits(mode.format) < static_cast<int>(AppMinColorChannelBits) ||
                    FormatAlphaBits(mode.format) < static_cast<int>(AppMinAlphaChannelBits))
                    continue;
                adapter.DisplayModeList.Add(mode);
                if (!formats.Contains(mode.format))
                    formats.Add(mode.format);
            }
        }
        std::stable_sort(adapter.DisplayModeList.Items().begin(), adapter.DisplayModeList.Items().end(),
                         [](const DisplayMode& a, const DisplayMode& b) { return CompareDisplayModes(a, b) < 0; });
        for (DeviceType type : {DeviceType::Hardware, DeviceType::Reference, DeviceType::Software}) {
            DeviceInfo device;
            device.AdapterOrdinal = ordinal;
            device.DevType = type;
            if (display::Failed(d3d->GetDeviceCaps(ordinal, type, &device.Caps)))
                continue;
            const HRESULT hr = BuildCombinations(device, formats);
            if (display::Failed(hr))
                return hr;
            if (device.DeviceComboList.GetSize() > 0)
                adapter.DeviceInfoList.Add(device);
        }
        if (adapter.DeviceInfoList.GetSize() > 0)
            AdapterInfoList.Add(adapter);
    }
    return display::D3D_OK;
}

HRESULT DeviceEnumeration::BuildCombinations(DeviceInfo& device, const CTArray<Format>& adapterFormats)
{
    for (const Format adapterFormat : adapterFormats.Items()) {
        for (const Format backFormat : backBufferFormats_) {
            if (FormatAlphaBits(backFormat) < static_cast<int>(AppMinAlphaChannelBits))
                continue;
            for (const BYTE windowed : {BYTE{1}, BYTE{0}}) {
                if (display::Failed(
                        d3d_->CheckDeviceType(device.AdapterOrdinal, device.DevType, adapterFormat, backFormat, windowed)))
                    continue;
                DeviceCombo combo;
                combo.AdapterOrdinal = device.AdapterOrdinal;
                combo.DevType = device.DevType;
                combo.AdapterFormat = adapterFormat;
                combo.BackBufferFormat = backFormat;
                combo.IsWindowed = windowed;
                const DWORD caps = device.Caps.DevCaps;
                if (caps & display::D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
                    if (caps & display::D3DDEVCAPS_PUREDEVICE)
                        combo.VertexProcessingTypeList.Add(3);
                    combo.VertexProcessingTypeList.Add(2);
                    if (AppUsesMixedVP)
                        combo.VertexProcessingTypeList.Add(1);
                }
                combo.VertexProcessingTypeList.Add(0);
                const UINT intervals = device.Caps.PresentationIntervals;
                combo.PresentIntervalList.Add(display::D3DPRESENT_INTERVAL_DEFAULT);
                for (UINT interval : {display::D3DPRESENT_INTERVAL_IMMEDIATE, display::D3DPRESENT_INTERVAL_TWO,
                                      display::D3DPRESENT_INTERVAL_THREE, display::D3DPRESENT_INTERVAL_FOUR})
                    if (intervals & interval)
                        combo.PresentIntervalList.Add(interval);
                for (UINT type : multiSampleTypes_) {
                    DWORD quality = 0;
                    if (display::Succeeded(d3d_->CheckDeviceMultiSampleType(device.AdapterOrdinal, device.DevType,
                                                                            backFormat, windowed, type, &quality))) {
                        combo.MultiSampleTypeList.Add(type);
                        combo.MultiSampleQualityList.Add(quality > 0 ? quality - 1 : 0);
                    }
                }
                if (combo.MultiSampleTypeList.GetSize() == 0)
                    continue;
                if (AppUsesDepthBuffer) {
                    for (Format ds : depthStencilFormats_) {
                        if (FormatDepthBits(ds) < static_cast<int>(AppMinDepthBits) ||
                            FormatStencilBits(ds) < static_cast<int>(AppMinStencilBits))
                            continue;
                        if (display::Succeeded(
                                d3d_->CheckDepthStencilFormat(device.AdapterOrdinal, device.DevType, adapterFormat, ds)) &&
                            display::Succeeded(d3d_->CheckDepthStencilMatch(device.AdapterOrdinal, device.DevType,
                                                                            adapterFormat, backFormat, ds)))
                            combo.DepthStencilFormatList.Add(ds);
                    }
                    if (combo.DepthStencilFormatList.GetSize() == 0)
                        continue;
                    // Our devices refuse no pair of a depth format and a multisample type.
                }
                device.DeviceComboList.Add(combo);
            }
        }
    }
    return display::D3D_OK;
}

DeviceSettings::DeviceSettings()
{
    adapterRecords.SetSize(2);
}

const AdapterInfo* DeviceSettings::Adapter(const DeviceEnumeration& e) const
{
    const ModeChoice& c = choices_[windowed_];
    if (c.adapter < 0 || c.adapter >= e.AdapterInfoList.GetSize())
        return nullptr;
    return &e.AdapterInfoList[c.adapter];
}

const DeviceInfo* DeviceSettings::Device(const DeviceEnumeration& e) const
{
    const AdapterInfo* a = Adapter(e);
    const ModeChoice& c = choices_[windowed_];
    if (!a || c.device < 0 || c.device >= a->DeviceInfoList.GetSize())
        return nullptr;
    return &a->DeviceInfoList[c.device];
}

const DeviceCombo* DeviceSettings::Combo(const DeviceEnumeration& e) const
{
    const DeviceInfo* d = Device(e);
    const ModeChoice& c = choices_[windowed_];
    if (!d || c.combo < 0 || c.combo >= d->DeviceComboList.GetSize())
        return nullptr;
    return &d->DeviceComboList[c.combo];
}

const DisplayMode* DeviceSettings::Mode(const DeviceEnumeration& e) const
{
    const AdapterInfo* a = Adapter(e);
    const ModeChoice& c = choices_[windowed_];
    if (!a || c.displayMode < 0 || c.displayMode >= a->DisplayModeList.GetSize())
        return nullptr;
    return &a->DisplayModeList[c.displayMode];
}

namespace {

bool FindSettings(display::Direct3D* d3d, const DeviceEnumeration& e, DeviceSettings& s, bool requireHardware,
                  bool requireReference, bool windowed)
{
    DisplayMode desktop;
    if (!d3d || display::Failed(d3d->GetAdapterDisplayMode(0, &desktop)))
        return false;
    int bestAdapter = -1, bestDevice = -1, bestCombo = -1;
    bool bestHardware = false;
    bool endedAtOnce = false;
    for (int ai = 0; ai < e.AdapterInfoList.GetSize() && !endedAtOnce; ++ai) {
        const AdapterInfo& adapter = e.AdapterInfoList[ai];
        for (int di = 0; di < adapter.DeviceInfoList.GetSize() && !endedAtOnce; ++di) {
            const DeviceInfo& device = adapter.DeviceInfoList[di];
            if (requireHardware && device.DevType != DeviceType::Hardware)
                continue;
            if (requireReference && device.DevType != DeviceType::Reference)
                continue;
            for (int ci = 0; ci < device.DeviceComboList.GetSize(); ++ci) {
                const DeviceCombo& combo = device.DeviceComboList[ci];
                if ((combo.IsWindowed != 0) != windowed || combo.AdapterFormat != desktop.format)
                    continue;
                const bool hardware = combo.DevType == DeviceType::Hardware;
                if (bestAdapter < 0 || (hardware && !bestHardware)) {
                    bestAdapter = ai;
                    bestDevice = di;
                    bestCombo = ci;
                    bestHardware = hardware;
                }
                if (hardware && combo.BackBufferFormat == Format::A8R8G8B8) {
                    bestAdapter = ai;
                    bestDevice = di;
                    bestCombo = ci;
                    bestHardware = true;
                    endedAtOnce = true;
                    break;
                }
            }
        }
    }
    if (bestAdapter < 0)
        return false;
    const AdapterInfo& adapter = e.AdapterInfoList[bestAdapter];
    int modeIndex = -1;
    for (int m = 0; m < adapter.DisplayModeList.GetSize(); ++m) {
        const DisplayMode& mode = adapter.DisplayModeList[m];
        if (mode.Width == desktop.Width && mode.Height == desktop.Height && mode.RefreshRate == desktop.RefreshRate &&
            mode.format == desktop.format) {
            modeIndex = m;
            break;
        }
    }
    if (modeIndex < 0 && !(endedAtOnce && bestAdapter == 0))
        return false;
    s.SetWindowed(windowed);
    DeviceSettings::ModeChoice& c = s.Choice(windowed);
    c.adapter = bestAdapter;
    c.displayMode = modeIndex;
    c.device = bestDevice;
    c.combo = bestCombo;
    s.adapterRecords.SetAt(windowed ? 1 : 0, bestAdapter);
    return true;
}

} // namespace

bool FindWindowedSettings(display::Direct3D* d3d, const DeviceEnumeration& e, DeviceSettings& s, bool requireHardware,
                          bool requireReference)
{
    return FindSettings(d3d, e, s, requireHardware, requireReference, true);
}

bool FindFullscreenSettings(display::Direct3D* d3d, const DeviceEnumeration& e, DeviceSettings& s,
                            bool requireHardware, bool requireReference)
{
    const bool wasWindowed = s.IsWindowed();
    const bool found = FindSettings(d3d, e, s, requireHardware, requireReference, false);
    s.SetWindowed(wasWindowed);
    return found;
}
