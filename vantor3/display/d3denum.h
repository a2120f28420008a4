// What the machine's adapters can do within the display's requirements (DeviceEnumeration),
// and the windowed setting chosen from it (DeviceSettings).
//
// Threads: user-interface thread only (device creation).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/device.h"

using display::Format;
using display::HRESULT;

// A growable array of elements copied by value. Storage grows in steps (8 by default); an index
// at or beyond the count makes SetAt, GetAt and RemoveAt answer false without change.
template <typename T>
class CTArray {
public:
    explicit CTArray(int step = 8) : step_(step > 0 ? step : 8) {}
    virtual ~CTArray() = default;

    virtual void RemoveAll()
    {
        items_.clear();
        items_.shrink_to_fit();
    }
    virtual void SetSize(int count, bool force = false)
    {
        if (count <= 0) {
            RemoveAll();
            return;
        }
        const std::size_t needed = static_cast<std::size_t>((count / step_ + 1) * step_);
        if (force || items_.capacity() < needed || items_.capacity() / 2 >= needed) {
            std::vector<T> grown;
            grown.reserve(needed);
            for (std::size_t i = 0; i < items_.size() && i < static_cast<std::size_t>(count); ++i)
                grown.push_back(items_[i]);
            items_.swap(grown);
        }
        items_.resize(static_cast<std::size_t>(count));
    }
    virtual bool SetAt(int index, const T& item)
    {
        if (index < 0 || index >= GetSize())
            return false;
        items_[static_cast<std::size_t>(index)] = item;
        return true;
    }
    virtual bool GetAt(int index, T& out) const
    {
        if (index < 0 || index >= GetSize())
            return false;
        out = items_[static_cast<std::size_t>(index)];
        return true;
    }
    virtual bool RemoveAt(int index)
    {
        if (index < 0 || index >= GetSize())
            return false;
        items_.erase(items_.begin() + index);
        return true;
    }
    virtual void InsertAt(const T& item, int index)
    {
        if (index < 0)
            index = 0;
        if (index >= GetSize()) {
            Add(item);
            return;
        }
        Grow(GetSize() + 1);
        items_.insert(items_.begin() + index, item);
    }
    virtual int Add()
    {
        Grow(GetSize() + 1);
        items_.emplace_back();
        return GetSize();
    }
    virtual int Add(const T& item)
    {
        Grow(GetSize() + 1);
        items_.push_back(item);
        return GetSize();
    }

    int GetSize() const { return static_cast<int>(items_.size()); }
    int GetCapacity() const { return static_cast<int>(items_.capacity()); }
    T& operator[](int i) { return items_[static_cast<std::size_t>(i)]; }
    const T& operator[](int i) const { return items_[static_cast<std::size_t>(i)]; }
    bool Contains(const T& item) const
    {
        for (const T& x : items_)
            if (x == item)
                return true;
        return false;
    }
    std::vector<T>& Items() { return items_; }
    const std::vector<T>& Items() const { return items_; }

private:
    void Grow(int count)
    {
        const std::size_t needed = static_cast<std::size_t>((count / step_ + 1) * step_);
        if (items_.capacity() < static_cast<std::size_t>(count))
            items_.reserve(needed);
    }

    int step_;
    std::vector<T> items_;
};

struct DSMSConflict {
    Format DSFormat = Format::Unknown;
    UINT MSType = 0;
    bool operator==(const DSMSConflict&) const = default;
};

struct DeviceCombo {
    UINT AdapterOrdinal = 0;
    display::DeviceType DevType = display::DeviceType::Hardware;
    Format AdapterFormat = Format::Unknown;
    Format BackBufferFormat = Format::Unknown;
    BYTE IsWindowed = 0;
    CTArray<Format> DepthStencilFormatList;
    CTArray<UINT> MultiSampleTypeList;
    CTArray<DWORD> MultiSampleQualityList;
    CTArray<int> VertexProcessingTypeList;
    CTArray<UINT> PresentIntervalList;
    CTArray<DSMSConflict> DSMSConflictList;
};

struct DeviceInfo {
    UINT AdapterOrdinal = 0;
    display::DeviceType DevType = display::DeviceType::Hardware;
    display::DeviceCaps Caps;
    CTArray<DeviceCombo> DeviceComboList;
};

struct AdapterInfo {
    UINT AdapterOrdinal = 0;
    display::AdapterIdentifier AdapterIdentifier;
    CTArray<display::DisplayMode> DisplayModeList;
    CTArray<DeviceInfo> DeviceInfoList;
};

int FormatColourBits(Format f);
int FormatAlphaBits(Format f);
int FormatDepthBits(Format f);
int FormatStencilBits(Format f);
// By width, then height, then colour bits, then refresh rate, ascending: negative, 0, positive.
int CompareDisplayModes(const display::DisplayMode& a, const display::DisplayMode& b);

class DeviceEnumeration {
public:
    DeviceEnumeration();

    HRESULT ListAdapters(display::Direct3D* d3d);
    HRESULT BuildCombinations(DeviceInfo& device, const CTArray<Format>& adapterFormats);

    // Requirements.
    UINT AppMinFullscreenWidth = 640;
    UINT AppMinFullscreenHeight = 480;
    UINT AppMinColorChannelBits = 5;
    UINT AppMinAlphaChannelBits = 0;
    bool AppUsesMixedVP = true;
    bool AppUsesDepthBuffer = true;
    UINT AppMinDepthBits = 15;
    UINT AppMinStencilBits = 0;

    CTArray<AdapterInfo> AdapterInfoList;

private:
    display::Direct3D* d3d_ = nullptr;
    std::vector<Format> adapterFormats_;
    std::vector<Format> backBufferFormats_;
    std::vector<Format> depthStencilFormats_;
    std::vector<UINT> multiSampleTypes_;
};

// The chosen settings: index 0 fullscreen, 1 windowed.
class DeviceSettings {
public:
    DeviceSettings();

    struct ModeChoice {
        int adapter = -1;       // index into the enumeration's adapters
        int displayMode = -1;   // -1: left unset
        int device = -1;
        int combo = -1;
    };

    bool IsWindowed() const { return windowed_ == 1; }
    void SetWindowed(bool windowed) { windowed_ = windowed ? 1 : 0; }
    ModeChoice& Choice(bool windowed) { return choices_[windowed ? 1 : 0]; }
    const ModeChoice& Choice(bool windowed) const { return choices_[windowed ? 1 : 0]; }
    int depthStencilIndex = 0;

    // For the current mode (null when the choice is not complete).
    const AdapterInfo* Adapter(const DeviceEnumeration& e) const;
    const DeviceInfo* Device(const DeviceEnumeration& e) const;
    const DeviceCombo* Combo(const DeviceEnumeration& e) const;
    const display::DisplayMode* Mode(const DeviceEnumeration& e) const;

    // The chosen adapters (two records, steps of 2).
    CTArray<int> adapterRecords{2};

private:
    int windowed_ = 1;
    ModeChoice choices_[2];
};

// Chooses the windowed (or, with fullscreen, the fullscreen) setting as the device wrapper
// does. False when nothing fits.
bool FindWindowedSettings(display::Direct3D* d3d, const DeviceEnumeration& e, DeviceSettings& s, bool requireHardware,
                          bool requireReference);
bool FindFullscreenSettings(display::Direct3D* d3d, const DeviceEnumeration& e, DeviceSettings& s,
                            bool requireHardware, bool requireReference);
