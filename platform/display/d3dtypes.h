// Types, result codes and constants of the display layer: the subset of a Direct3D 9 style
// device that the display window uses, carried out on OpenGL (or on the processor when no
// OpenGL context can be had).
//
// Pixels are 32 bits in the layer format A8R8G8B8: bytes blue, green, red, alpha in memory.
// Rows are addressed top-down in memory order everywhere (row 0 is the first row in memory);
// the OpenGL side keeps that order (memory row r is GL row r), so nothing is ever flipped.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/windef.h"

namespace display {

using HRESULT = std::int32_t;

constexpr HRESULT MakeResult(std::uint32_t code) { return static_cast<HRESULT>(code); }

constexpr HRESULT D3D_OK = 0;
// A success that did nothing (an upload whose previous one is still in flight).
constexpr HRESULT D3D_STILLBUSY = 1;
constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);
constexpr HRESULT D3DERR_INVALIDCALL = MakeResult(0x8876086Cu);
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeResult(0x8876086Au);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeResult(0x8876017Cu);
constexpr HRESULT D3DERR_DEVICELOST = MakeResult(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeResult(0x88760869u);
constexpr HRESULT D3DERR_NOTFOUND = MakeResult(0x88760866u);

constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

// Surface formats (the platform's numbers).
enum class Format : std::uint32_t {
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    R3G3B2 = 27,
    A8R3G3B2 = 29,
    X4R4G4B4 = 30,
    A2B10G10R10 = 31,
    A2R10G10B10 = 35,
    D16 = 80,
    D15S1 = 73,
    D24S8 = 75,
    D24X8 = 77,
    D24X4S4 = 79,
    D32 = 71,
};

enum class DeviceType : std::uint32_t { Hardware = 1, Reference = 2, Software = 3 };

enum class Pool : std::uint32_t { Default = 0, Managed = 1, SystemMem = 2 };

// A rectangle; right and bottom are exclusive.
struct Rect {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const Rect&) const = default;
};

struct LockedRect {
    int Pitch = 0;
    void* pBits = nullptr;
};

struct DisplayMode {
    UINT Width = 0;
    UINT Height = 0;
    UINT RefreshRate = 0;
    Format format = Format::Unknown;
    bool operator==(const DisplayMode&) const = default;
};

struct AdapterIdentifier {
    std::string Driver;
    std::string Description;
    std::string DeviceName;
    DWORD VendorId = 0;
    DWORD DeviceId = 0;
};

// Capability bits the enumeration reads.
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000u;
constexpr DWORD D3DDEVCAPS_PUREDEVICE = 0x00100000u;
constexpr DWORD D3DPMISCCAPS_NULLREFERENCE = 0x00001000u;

constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0x00000000u;
constexpr UINT D3DPRESENT_INTERVAL_ONE = 0x00000001u;
constexpr UINT D3DPRESENT_INTERVAL_TWO = 0x00000002u;
constexpr UINT D3DPRESENT_INTERVAL_THREE = 0x00000004u;
constexpr UINT D3DPRESENT_INTERVAL_FOUR = 0x00000008u;
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

struct DeviceCaps {
    DeviceType deviceType = DeviceType::Hardware;
    UINT AdapterOrdinal = 0;
    DWORD DevCaps = 0;
    DWORD PrimitiveMiscCaps = 0;
    UINT PresentationIntervals = 0;
    DWORD PixelShaderVersion = 0;
    DWORD MaxTextureWidth = 0;
    DWORD MaxTextureHeight = 0;
};

// Behaviour flags of device creation.
constexpr DWORD D3DCREATE_MULTITHREADED = 0x00000004u;
constexpr DWORD D3DCREATE_PUREDEVICE = 0x00000010u;
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x00000020u;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x00000040u;
constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x00000080u;

constexpr DWORD D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL = 0x00000002u;

enum class SwapEffect : std::uint32_t { Discard = 1, Flip = 2, Copy = 3 };

struct PresentParameters {
    UINT BackBufferWidth = 0;
    UINT BackBufferHeight = 0;
    Format BackBufferFormat = Format::Unknown;
    UINT BackBufferCount = 1;
    UINT MultiSampleType = 0;
    DWORD MultiSampleQuality = 0;
    SwapEffect swapEffect = SwapEffect::Discard;
    HWND hDeviceWindow = nullptr;
    BOOL Windowed = TRUE;
    BOOL EnableAutoDepthStencil = FALSE;
    Format AutoDepthStencilFormat = Format::Unknown;
    DWORD Flags = 0;
    UINT FullScreen_RefreshRateInHz = 0;
    UINT PresentationInterval = 0;
};

// Render states the display window sets (kept, with no effect on the blend: the quad is drawn
// without depth and without lighting either way).
enum class RenderState : std::uint32_t { ZEnable = 7, Lighting = 137 };

// Filter of StretchRect.
enum class TextureFilter : std::uint32_t { None = 0, Point = 1, Linear = 2 };

// Vertex of the display quad: pre-transformed screen position and four texture-coordinate sets
// (video, track, arena, contour). 48 bytes, one stream.
struct QuadVertex {
    float x, y, z, rhw;
    float u0, v0, u1, v1, u2, v2, u3, v3;
};
static_assert(sizeof(QuadVertex) == 48);

// The vertex-declaration usages the quad's declaration names.
enum class DeclUsage : std::uint8_t { PositionT = 9, TexCoord = 5 };
struct VertexElement {
    WORD Stream = 0;
    WORD Offset = 0;
    DeclUsage Usage = DeclUsage::PositionT;
    BYTE UsageIndex = 0;
};

} // namespace display
