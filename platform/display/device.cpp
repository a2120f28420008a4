/*
 * Serves a small Direct3D 9 style interface from one of two back ends: an OpenGL context that
 * lives on its own thread, or plain memory when gl_ is null. Drawing, clearing, stretching and
 * uploading copy what they need into a task and queue it with GlPost, while creating objects and
 * reading pixels back wait for the owner thread through Gl. Pixels given to a surface by
 * UploadToSurface or StretchPixels can stay in processor memory until SettlePicture queues them
 * ahead of the work that needs them. Tasks that change or delete a framebuffer name it in
 * `touches`, so that a deferred present of it reads the old contents first.
 */
#include "platform/display/device.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/display/glstate.h"
#include "platform/display/glthread.h"
#include "platform/display/viewwindow.h"

#ifndef GL_BGRA
// Headers for OpenGL ES may lack this name; the value is the one OpenGL itself assigns to it.
#define GL_BGRA 0x80E1
#endif

namespace display {

namespace {

// Layer pixels are bytes B, G, R, A: as 32-bit words on a little-endian machine that is
// BGRA with the 8_8_8_8_REV packing, the native order of the renderer's textures, so uploads
// and read-backs copy without converting.
constexpr GLenum kPixelType = 0x8367;  // GL_UNSIGNED_INT_8_8_8_8_REV

// A task that touches nothing a deferred present reads (see GlOwnerThread).
constexpr unsigned kTouchesNothing = GlOwnerThread::kTouchesNothing;

// Presents into one window that may be on their way at once: a caller that presents faster
// than the renderer waits at the next one, so work never piles up on the owner thread.
constexpr int kPresentsInFlight = 2;

// The vertex stage of every program: pre-transformed screen positions (x right, y down from the
// target's first row) to clip space, and the four texture-coordinate sets passed on.
constexpr const char* kQuadVertexShader = R"(#version 330
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec2 aTex0;
layout(location = 2) in vec2 aTex1;
layout(location = 3) in vec2 aTex2;
layout(location = 4) in vec2 aTex3;
uniform vec2 uTargetSize;
out vec2 vTexVideo;
out vec2 vTexTrack;
out vec2 vTexArena;
out vec2 vTexContour;
void main()
{
    gl_Position = vec4(aPosition.xy / uTargetSize * 2.0 - 1.0, 0.0, 1.0);
    vTexVideo = aTex0;
    vTexTrack = aTex1;
    vTexArena = aTex2;
    vTexContour = aTex3;
}
)";

// The vertex stage of the stretch copy: the four corners of a strip (vertex index bit 0 right,
// bit 1 down) of a destination rectangle in target pixels, with the same corners of the source
// rectangle in texture coordinates. Each destination pixel centre then samples the source at
// the point a linear stretch maps it to. (A strip, not two separate triangles: the renderer
// fills a pair of triangles it takes for a rectangle with coarser filtering.)
constexpr const char* kStretchVertexShader = R"(#version 330
uniform vec2 uTargetSize;
uniform vec4 uDest;
uniform vec4 uSource;
out vec2 vTexSource;
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    gl_Position = vec4(mix(uDest.xy, uDest.zw, corner) / uTargetSize * 2.0 - 1.0, 0.0, 1.0);
    vTexSource = mix(uSource.xy, uSource.zw, corner);
}
)";

// The smoothing comes from the source texture's own parameters: CreateRenderTarget sets them to
// GL_LINEAR, so one fetch per pixel is enough.
constexpr const char* kStretchFragmentShader = R"(#version 330
uniform sampler2D uSourceTexture;
in vec2 vTexSource;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(uSourceTexture, vTexSource); }
)";

// What the device draws without a pixel shader: the texture of sampler 0.
constexpr const char* kPassFragmentShader = R"(#version 330
uniform sampler2D uStage0;
in vec2 vTexVideo;
in vec2 vTexTrack;
in vec2 vTexArena;
in vec2 vTexContour;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(uStage0, vTexVideo); }
)";

// Zeroed pixels. A large block is mapped for itself and comes zero from the system, so calloc does
// not write it: pages no one writes (tiles of grid places no view uses) take no memory.
std::uint8_t* AllocPixels(std::size_t bytes)
{
    // calloc may answer a request for zero bytes with null, which CreateTexture would take for
    // lack of memory, so at least one byte is asked for. The block belongs to the texture, whose
    // destructor returns it with std::free.
    return static_cast<std::uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
}

// True for a non-empty rectangle that lies wholly inside a w × h image. Right and bottom are
// exclusive and may equal the size: in an 8 × 8 image {0,0,8,8} passes, while {0,0,9,8} and the
// empty {3,3,3,5} do not. Callers rely on this before they compute addresses from the rectangle.
bool InsideTexture(const Rect& r, UINT w, UINT h)
{
    return r.left >= 0 && r.top >= 0 && r.right <= static_cast<LONG>(w) && r.bottom <= static_cast<LONG>(h) &&
           !r.IsEmpty();
}

// Tests for exactly the full surface, not for a rectangle that reaches beyond it. Callers use the
// answer to drop older pixels instead of uploading them, so a wrong true would lose picture
// content.
bool CoversSurface(const Rect& r, const Surface& s)
{
    return r.left == 0 && r.top == 0 && r.right == static_cast<LONG>(s.Width()) &&
           r.bottom == static_cast<LONG>(s.Height());
}

// The uniforms a GLSL text declares, in the order of the text: (name, is sampler).
std::vector<std::pair<std::string, bool>> DeclaredUniforms(const std::string& text)
{
    // The result decides the constant handles and the sampler units in CompileShaderFromFile, so
    // the order of declarations in the shader text matters.
    std::vector<std::pair<std::string, bool>> out;
    std::istringstream in(text);
    std::string word;
    std::string prev2, prev1;
    // Words are split at white space only. "uniform sampler2D m_pArenaTexture;" arrives as three
    // words, and the third is taken because the two before it match. Uniforms of other types, such
    // as a vec2, are passed over, and each listed uniform needs a declaration of its own.
    while (in >> word) {
        if (prev2 == "uniform" && (prev1 == "sampler2D" || prev1 == "float")) {
            // Cuts the name at the semicolon or array bracket: "m_fCoeffAr;" gives m_fCoeffAr.
            // Without either, find_first_of returns npos and substr keeps the whole word.
            std::string name = word.substr(0, word.find_first_of(";["));
            if (!name.empty())
                out.emplace_back(name, prev1 == "sampler2D");
        }
        // The two remembered words move on by one; prev1 must be handed to prev2 before it is
        // overwritten.
        prev2 = prev1;
        prev1 = word;
    }
    return out;
}

} // namespace

// ---- survey and Direct3D object ----------------------------------------------------------------

AdapterSurvey SurveyMachine()
{
    const GlProbe& probe = ProbeOpenGL();
    AdapterSurvey a;
    a.hardware = probe.available;
    // The reference type is the processor path, which needs no OpenGL, so it is on offer whatever
    // the probe found.
    a.reference = true;
    a.identifier.Driver = probe.available ? "OpenGL " + probe.version : "processor";
    a.identifier.Description = probe.available ? probe.renderer : "Processor layer blend";
    a.identifier.DeviceName = "display0";
    // A probe without a usable desktop size must not lead to a mode of zero width or height, hence
    // the fixed fallback.
    const int w = probe.desktopWidth > 0 ? probe.desktopWidth : 1024;
    const int h = probe.desktopHeight > 0 ? probe.desktopHeight : 768;
    // Only a depth of exactly 16 selects the 16-bit format; an unknown depth counts as 32-bit.
    // CheckDeviceType compares windowed requests with this format.
    const Format desktopFormat = probe.desktopDepth == 16 ? Format::R5G6B5 : Format::X8R8G8B8;
    a.desktop = DisplayMode{static_cast<UINT>(w), static_cast<UINT>(h), 60, desktopFormat};
    // The device renders into textures, not onto the screen: its largest mode is the largest
    // texture it can hold.
    const int largest = probe.available ? std::max(probe.maxTextureSize, std::max(w, h)) : 8192;
    a.modes.push_back(a.desktop);
    // Both modes carry the desktop's format, so GetAdapterModeCount answers 2 for that format and
    // 0 for the others.
    a.modes.push_back(DisplayMode{static_cast<UINT>(largest), static_cast<UINT>(largest), 60, desktopFormat});
    // The clamp comes before the cast: a negative count turned into an unsigned number would
    // become a huge limit.
    a.maxSamples = static_cast<UINT>(std::clamp(probe.maxSamples, 0, 16));
    a.hardwareCaps.deviceType = DeviceType::Hardware;
    a.hardwareCaps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    a.hardwareCaps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    a.hardwareCaps.PixelShaderVersion = 0xFFFF0300u;
    a.hardwareCaps.MaxTextureWidth = a.hardwareCaps.MaxTextureHeight = static_cast<DWORD>(largest);
    a.referenceCaps.deviceType = DeviceType::Reference;
    a.referenceCaps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    a.referenceCaps.PixelShaderVersion = 0xFFFF0300u;
    a.referenceCaps.MaxTextureWidth = a.referenceCaps.MaxTextureHeight = 8192;
    return a;
}

std::unique_ptr<Direct3D> Direct3D::Create(UINT /*sdkVersion*/)
{
    auto d3d = std::make_unique<Direct3D>(std::vector<AdapterSurvey>{SurveyMachine()});
    // The survey has no place for the probe's error text, so it is fetched separately here.
    d3d->glError_ = ProbeOpenGL().error;
    return d3d;
}

// The queries of this object answer from the given list alone, so the list may describe adapters
// other than those of this machine.
Direct3D::Direct3D(std::vector<AdapterSurvey> adapters) : adapters_(std::move(adapters)) {}

// Tells what the survey found, not whether a context exists: CreateDevice can still fail when it
// starts OpenGL.
bool Direct3D::HasOpenGL() const
{
    return std::any_of(adapters_.begin(), adapters_.end(), [](const AdapterSurvey& a) { return a.hardware; });
}

// The pointer leads into adapters_ and stays owned by this object. An index out of range gives
// null, which the callers test before anything else.
const AdapterSurvey* Direct3D::Adapter(UINT adapter) const
{
    return adapter < adapters_.size() ? &adapters_[adapter] : nullptr;
}

// DeviceType::Software matches neither case, so requests for it are refused by the methods that
// ask here.
bool Direct3D::HasType(const AdapterSurvey& a, DeviceType type) const
{
    return (type == DeviceType::Hardware && a.hardware) || (type == DeviceType::Reference && a.reference);
}

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, AdapterIdentifier* out) const
{
    const AdapterSurvey* a = Adapter(adapter);
    if (!a || !out)
        return D3DERR_INVALIDCALL;
    *out = a->identifier;
    return D3D_OK;
}

// An unknown adapter gives 0, the same answer as a format without modes.
UINT Direct3D::GetAdapterModeCount(UINT adapter, Format format) const
{
    const AdapterSurvey* a = Adapter(adapter);
    if (!a)
        return 0;
    return static_cast<UINT>(
        std::count_if(a->modes.begin(), a->modes.end(), [&](const DisplayMode& m) { return m.format == format; }));
}

// `mode` counts only the modes of the wanted format, in list order, to match GetAdapterModeCount.
// With two matching modes, 0 and 1 succeed and 2 runs off the end of the loop and fails, leaving
// *out as it was.
HRESULT Direct3D::EnumAdapterModes(UINT adapter, Format format, UINT mode, DisplayMode* out) const
{
    const AdapterSurvey* a = Adapter(adapter);
    if (!a || !out)
        return D3DERR_INVALIDCALL;
    UINT i = 0;
    for (const DisplayMode& m : a->modes) {
        if (m.format != format)
            continue;
        if (i++ == mode) {
            *out = m;
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, DisplayMode* out) const
{
    const AdapterSurvey* a = Adapter(adapter);
    if (!a || !out)
        return D3DERR_INVALIDCALL;
    *out = a->desktop;
    return D3D_OK;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, DeviceType type, DeviceCaps* out) const
{
    const AdapterSurvey* a = Adapter(adapter);
    if (!a || !out || !HasType(*a, type))
        return D3DERR_NOTAVAILABLE;
    *out = type == DeviceType::Hardware ? a->hardwareCaps : a->referenceCaps;
    // The surveyed capabilities do not know the index of their adapter, so it is filled in after
    // the copy.
    out->AdapterOrdinal = adapter;
    out->deviceType = type;
    return D3D_OK;
}

// Decides in two stages: the adapter format must be one of two display formats, then the back
// buffer must suit it. Windowed requests allow more back buffer formats than full-screen ones.
HRESULT Direct3D::CheckDeviceType(UINT adapter, DeviceType type, Format adapterFormat, Format backBufferFormat,
                                  BOOL windowed) const
{
    const AdapterSurvey* a = Adapter(adapter);
    if (!a || !HasType(*a, type))
        return D3DERR_NOTAVAILABLE;
    if (adapterFormat != Format::X8R8G8B8 && adapterFormat != Format::R5G6B5)
        return D3DERR_NOTAVAILABLE;
    if (windowed) {
        // A window shows in the desktop's format; the back buffer is converted on present.
        if (adapterFormat != a->desktop.format)
            return D3DERR_NOTAVAILABLE;
        switch (backBufferFormat) {
        case Format::R5G6B5:
        case Format::X1R5G5B5:
        case Format::A1R5G5B5:
        case Format::X8R8G8B8:
        case Format::A8R8G8B8:
            return D3D_OK;
        default:
            return D3DERR_NOTAVAILABLE;
        }
    }
    // Full screen, the back buffer must have the same colour layout as the adapter. For 32 bits
    // the alpha variant is allowed too; for 16 bits only R5G6B5 itself is.
    if (adapterFormat == Format::X8R8G8B8)
        return backBufferFormat == Format::X8R8G8B8 || backBufferFormat == Format::A8R8G8B8 ? D3D_OK
                                                                                            : D3DERR_NOTAVAILABLE;
    return backBufferFormat == Format::R5G6B5 ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, DeviceType type, Format /*surfaceFormat*/,
                                             BOOL /*windowed*/, UINT multiSampleType, DWORD* qualityLevels) const
{
    const AdapterSurvey* a = Adapter(adapter);
    if (!a || !HasType(*a, type))
        return D3DERR_NOTAVAILABLE;
    // Types 0 and 1 pass on both device types. Higher ones need hardware and the surveyed limit:
    // with maxSamples 8, a hardware request for 8 passes and one for 9 fails, while the reference
    // type already refuses 2.
    bool ok = multiSampleType == 0 || multiSampleType == 1 ||
              (type == DeviceType::Hardware && multiSampleType >= 2 && multiSampleType <= a->maxSamples);
    if (!ok)
        return D3DERR_NOTAVAILABLE;
    // One level means that quality 0 is the only one to choose. The pointer may be null when the
    // caller wants just the yes or no.
    if (qualityLevels)
        *qualityLevels = 1;
    return D3D_OK;
}

// This answer serves the enumeration only: CreateRenderTarget attaches no depth buffer, whatever
// format is chosen.
HRESULT Direct3D::CheckDepthStencilFormat(UINT adapter, DeviceType type, Format /*adapterFormat*/,
                                          Format depthFormat) const
{
    const AdapterSurvey* a = Adapter(adapter);
    if (!a || !HasType(*a, type))
        return D3DERR_NOTAVAILABLE;
    return depthFormat == Format::D16 || depthFormat == Format::D24X8 || depthFormat == Format::D24S8
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
}

// The render target's format plays no part, because surfaces hold 32-bit pixels whatever format
// was asked for.
HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, DeviceType type, Format adapterFormat,
                                         Format /*renderTargetFormat*/, Format depthFormat) const
{
    return CheckDepthStencilFormat(adapter, type, adapterFormat, depthFormat);
}

// On failure *out is left untouched. The checks run from the arguments to the device type and only
// then start OpenGL, so a refused request costs no thread or context.
HRESULT Direct3D::CreateDevice(UINT adapter, DeviceType type, HWND focusWindow, DWORD behaviourFlags,
                               PresentParameters* params, std::unique_ptr<Device>* out)
{
    const AdapterSurvey* a = Adapter(adapter);
    if (!a || !params || !out || !focusWindow)
        return D3DERR_INVALIDCALL;
    if (!HasType(*a, type))
        return D3DERR_NOTAVAILABLE;
    // A preset failure is handed out once: it is cleared before the return, so the next attempt
    // goes through. Requests for the reference type do not use it up.
    if (type == DeviceType::Hardware && failNextHardware_ != 0) {
        const HRESULT hr = failNextHardware_;
        failNextHardware_ = 0;
        return hr;
    }
    std::unique_ptr<Device> device(new Device(type, behaviourFlags, *params, focusWindow));
    if (type == DeviceType::Hardware) {
        std::string error;
        const HRESULT hr = device->StartOpenGL(&error);
        if (Failed(hr))
            return hr;
    }
    PresentParameters chain = *params;
    // The swap chain has to come after StartOpenGL, because its constructor creates the back
    // buffer through the device and CreateRenderTarget picks texture or memory by whether gl_ is
    // set.
    device->swapChain0_.reset(new SwapChain(device.get(), chain, focusWindow));
    *out = std::move(device);
    return D3D_OK;
}

// ---- textures and surfaces ---------------------------------------------------------------------

Texture::Texture(Device* device, UINT w, UINT h, Pool pool) : device_(device), width_(w), height_(h), pool_(pool)
{
}

Texture::~Texture()
{
    // An upload still in the queue reads memory_ and the mutexes of this object through a plain
    // pointer, so it has to finish before anything is freed.
    WaitForUpload();
    std::free(memory_);
    if (glTexture_) {
        const unsigned id = glTexture_;
        Device* device = device_;
        // The task runs after this object is gone, hence the copied id and device pointer. Queued
        // behind earlier draws and uploads, it cannot take the texture away from them. The device
        // must outlive its textures.
        device_->GlPost([device, id] { device->Bindings().DeleteTexture(id); }, kTouchesNothing);
    }
}

// Returns at once when no upload is under way. The condition is checked again after each wake-up,
// so a spurious one does no harm.
void Texture::WaitForUpload() const
{
    std::unique_lock lock(uploadMutex_);
    uploadDone_.wait(lock, [&] { return !uploading_; });
}

// Last step of the upload task in CopyLockedRegions, on the owner thread. The task must not use
// the texture after this call.
void Texture::UploadDone()
{
    // Notified under the lock: a waiter may release the texture as soon as it wakes.
    std::scoped_lock lock(uploadMutex_);
    uploading_ = false;
    uploadDone_.notify_all();
}

// Returns a copy. The list is read without a lock, so ask on the thread that locks and updates the
// texture.
std::vector<Rect> Texture::DirtyRects() const
{
    return dirty_;
}

// A true answer may be out of date as soon as it is given. A false one holds until the next upload
// is started.
bool Texture::IsUploading() const
{
    std::scoped_lock lock(uploadMutex_);
    return uploading_;
}

// Gives the caller a pointer into the texture's own memory and notes the region as changed. Upload
// tasks are kept off the memory until UnlockRect, so the two calls must be paired.
HRESULT Texture::LockRect(LockedRect* out, const Rect* rect, DWORD /*flags*/)
{
    // Only system-memory textures can be locked. A default-pool texture is refused even on the
    // processor device, where it does have memory.
    if (!out || pool_ != Pool::SystemMem || !memory_ || locked_)
        return D3DERR_INVALIDCALL;
    // A preset failure, used once. It comes before the mutex and the dirty list are touched, so
    // there is nothing to undo.
    if (failLock_) {
        failLock_ = false;
        return D3DERR_INVALIDCALL;
    }
    const Rect r = rect ? *rect : Rect{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    if (!InsideTexture(r, width_, height_))
        return D3DERR_INVALIDCALL;
    // An upload reading the memory on the owner thread finishes its copy first; the lock is held
    // until UnlockRect.
    memoryMutex_.lock();
    out->Pitch = pitch_;
    // Offset of the region's first pixel, at 4 bytes a pixel. In a texture 100 wide the pitch is
    // 400, so left 10 and top 2 give 2 · 400 + 10 · 4 = 840. The pitch stays that of the whole
    // texture, also for a partial lock.
    out->pBits = memory_ + static_cast<std::ptrdiff_t>(r.top) * pitch_ + r.left * 4;
    locked_ = true;
    // Keeps the list short, since each lock searches it and each entry becomes one upload call.
    // {0,0,8,8} and {56,56,64,64} merge into {0,0,64,64}; more than was written is then uploaded,
    // which is harmless because the memory holds valid pixels throughout.
    if (dirty_.size() >= 64) {
        // Many small regions: upload their bounding box instead.
        Rect box = dirty_.front();
        for (const Rect& d : dirty_) {
            box.left = std::min(box.left, d.left);
            box.top = std::min(box.top, d.top);
            box.right = std::max(box.right, d.right);
            box.bottom = std::max(box.bottom, d.bottom);
        }
        dirty_.assign(1, box);
    }
    // The region is noted now although the caller writes it only after the return; UpdateTexture
    // refuses a locked texture, so it cannot be uploaded too early. Locking the same rectangle
    // again adds no second entry, while overlapping but different ones both stay.
    if (std::find(dirty_.begin(), dirty_.end(), r) == dirty_.end())
        dirty_.push_back(r);
    return D3D_OK;
}

HRESULT Texture::UnlockRect()
{
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    // From here on a waiting upload task may copy the memory.
    memoryMutex_.unlock();
    // The preset failure is reported only after the lock is released, so the texture can still be
    // locked and uploaded afterwards.
    if (failUnlock_) {
        failUnlock_ = false;
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

Surface::Surface(Device* device, UINT w, UINT h) : device_(device), width_(w), height_(h) {}

Surface::~Surface()
{
    if (glFramebuffer_ || glTexture_) {
        const unsigned fbo = glFramebuffer_;
        const unsigned tex = glTexture_;
        Device* device = device_;
        // Naming the framebuffer makes a deferred present that has yet to read it run before the
        // deletion. Ids and device are copied because the surface no longer exists when the task
        // runs.
        device_->GlPost(
            [device, fbo, tex] {
                device->Bindings().DeleteFramebuffer(fbo);
                device->Bindings().DeleteTexture(tex);
            },
            fbo);
    }
}

// Returns the current pixels as tightly packed rows, from whichever place holds the newest ones:
// processor memory, a waiting picture or the framebuffer.
std::vector<std::uint8_t> Surface::ReadPixels()
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width_) * height_ * 4);
    if (!glFramebuffer_) {
        out = memory_;
        return out;
    }
    // Waiting parts lie on top of the picture, so the picture alone would be out of date.
    // SettlePicture sends both to the texture and empties picture_, which leads on to the
    // read-back below.
    if (!pending_.empty())
        device_->SettlePicture(this);
    if (picture_) {
        std::memcpy(out.data(), picture_.get(), out.size());
        return out;
    }
    // Gl waits for the task, so it may write straight into the local vector. It also runs behind
    // the draws queued earlier, whose results are therefore included.
    device_->Gl([&] {
        GlBindings& gl = device_->Bindings();
        gl.BindReadFramebuffer(glFramebuffer_);
        gl.F()->glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_BGRA, kPixelType,
                             out.data());
    });
    return out;
}

VertexBuffer::VertexBuffer(Device* device, UINT bytes) : device_(device), bytes_(bytes) {}

VertexBuffer::~VertexBuffer()
{
    if (glBuffer_ || glVertexArray_) {
        const unsigned vbo = glBuffer_;
        const unsigned vao = glVertexArray_;
        Device* device = device_;
        // Presents read no vertices, so no deferred one needs to run first. The queue's order
        // keeps both objects alive for the draws already queued.
        device_->GlPost(
            [device, vbo, vao] {
                device->Bindings().DeleteBuffer(vbo);
                device->Bindings().DeleteVertexArray(vao);
            },
            kTouchesNothing);
    }
}

HRESULT VertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD /*flags*/)
{
    if (!data || offset > bytes_.size() || (size != 0 && offset + size > bytes_.size()))
        return D3DERR_INVALIDCALL;
    *data = bytes_.data() + offset;
    // The next DrawPrimitive copies the whole buffer, whatever part was locked, and clears the
    // mark. Writing through the pointer after that draw has no effect on the screen until the
    // buffer is locked again.
    dirty_ = true;
    return D3D_OK;
}

// Nothing is left to do: the caller wrote directly into bytes_, and the draw takes it from there.
HRESULT VertexBuffer::Unlock() { return D3D_OK; }

ShaderCode::~ShaderCode()
{
    if (glProgram_) {
        const unsigned program = glProgram_;
        Device* device = device_;
        device_->GlPost([device, program] { device->Bindings().DeleteProgram(program); }, kTouchesNothing);
    }
}

// A handle is the constant's index plus one, which leaves 0 free for "not found": the third
// constant has handle 3.
ConstantHandle ShaderCode::GetConstantByName(const std::string& name) const
{
    for (std::size_t i = 0; i < constants_.size(); ++i)
        if (constants_[i].Name == name)
            return i + 1;
    return 0;
}

HRESULT ShaderCode::GetConstantDesc(ConstantHandle handle, ConstantDesc* out) const
{
    // Handle 0 is refused here, so the result of a failed lookup by name can be passed in without
    // a test in between.
    if (handle == 0 || handle > constants_.size() || !out)
        return D3DERR_INVALIDCALL;
    *out = constants_[handle - 1];
    return D3D_OK;
}

// Sets the float constants to 0 and leaves the samplers alone, whose units were fixed at compile
// time. On the processor device this also replaces the arena coefficient's starting value of 0.5.
HRESULT ShaderCode::SetDefaults(Device* device)
{
    for (std::size_t i = 0; i < constants_.size(); ++i)
        if (constants_[i].Kind == ConstantKind::Float)
            SetFloat(device, i + 1, 0.0f);
    return D3D_OK;
}

// Two ways for a value to arrive: with a program it becomes a queued uniform change, without one
// it is stored in the device for ComposeLayers.
HRESULT ShaderCode::SetFloat(Device* device, ConstantHandle handle, float value)
{
    if (handle == 0 || handle > constants_.size() || !device || constants_[handle - 1].Kind != ConstantKind::Float)
        return D3DERR_INVALIDCALL;
    const std::string& name = constants_[handle - 1].Name;
    // Without a program the names alone decide which coefficient is meant. Other float constants
    // are accepted and have no effect.
    if (!glProgram_) {
        if (name == "m_fCoeffCont")
            device->cpuCoeffs_.contour = value;
        else if (name == "m_fCoeffTr")
            device->cpuCoeffs_.track = value;
        else if (name == "m_fCoeffAr")
            device->cpuCoeffs_.arena = value;
        return D3D_OK;
    }
    // The display window sets its three coefficients before every frame: only changes are sent.
    const std::size_t i = handle - 1;
    // valueKnown_ is needed beside the value: values_ starts at 0, so without it a first request
    // for 0 would be taken as already sent.
    if (valueKnown_[i] && values_[i] == value)
        return D3D_OK;
    values_[i] = value;
    valueKnown_[i] = true;
    const int location = glLocations_[i];
    const unsigned program = glProgram_;
    // Queued in order with the draws: those issued before keep the old value, those after get the
    // new one. glUniform1f acts on the program in use, hence UseProgram first, and OpenGL ignores
    // a location of -1, which a dropped constant has.
    device->GlPost(
        [device, program, location, value] {
            GlBindings& gl = device->Bindings();
            gl.UseProgram(program);
            gl.F()->glUniform1f(location, value);
        },
        kTouchesNothing);
    return D3D_OK;
}

SwapChain::SwapChain(Device* device, const PresentParameters& params, HWND window)
    : device_(device), params_(params), window_(window)
{
    // CreateRenderTarget refuses a size of 0, so a request without a size gets a back buffer of
    // one pixel. The corrected size is written back so that params_ matches the surface.
    const UINT w = std::max<UINT>(1, params.BackBufferWidth);
    const UINT h = std::max<UINT>(1, params.BackBufferHeight);
    params_.BackBufferWidth = w;
    params_.BackBufferHeight = h;
    std::unique_ptr<Surface> back;
    // A constructor has no result to return: when this fails, backBuffer_ stays null, and that is
    // how Reset and CreateAdditionalSwapChain notice it.
    device->CreateRenderTarget(w, h, params.BackBufferFormat, &back);
    backBuffer_ = std::move(back);
}

SwapChain::~SwapChain() = default;

// Lets a caller find out, without presenting, whether the window has its limit of presents on the
// way; the limit is the one Present uses. On the processor device the answer is false, as nothing
// is queued there.
bool SwapChain::IsPresentBehind(HWND window) const
{
    const Surface* back = backBuffer_.get();
    if (!back || !back->glFramebuffer_)
        return false;
    const std::shared_ptr<PresentTarget> into = PresentTargetFor(window ? window : window_);
    return into && into->IsBehind(kPresentsInFlight);
}

// Takes one of three ways: a picture held in memory is published as it is, a framebuffer is read
// back on the owner thread, and a memory surface goes to the window at once. Only the last one is
// finished when the call returns.
HRESULT SwapChain::Present(HWND window)
{
    if (device_->loss_ != 0)
        return D3DERR_DEVICELOST;
    HWND target = window ? window : window_;
    Surface* back = backBuffer_.get();
    if (!back)
        return D3DERR_INVALIDCALL;
    const int w = static_cast<int>(back->width_);
    const int h = static_cast<int>(back->height_);
    // Parts laid over a picture exist only in memory so far. Settling them empties picture_ as
    // well, so the present then takes the read-back way below.
    if (!back->pending_.empty())
        device_->SettlePicture(back);
    if (back->glFramebuffer_ && back->picture_) {
        // A picture the processor stretched onto the back buffer goes to the window as it is,
        // in turn with the presents into the window that are still on their way.
        if (std::shared_ptr<PresentTarget> into = PresentTargetFor(target)) {
            // Announced on the caller's thread before the task is queued, so that the limit on
            // presents in flight holds back the caller and not the owner thread.
            into->Announce(kPresentsInFlight);
            GlOwnerThread* owner = device_->gl_.get();
            std::shared_ptr<const std::uint8_t[]> picture = back->picture_;
            // The posted task only registers the deferred one. The shared pointer travels along
            // with both, and its use count tells TakePictureBuffer that the pixels are still being
            // read.
            device_->GlPost(
                [owner, into = std::move(into), picture = std::move(picture), w, h]() mutable {
                    owner->Defer(
                        [into = std::move(into), picture = std::move(picture), w, h] {
                            into->Publish(w, h, true, [&](std::uint8_t* pixels) {
                                std::memcpy(pixels, picture.get(), static_cast<std::size_t>(w) * h * 4);
                            });
                        },
                        kTouchesNothing);
                },
                kTouchesNothing);
        }
    } else if (back->glFramebuffer_) {
        // The owner thread reads the back buffer straight into the window's frame once the
        // renderer has carried out the copies queued before; the caller does not wait for it.
        // Anything queued later that may touch the back buffer comes after the read-back, and
        // the window's newest frame waits for it.
        if (std::shared_ptr<PresentTarget> into = PresentTargetFor(target)) {
            into->Announce(kPresentsInFlight);
            Device* device = device_;
            GlOwnerThread* owner = device_->gl_.get();
            const unsigned fbo = back->glFramebuffer_;
            // Here the framebuffer goes to Defer and not to the post: registering reads nothing,
            // while the deferred read-back has to come before any later task that names this
            // framebuffer.
            device_->GlPost(
                [device, owner, into = std::move(into), fbo, w, h]() mutable {
                    owner->Defer(
                        [device, into = std::move(into), fbo, w, h] {
                            GlBindings& gl = device->Bindings();
                            gl.BindReadFramebuffer(fbo);
                            into->Publish(w, h, true, [&](std::uint8_t* pixels) {
                                gl.F()->glReadPixels(0, 0, w, h, GL_BGRA, kPixelType, pixels);
                            });
                        },
                        fbo);
                },
                kTouchesNothing);
        }
    } else {
        // Without an owner thread nothing is queued: the pixels are handed over within this call,
        // with rows packed at 4 bytes a pixel.
        PresentToWindow(target, back->memory_.data(), w * 4, w, h);
    }
    // Counts accepted presents, including those into a window for which no target was found.
    ++device_->presents_;
    return D3D_OK;
}

// ---- device ------------------------------------------------------------------------------------

Device::Device(DeviceType type, DWORD behaviour, const PresentParameters& params, HWND focus)
    : type_(type), behaviour_(behaviour), params_(params), focus_(focus)
{
}

Device::~Device()
{
    // The back buffer's destructor posts its deletions through gl_, so the chain has to go while
    // the owner thread still runs.
    swapChain0_.reset();
    // When StartOpenGL failed, gl_ is already null and there is nothing to delete this way.
    if (gl_ && glBindings_) {
        Gl([this] {
            glBindings_->DeleteProgram(passProgram_);
            glBindings_->DeleteProgram(stretchProgram_);
            glBindings_->DeleteVertexArray(stretchVertexArray_);
        });
    }
    // The owner thread goes while the other members still exist, since its tasks use glBindings_
    // and the ids kept in this object.
    gl_.reset();
}

// Runs a task on the owner thread and waits for it, so the task may refer to the caller's local
// variables. On the processor device it does nothing, and the variables the task would have set
// keep their values.
void Device::Gl(const std::function<void()>& task, unsigned touches) const
{
    if (gl_)
        gl_->Invoke(task, touches);
}

void Device::HoldOwnerThread(std::shared_future<void> released) const
{
    // Blocks the owner thread until the future is ready; later tasks pile up behind it. The thread
    // that is to release it must not call Gl in the meantime, as that call would wait for the
    // blocked thread.
    GlPost([released] { released.wait(); }, kTouchesNothing);
}

// Queues a task and returns without waiting, so the task must own or copy what it uses. References
// to the caller's local variables would be dead by the time it runs.
void Device::GlPost(std::function<void()> task, unsigned touches) const
{
    if (gl_)
        gl_->Post(std::move(task), touches);
}

// On success gl_ is set and the two built-in programs are linked. On failure gl_ is null again, so
// no half-started device remains.
HRESULT Device::StartOpenGL(std::string* error)
{
    gl_ = std::make_unique<GlOwnerThread>();
    if (!gl_->Start(error)) {
        gl_.reset();
        return D3DERR_NOTAVAILABLE;
    }
    std::string errors;
    // The context is current on the owner thread only, so the function table and the programs are
    // obtained there.
    Gl([&] {
        glBindings_ = std::make_unique<GlBindings>(QOpenGLContext::currentContext()->extraFunctions());
        QOpenGLExtraFunctions* f = glBindings_->F();
        passProgram_ = LinkProgram(kPassFragmentShader, &errors);
        if (passProgram_) {
            passTargetSize_ = f->glGetUniformLocation(passProgram_, "uTargetSize");
            glBindings_->UseProgram(passProgram_);
            // A sampler uniform holds a texture unit number and is part of the program's state, so
            // setting it once here is enough.
            f->glUniform1i(f->glGetUniformLocation(passProgram_, "uStage0"), 0);
        }
        stretchProgram_ = LinkProgram(kStretchVertexShader, kStretchFragmentShader, &errors);
        if (stretchProgram_) {
            stretchTargetSize_ = f->glGetUniformLocation(stretchProgram_, "uTargetSize");
            stretchDest_ = f->glGetUniformLocation(stretchProgram_, "uDest");
            stretchSource_ = f->glGetUniformLocation(stretchProgram_, "uSource");
            glBindings_->UseProgram(stretchProgram_);
            f->glUniform1i(f->glGetUniformLocation(stretchProgram_, "uSourceTexture"), GlBindings::kStretchUnit);
            // The stretch copy has no vertex attributes, but a core profile refuses to draw
            // without a vertex array bound, so an empty one is kept for it.
            f->glGenVertexArrays(1, &stretchVertexArray_);
        }
        glBindings_->UseProgram(0);
    });
    // Both programs are needed: one for draws without a pixel shader, the other for StretchRect.
    // By now `errors` holds the logs of whichever failed.
    if (!passProgram_ || !stretchProgram_) {
        if (error)
            *error = errors;
        gl_.reset();
        return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
}

// Owner thread: compiles the quad's vertex stage with a fragment text and links them.
unsigned Device::LinkProgram(const std::string& fragment, std::string* errors)
{
    return LinkProgram(kQuadVertexShader, fragment, errors);
}

// Needs the context, so it must run on the owner thread. Returns 0 on failure and appends the log
// to *errors, leaving no shader or program behind.
unsigned Device::LinkProgram(const char* vertex, const std::string& fragment, std::string* errors)
{
    QOpenGLExtraFunctions* f = Bindings().F();
    auto compile = [&](GLenum kind, const char* text) -> unsigned {
        const unsigned shader = f->glCreateShader(kind);
        f->glShaderSource(shader, 1, &text, nullptr);
        f->glCompileShader(shader);
        GLint ok = 0;
        f->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        GLint length = 0;
        f->glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        if (!ok) {
            if (errors && length > 1) {
                // The reported length includes the closing zero, which is why a length of 1 means
                // an empty log. The text is read with its zero and then cut to the visible part.
                std::string log(static_cast<std::size_t>(length), '\0');
                f->glGetShaderInfoLog(shader, length, nullptr, log.data());
                log.resize(std::strlen(log.c_str()));
                *errors += log;
            }
            f->glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    // Both stages are compiled before either is checked, so that one attempt reports the errors of
    // both.
    const unsigned vs = compile(GL_VERTEX_SHADER, vertex);
    const unsigned fs = compile(GL_FRAGMENT_SHADER, fragment.c_str());
    if (!vs || !fs) {
        if (vs)
            f->glDeleteShader(vs);
        if (fs)
            f->glDeleteShader(fs);
        return 0;
    }
    const unsigned program = f->glCreateProgram();
    f->glAttachShader(program, vs);
    f->glAttachShader(program, fs);
    f->glLinkProgram(program);
    // A shader attached to a program is only marked by this and goes away with the program, so no
    // ids have to be remembered.
    f->glDeleteShader(vs);
    f->glDeleteShader(fs);
    GLint ok = 0;
    f->glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        f->glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        if (errors && length > 1) {
            std::string log(static_cast<std::size_t>(length), '\0');
            f->glGetProgramInfoLog(program, length, nullptr, log.data());
            log.resize(std::strlen(log.c_str()));
            *errors += log;
        }
        f->glDeleteProgram(program);
        return 0;
    }
    return program;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD /*usage*/, Format format, Pool pool,
                              std::unique_ptr<Texture>* out)
{
    // Just one level and one format exist here; the rest of the code counts on 4 bytes a pixel.
    if (!out || width == 0 || height == 0 || levels != 1 || format != Format::A8R8G8B8)
        return D3DERR_INVALIDCALL;
    std::unique_ptr<Texture> t(new Texture(this, width, height, pool));
    t->pitch_ = static_cast<int>(width) * 4;
    // On the processor device a default-pool texture also lives in plain memory, where
    // UpdateTexture copies to it and DrawPrimitive reads it.
    if (pool == Pool::SystemMem || !gl_) {
        t->memory_ = AllocPixels(static_cast<std::size_t>(t->pitch_) * height);
        if (!t->memory_)
            return E_OUTOFMEMORY;
        // A new texture counts as written everywhere: the first upload copies all of it.
        t->dirty_.push_back(Rect{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)});
    } else {
        GLenum error = GL_NO_ERROR;
        Gl([&] {
            GlBindings& gl = Bindings();
            QOpenGLExtraFunctions* f = gl.F();
            f->glGenTextures(1, &t->glTexture_);
            gl.BindTexture(GlBindings::kScratchUnit, t->glTexture_);
            // The unsized internal format lets the renderer keep the layer's own byte order
            // (B, G, R, A), so uploads are plain copies. A new texture starts transparent
            // black: what the driver's memory held before is never drawn. The zeros go up in
            // bands of rows from one small buffer, not from a second texture's worth of memory.
            f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                            GL_BGRA, kPixelType, nullptr);
            // Rows that fit in 256 KB, at least one and at most the whole texture. A width of 1024
            // takes 4096 bytes a row and gives 64 rows; a width of 100000 gives 0 by the division
            // and is raised to 1.
            const UINT band = std::clamp<UINT>(static_cast<UINT>((256u * 1024u) / (static_cast<std::size_t>(width) * 4)),
                                               1u, height);
            const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(width) * band * 4, 0);
            gl.UnpackRowLength(static_cast<int>(width));
            // The last band may be shorter: with a height of 100 and bands of 64 rows, the second
            // call uploads 36.
            for (UINT top = 0; top < height; top += band)
                f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(top), static_cast<GLsizei>(width),
                                   static_cast<GLsizei>(std::min(band, height - top)), GL_BGRA, kPixelType,
                                   zeros.data());
            // Point sampling, as the samplers' default states: each pixel reads its own texel.
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            error = f->glGetError();
        });
        // Leaving here destroys the new texture object, whose destructor queues the deletion of
        // the id already made.
        if (error == GL_OUT_OF_MEMORY)
            return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = std::move(t);
    return D3D_OK;
}

// The format is ignored: surfaces hold 32-bit pixels in either case, as a texture with a
// framebuffer or as a block of memory.
HRESULT Device::CreateRenderTarget(UINT width, UINT height, Format /*format*/, std::unique_ptr<Surface>* out)
{
    if (!out || width == 0 || height == 0)
        return D3DERR_INVALIDCALL;
    std::unique_ptr<Surface> s(new Surface(this, width, height));
    if (!gl_) {
        s->memory_.assign(static_cast<std::size_t>(width) * height * 4, 0);
    } else {
        bool complete = false;
        GLenum error = GL_NO_ERROR;
        Gl([&] {
            GlBindings& gl = Bindings();
            QOpenGLExtraFunctions* f = gl.F();
            f->glGenTextures(1, &s->glTexture_);
            gl.BindTexture(GlBindings::kScratchUnit, s->glTexture_);
            f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                            GL_BGRA, kPixelType, nullptr);
            // Linear filtering within the surface, for the stretch copies that read it.
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            f->glGenFramebuffers(1, &s->glFramebuffer_);
            gl.BindDrawFramebuffer(s->glFramebuffer_);
            f->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->glTexture_, 0);
            // The result is judged by the driver's own answer, since a framebuffer whose texture
            // could not be made cannot be drawn to.
            complete = f->glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            // A new target starts black, whatever the driver's memory held before.
            if (complete) {
                f->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
                // Scissoring is off between tasks, because ForEachScissorPart switches it off
                // again, so this clear reaches the whole surface.
                f->glClear(GL_COLOR_BUFFER_BIT);
            }
            error = f->glGetError();
        });
        // Checked before completeness: lack of memory can leave the framebuffer incomplete too,
        // and the caller should get the more exact reason.
        if (error == GL_OUT_OF_MEMORY)
            return D3DERR_OUTOFVIDEOMEMORY;
        if (!complete)
            return D3DERR_NOTAVAILABLE;
    }
    *out = std::move(s);
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT bytes, std::unique_ptr<VertexBuffer>* out)
{
    if (!out || bytes == 0)
        return D3DERR_INVALIDCALL;
    out->reset(new VertexBuffer(this, bytes));
    return D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(const std::vector<VertexElement>& elements,
                                        std::unique_ptr<VertexDeclaration>* out)
{
    if (!out || elements.empty())
        return D3DERR_INVALIDCALL;
    out->reset(new VertexDeclaration(elements));
    return D3D_OK;
}

// Reads GLSL text and lists its constants, then links it on the owner thread or, without OpenGL,
// only looks for a main function. `entry` and `target` must not be empty but are otherwise unused.
HRESULT Device::CompileShaderFromFile(const std::string& path, const std::string& entry, const std::string& target,
                                      DWORD /*flags*/, std::unique_ptr<ShaderCode>* code, std::string* errors)
{
    if (!code || entry.empty() || target.empty())
        return D3DERR_INVALIDCALL;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errors)
            *errors = "cannot open the shader file " + path;
        return D3DERR_NOTFOUND;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    std::unique_ptr<ShaderCode> c(new ShaderCode(this));
    // Constants in the order the text declares them; sampler units are numbered in that order.
    UINT unit = 0;
    UINT position = 0;
    // Samplers and floats are counted apart. For sampler, float, sampler in the text, the samplers
    // get units 0 and 1 and the float gets index 0, while their handles are 1, 3 and 2.
    for (const auto& [name, sampler] : DeclaredUniforms(source)) {
        ConstantDesc d;
        d.Name = name;
        d.Kind = sampler ? ConstantKind::Sampler : ConstantKind::Float;
        d.RegisterIndex = sampler ? unit++ : position++;
        c->constants_.push_back(d);
    }
    if (!gl_) {
        // The processor device blends with its own formula; the text only names the constants.
        if (source.find("void main") == std::string::npos) {
            if (errors)
                *errors = path + ": no entry point";
            return E_FAIL;
        }
        *code = std::move(c);
        return D3D_OK;
    }
    std::string log;
    Gl([&] {
        c->glProgram_ = LinkProgram(source, &log);
        // This only leaves the task; the failure is reported below, back on the caller's thread.
        if (!c->glProgram_)
            return;
        GlBindings& gl = Bindings();
        QOpenGLExtraFunctions* f = gl.F();
        gl.UseProgram(c->glProgram_);
        for (const ConstantDesc& d : c->constants_) {
            const int location = f->glGetUniformLocation(c->glProgram_, d.Name.c_str());
            // A dropped constant is entered too, with location -1. SetFloat finds locations by the
            // constant's index, so the two lists must stay in step.
            c->glLocations_.push_back(location);
            if (d.Kind == ConstantKind::Sampler && location >= 0)
                f->glUniform1i(location, static_cast<GLint>(d.RegisterIndex));
        }
        c->glTargetSize_ = f->glGetUniformLocation(c->glProgram_, "uTargetSize");
    });
    if (!c->glProgram_) {
        if (errors)
            *errors = log;
        return E_FAIL;
    }
    // Constants the compiler dropped (unused) keep their description but have no location.
    c->values_.assign(c->constants_.size(), 0.0f);
    // A false entry makes the first SetFloat of a constant send its value even when that value is
    // 0.
    c->valueKnown_.assign(c->constants_.size(), false);
    *code = std::move(c);
    return D3D_OK;
}

HRESULT Device::CreatePixelShader(const ShaderCode* code, std::unique_ptr<PixelShader>* out)
{
    // On OpenGL the code must have a linked program, since DrawPrimitive takes the program id from
    // it. The shader refers to the code, which therefore has to outlive it.
    if (!code || !out || (gl_ && !code->glProgram_))
        return D3DERR_INVALIDCALL;
    out->reset(new PixelShader(code));
    return D3D_OK;
}

HRESULT Device::CreateAdditionalSwapChain(const PresentParameters& params, std::unique_ptr<SwapChain>* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    out->reset(new SwapChain(this, params, params.hDeviceWindow));
    // *out is filled even when the back buffer could not be made, so a caller has to go by the
    // result and not by the pointer.
    return (*out)->GetBackBuffer() ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
}

HRESULT Device::SetRenderState(RenderState state, DWORD value)
{
    // Only this state is remembered; others are accepted without being stored.
    if (state == RenderState::ZEnable)
        zEnable_ = value;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable)
{
    if (index == 0)
        light0_ = enable;
    return D3D_OK;
}

HRESULT Device::SetRenderTarget(DWORD index, Surface* target)
{
    if (index != 0 || !target)
        return D3DERR_INVALIDCALL;
    // The surface is not owned and must live as long as it is bound. Null is refused above, so a
    // target can be replaced here but not taken away.
    renderTarget_ = target;
    return D3D_OK;
}

HRESULT Device::SetScissorRects(std::vector<Rect> rects)
{
    // A change makes a new list and leaves the old one alone: tasks already queued share the old
    // list and draw with the parts that were set when they were issued.
    if (rects.empty())
        scissor_.reset();
    else
        scissor_ = std::make_shared<const std::vector<Rect>>(std::move(rects));
    return D3D_OK;
}

namespace {

// Runs `draw` once for each part (scissored), or once over the whole target when there are none.
template <class Draw>
void ForEachScissorPart(QOpenGLExtraFunctions* f, const std::vector<Rect>* parts, Draw&& draw)
{
    // Null stands for no limit. An empty list would draw nothing, which is why SetScissorRects
    // turns one into null.
    if (!parts) {
        draw();
        return;
    }
    f->glEnable(GL_SCISSOR_TEST);
    for (const Rect& r : *parts) {
        // OpenGL counts scissor rows from row 0 of the framebuffer, which is also the first row in
        // memory, so `top` can be used as it is.
        f->glScissor(r.left, r.top, r.Width(), r.Height());
        draw();
    }
    // Later tasks such as stretch copies expect to reach the whole target, so scissoring must not
    // stay on.
    f->glDisable(GL_SCISSOR_TEST);
}

} // namespace

HRESULT Device::Clear(DWORD color)
{
    Surface* rt = renderTarget_;
    if (!rt)
        return D3DERR_INVALIDCALL;
    // The colour is packed as alpha, red, green, blue from the highest byte down: 0xFF102030 gives
    // a 255, r 16, g 32 and b 48.
    const std::uint8_t b = color & 0xFF, g = (color >> 8) & 0xFF, r = (color >> 16) & 0xFF, a = color >> 24;
    if (!gl_) {
        for (std::size_t i = 0; i < rt->memory_.size(); i += 4) {
            rt->memory_[i] = b;
            rt->memory_[i + 1] = g;
            rt->memory_[i + 2] = r;
            rt->memory_[i + 3] = a;
        }
        return D3D_OK;
    }
    // Without parts the clear replaces the whole surface, so waiting pixels are dropped. With
    // parts they are uploaded first, as they stay visible outside the cleared regions.
    SettlePicture(rt, !scissor_);
    const unsigned fbo = rt->glFramebuffer_;
    const GLsizei w = static_cast<GLsizei>(rt->width_), h = static_cast<GLsizei>(rt->height_);
    GlPost(
        [this, fbo, w, h, r, g, b, a, parts = scissor_] {
            GlBindings& gl = Bindings();
            gl.BindDrawFramebuffer(fbo);
            gl.Viewport(w, h);
            gl.F()->glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
            ForEachScissorPart(gl.F(), parts.get(), [&] { gl.F()->glClear(GL_COLOR_BUFFER_BIT); });
        },
        fbo);
    return D3D_OK;
}

HRESULT Device::BeginScene()
{
    // Scenes do not nest, and DrawPrimitive is refused outside one.
    if (inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    if (!inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD sampler, Texture* texture)
{
    if (sampler >= 4)
        return D3DERR_INVALIDCALL;
    // The texture is not owned; null unbinds the sampler. A draw copies the OpenGL id when it is
    // issued, so changing the binding does not alter draws already queued.
    textures_[sampler] = texture;
    return D3D_OK;
}

HRESULT Device::SetPixelShader(PixelShader* shader)
{
    // Null returns to drawing the texture of sampler 0 unchanged.
    shader_ = shader;
    return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(VertexDeclaration* declaration)
{
    declaration_ = declaration;
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, VertexBuffer* buffer, UINT /*offset*/, UINT stride)
{
    if (stream != 0)
        return D3DERR_INVALIDCALL;
    stream_ = buffer;
    // The stride is stored unchecked; DrawPrimitive refuses any but that of QuadVertex.
    streamStride_ = stride;
    return D3D_OK;
}

// Draws with the state bound at the time of the call, either at once into memory or as a queued
// task that holds copies of that state. The primitive type is not looked at: OpenGL gets a
// triangle strip.
HRESULT Device::DrawPrimitive(PrimitiveType /*type*/, UINT startVertex, UINT primitiveCount)
{
    Surface* rt = renderTarget_;
    if (!inScene_ || !rt || !stream_ || streamStride_ != sizeof(QuadVertex) || !declaration_)
        return D3DERR_INVALIDCALL;
    if (loss_ != 0)
        return D3D_OK;  // a lost device draws nothing
    const ShaderCode* code = shader_ ? shader_->code_ : nullptr;
    if (!gl_) {
        // The processor device draws the quad as the whole target (the only quad it is given).
        auto unitOf = [&](const char* name) -> int {
            if (!code)
                return -1;
            ConstantDesc d;
            // Without such a constant the lookup gives handle 0 and this call fails, so an absent
            // sampler ends up as -1, which `pixels` turns into null.
            if (Failed(code->GetConstantDesc(code->GetConstantByName(name), &d)))
                return -1;
            return static_cast<int>(d.RegisterIndex);
        };
        auto pixels = [&](int unit) -> const std::uint8_t* {
            // Texels are matched one to one with target pixels, so a texture of another size
            // counts as absent and its memory is not read with the wrong pitch.
            if (unit < 0 || unit >= 4 || !textures_[unit] || textures_[unit]->width_ != rt->width_ ||
                textures_[unit]->height_ != rt->height_)
                return nullptr;
            return textures_[unit]->memory_;
        };
        const int pitch = static_cast<int>(rt->width_) * 4;
        if (code) {
            const std::uint8_t* s = pixels(unitOf("m_pStageTexture"));
            const std::uint8_t* t = pixels(unitOf("m_pTrTexture"));
            const std::uint8_t* a = pixels(unitOf("m_pArenaTexture"));
            const std::uint8_t* c = pixels(unitOf("m_pContTexture"));
            // The blend needs all four layers. With one absent the target keeps its pixels, though
            // the call still succeeds and counts as a draw.
            if (s && t && a && c)
                ComposeLayers(s, pitch, t, pitch, a, pitch, c, pitch, static_cast<int>(rt->width_),
                              static_cast<int>(rt->height_), cpuCoeffs_, rt->memory_.data(), pitch);
        } else if (const std::uint8_t* s = pixels(0)) {
            // Sizes were found equal above and both images are tightly packed, so one copy moves
            // the whole picture.
            std::memcpy(rt->memory_.data(), s, rt->memory_.size());
        }
        ++draws_;
        return D3D_OK;
    }
    VertexBuffer* vb = stream_;
    // The OpenGL objects are made at the first draw. This waits for the owner thread, because the
    // ids are copied into the job below.
    if (!vb->glVertexArray_) {
        Gl([this, vb] {
            GlBindings& gl = Bindings();
            QOpenGLExtraFunctions* f = gl.F();
            f->glGenVertexArrays(1, &vb->glVertexArray_);
            f->glGenBuffers(1, &vb->glBuffer_);
            gl.BindVertexArray(vb->glVertexArray_);
            f->glBindBuffer(GL_ARRAY_BUFFER, vb->glBuffer_);
            const GLsizei stride = sizeof(QuadVertex);
            f->glEnableVertexAttribArray(0);
            f->glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
            for (int set = 0; set < 4; ++set) {
                f->glEnableVertexAttribArray(static_cast<GLuint>(1 + set));
                // Four position floats take 16 bytes and each coordinate pair 8 more, so the sets
                // start at 16, 24, 32 and 40, and the vertex ends at 48. The offsets must follow
                // QuadVertex, and the attribute numbers the vertex shader.
                f->glVertexAttribPointer(static_cast<GLuint>(1 + set), 2, GL_FLOAT, GL_FALSE, stride,
                                         reinterpret_cast<const void*>(static_cast<std::uintptr_t>(16 + 8 * set)));
            }
        });
    }
    // Waiting pixels are uploaded and not dropped, since the quad or the scissor parts may leave
    // some of them visible.
    SettlePicture(rt);
    // The draw is queued with everything it needs taken by value; the owner thread carries it
    // out before any later call. The vertices go along only when they changed.
    struct DrawJob {
        Device* device;
        unsigned vao, vbo, fbo, program;
        int targetSizeLocation;
        GLsizei width, height;
        unsigned textures[4];
        // Null when the buffer has not been locked since the last draw; the vertices sent earlier
        // are then used again.
        std::shared_ptr<const std::vector<std::uint8_t>> vertices;
        GLint first;
        // Counts vertices, not triangles: a strip of n triangles has n + 2 vertices, so a quad of
        // 2 triangles gives 4.
        GLsizei count;
        std::shared_ptr<const std::vector<Rect>> parts;
    } job{this,
          vb->glVertexArray_,
          vb->glBuffer_,
          rt->glFramebuffer_,
          code ? code->glProgram_ : passProgram_,
          code ? code->glTargetSize_ : passTargetSize_,
          static_cast<GLsizei>(rt->width_),
          static_cast<GLsizei>(rt->height_),
          {0, 0, 0, 0},
          nullptr,
          static_cast<GLint>(startVertex),
          static_cast<GLsizei>(primitiveCount + 2),
          scissor_};
    for (int unit = 0; unit < 4; ++unit)
        job.textures[unit] = textures_[unit] ? textures_[unit]->glTexture_ : 0;
    if (vb->dirty_) {
        // A copy, so the caller may lock and rewrite the buffer while this draw still waits in the
        // queue.
        job.vertices = std::make_shared<const std::vector<std::uint8_t>>(vb->bytes_);
        vb->dirty_ = false;
    }
    const unsigned touches = job.fbo;
    GlPost([job] {
        GlBindings& gl = job.device->Bindings();
        QOpenGLExtraFunctions* f = gl.F();
        gl.BindVertexArray(job.vao);
        if (job.vertices) {
            f->glBindBuffer(GL_ARRAY_BUFFER, job.vbo);
            // Gives the same buffer object new contents. The attribute layout recorded in the
            // vertex array refers to that object and stays valid.
            f->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(job.vertices->size()), job.vertices->data(),
                            GL_STATIC_DRAW);
        }
        gl.BindDrawFramebuffer(job.fbo);
        gl.Viewport(job.width, job.height);
        gl.UseProgram(job.program);
        // Set at each draw because one program may serve targets of different sizes, and the
        // vertex shader divides by this size.
        f->glUniform2f(job.targetSizeLocation, static_cast<float>(job.width), static_cast<float>(job.height));
        // Unit n gets the texture of sampler n, the numbering that CompileShaderFromFile wrote
        // into the program. An unbound sampler gets texture 0, so nothing is left over from an
        // earlier draw.
        for (int unit = 0; unit < 4; ++unit)
            gl.BindTexture(unit, job.textures[unit]);
        ForEachScissorPart(f, job.parts.get(), [&] { f->glDrawArrays(GL_TRIANGLE_STRIP, job.first, job.count); });
    }, touches);
    ++draws_;
    return D3D_OK;
}

HRESULT Device::UpdateTexture(Texture* source, Texture* destination)
{
    return CopyLockedRegions(source, destination, true);
}

HRESULT Device::TryUpdateTexture(Texture* source, Texture* destination)
{
    // D3D_STILLBUSY passes Succeeded, so a caller that needs to know whether the upload was queued
    // has to compare the result itself.
    return CopyLockedRegions(source, destination, false);
}

// Brings the regions noted by LockRect from a system-memory texture to a default-pool one of the
// same size and forgets them. `wait` decides what happens while an earlier upload from the same
// source is still running.
HRESULT Device::CopyLockedRegions(Texture* source, Texture* destination, bool wait)
{
    // A locked source is refused because its pixels may be half written, and because the upload
    // would have to wait on the owner thread for the writer to unlock.
    if (!source || !destination || source->pool_ != Pool::SystemMem || destination->pool_ != Pool::Default ||
        source->width_ != destination->width_ || source->height_ != destination->height_ || source->locked_)
        return D3DERR_INVALIDCALL;
    std::vector<Rect>& dirty = source->dirty_;
    // Nothing was locked since the last upload, so there is no need to wait for an earlier one
    // either.
    if (dirty.empty())
        return D3D_OK;
    // Serves both textures on the processor device: equal widths give equal pitches.
    const int pitch = source->pitch_;
    if (!gl_) {
        // The regions are copied, then forgotten.
        for (const Rect& r : dirty)
            for (LONG y = r.top; y < r.bottom; ++y)
                std::memcpy(destination->memory_ + static_cast<std::ptrdiff_t>(y) * pitch + r.left * 4,
                            source->memory_ + static_cast<std::ptrdiff_t>(y) * pitch + r.left * 4,
                            static_cast<std::size_t>(r.Width()) * 4);
        dirty.clear();
        return D3D_OK;
    }
    // One upload from a texture at a time: the next one waits for it (or, not waiting, is
    // answered D3D_STILLBUSY and its regions stay for a later one).
    if (wait)
        source->WaitForUpload();
    else if (source->IsUploading())
        return D3D_STILLBUSY;
    // The regions are uploaded later on the owner thread straight from the texture's memory,
    // which the renderer copies into its own: no second copy of the layer is kept. The upload
    // holds the texture's memory lock while it copies, so a writer's LockRect waits at most for
    // that copy, never for the renderer's queue; a region written again before the upload ran
    // is uploaded as it is then (and again by the next upload, as it is locked again). The copy
    // writes a default-pool texture, which no deferred present reads (the renderer itself lets a
    // draw still sampling the texture finish first).
    {
        std::scoped_lock lock(source->uploadMutex_);
        // Must be set before the task is queued. Set afterwards, it could follow the task's
        // UploadDone and stay true, and the next WaitForUpload would not return.
        source->uploading_ = true;
    }
    struct UploadJob {
        Device* device;
        Texture* source;
        unsigned texture;
        std::vector<Rect> regions;
    } job{this, source, destination->glTexture_, dirty};
    // The list keeps its room for the next frame's regions.
    dirty.clear();
    GlPost(
        [job] {
            Texture& src = *job.source;
            GlBindings& gl = job.device->Bindings();
            gl.BindTexture(GlBindings::kScratchUnit, job.texture);
            // Rows of a region lie a full texture row apart in memory. In a texture 256 wide, a
            // region of 16 pixels uses 64 bytes and then skips to the next multiple of 1024.
            gl.UnpackRowLength(static_cast<int>(src.width_));
            {
                // The inner block releases this mutex before UploadDone. After that call a waiting
                // destructor may destroy the texture, and the mutex with it.
                std::scoped_lock reading(src.memoryMutex_);
                for (const Rect& r : job.regions)
                    gl.F()->glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, r.Width(), r.Height(), GL_BGRA,
                                            kPixelType,
                                            src.memory_ + static_cast<std::ptrdiff_t>(r.top) * src.pitch_ + r.left * 4);
            }
            src.UploadDone();
        },
        kTouchesNothing);
    return D3D_OK;
}

// Both rectangles default to the whole surface and must lie inside it. The filter argument is not
// looked at: the copy is linear on both back ends.
HRESULT Device::StretchRect(Surface* source, const Rect* sourceRect, Surface* destination, const Rect* destRect,
                            TextureFilter /*filter*/)
{
    if (!source || !destination)
        return D3DERR_INVALIDCALL;
    const Rect sr = sourceRect ? *sourceRect : Rect{0, 0, static_cast<LONG>(source->width_), static_cast<LONG>(source->height_)};
    const Rect dr = destRect ? *destRect
                             : Rect{0, 0, static_cast<LONG>(destination->width_), static_cast<LONG>(destination->height_)};
    if (!InsideTexture(sr, source->width_, source->height_) ||
        !InsideTexture(dr, destination->width_, destination->height_))
        return D3DERR_INVALIDCALL;
    if (loss_ != 0)
        return D3D_OK;
    if (!gl_) {
        const int dpitch = static_cast<int>(destination->width_) * 4;
        StretchLinear(source->memory_.data(), static_cast<int>(source->width_) * 4, sr.left, sr.top, sr.Width(),
                      sr.Height(), destination->memory_.data() + static_cast<std::ptrdiff_t>(dr.top) * dpitch + dr.left * 4,
                      dpitch, dr.Width(), dr.Height());
        return D3D_OK;
    }
    // The copy samples the source's texture, so pixels still waiting in memory have to reach it
    // first.
    SettlePicture(source);
    // When the copy covers the whole destination, its waiting pixels would be painted over anyway
    // and are dropped without an upload.
    SettlePicture(destination, CoversSurface(dr, *destination));
    // Drawn as a rectangle sampling the source surface linearly: each destination pixel centre
    // maps to the source point a linear stretch gives it.
    struct StretchJob {
        Device* device;
        unsigned sourceTexture, drawFbo;
        GLsizei width, height;
        // The destination is in target pixels, the source in texture coordinates from 0 to 1: a
        // left edge of 16 in a surface 64 wide becomes 0.25.
        float dest[4], source[4];
    } job{this,
          source->glTexture_,
          destination->glFramebuffer_,
          static_cast<GLsizei>(destination->width_),
          static_cast<GLsizei>(destination->height_),
          {static_cast<float>(dr.left), static_cast<float>(dr.top), static_cast<float>(dr.right),
           static_cast<float>(dr.bottom)},
          {static_cast<float>(sr.left) / static_cast<float>(source->width_),
           static_cast<float>(sr.top) / static_cast<float>(source->height_),
           static_cast<float>(sr.right) / static_cast<float>(source->width_),
           static_cast<float>(sr.bottom) / static_cast<float>(source->height_)}};
    const unsigned touches = job.drawFbo;
    GlPost([job] {
        Device& d = *job.device;
        GlBindings& gl = d.Bindings();
        QOpenGLExtraFunctions* f = gl.F();
        gl.BindDrawFramebuffer(job.drawFbo);
        gl.Viewport(job.width, job.height);
        gl.UseProgram(d.stretchProgram_);
        f->glUniform2f(d.stretchTargetSize_, static_cast<float>(job.width), static_cast<float>(job.height));
        f->glUniform4fv(d.stretchDest_, 1, job.dest);
        f->glUniform4fv(d.stretchSource_, 1, job.source);
        gl.BindTexture(GlBindings::kStretchUnit, job.sourceTexture);
        gl.BindVertexArray(d.stretchVertexArray_);
        // The vertex shader makes the four corners from the vertex number alone, so no buffer is
        // read.
        f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }, touches);
    return D3D_OK;
}

// `pixels` points at the first pixel of the region, not of the surface, and `pitch` is the
// distance between its rows. On OpenGL the block is shared and read later on the owner thread, so
// its contents must not change after the call.
HRESULT Device::UploadToSurface(Surface* destination, const Rect& rect, std::shared_ptr<const std::uint8_t> pixels,
                                int pitch)
{
    if (!destination || !pixels || pitch < rect.Width() * 4 ||
        !InsideTexture(rect, destination->width_, destination->height_))
        return D3DERR_INVALIDCALL;
    if (loss_ != 0)
        return D3D_OK;
    if (!gl_) {
        const std::size_t dpitch = static_cast<std::size_t>(destination->width_) * 4;
        for (LONG y = 0; y < rect.Height(); ++y)
            std::memcpy(destination->memory_.data() + static_cast<std::size_t>(rect.top + y) * dpitch + rect.left * 4,
                        pixels.get() + static_cast<std::ptrdiff_t>(y) * pitch, static_cast<std::size_t>(rect.Width()) * 4);
        return D3D_OK;
    }
    // Kept until something reads or draws the surface (SettlePicture): the render thread's
    // passes write a tile into the render target at every frame for readers that seldom come.
    // A part that covers earlier ones replaces them.
    if (CoversSurface(rect, *destination))
        destination->picture_.reset();
    std::vector<Surface::PendingPart>& pending = destination->pending_;
    // Only parts wholly inside the new one are dropped: {0,0,8,8} goes when {0,0,16,16} arrives.
    // Parts that overlap partly stay, and the order of the list lets the newer one win.
    std::erase_if(pending, [&](const Surface::PendingPart& p) {
        return p.rect.left >= rect.left && p.rect.top >= rect.top && p.rect.right <= rect.right &&
               p.rect.bottom <= rect.bottom;
    });
    pending.push_back(Surface::PendingPart{rect, pitch, std::move(pixels)});
    return D3D_OK;
}

// Scales an image in the caller's memory onto a surface within this call, so the caller may reuse
// `pixels` afterwards. On OpenGL the result stays in memory at first, as the surface's picture or
// as a waiting part.
HRESULT Device::StretchPixels(const std::uint8_t* pixels, int pitch, int sourceWidth, int sourceHeight,
                              Surface* destination, const Rect* destRect)
{
    if (!pixels || !destination || sourceWidth <= 0 || sourceHeight <= 0 || pitch < sourceWidth * 4)
        return D3DERR_INVALIDCALL;
    const Rect dr = destRect ? *destRect
                             : Rect{0, 0, static_cast<LONG>(destination->width_), static_cast<LONG>(destination->height_)};
    if (!InsideTexture(dr, destination->width_, destination->height_) || dr.Width() <= 0 || dr.Height() <= 0)
        return D3DERR_INVALIDCALL;
    if (loss_ != 0)
        return D3D_OK;
    const int dpitch = static_cast<int>(destination->width_) * 4;
    if (!gl_) {
        StretchLinear(pixels, pitch, 0, 0, sourceWidth, sourceHeight,
                      destination->memory_.data() + static_cast<std::ptrdiff_t>(dr.top) * dpitch + dr.left * 4, dpitch,
                      dr.Width(), dr.Height());
        return D3D_OK;
    }
    if (CoversSurface(dr, *destination)) {
        // The stretch writes into a buffer that no present is reading; writing over the current
        // picture without that check could tear a frame on its way.
        std::shared_ptr<std::uint8_t[]> picture = TakePictureBuffer(*destination);
        StretchLinear(pixels, pitch, 0, 0, sourceWidth, sourceHeight, picture.get(), dpitch, dr.Width(), dr.Height());
        destination->picture_ = std::move(picture);
        // Waiting parts are older than this picture, but SettlePicture would lay them on top of
        // it, so they have to go.
        destination->pending_.clear();
        return D3D_OK;
    }
    // Part of the surface: stretched here, then copied into the texture like any upload.
    const int rowBytes = dr.Width() * 4;
    // The memory starts uninitialised, which is fine because the stretch fills the whole block.
    auto part = std::make_shared_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(rowBytes) * dr.Height());
    StretchLinear(pixels, pitch, 0, 0, sourceWidth, sourceHeight, part.get(), rowBytes, dr.Width(), dr.Height());
    // The second pointer shares ownership with the array and only changes the type, so the block
    // lives until the part is uploaded or replaced.
    return UploadToSurface(destination, dr, std::shared_ptr<const std::uint8_t>(part, part.get()), rowBytes);
}

// Hands out a buffer of the surface's size, reusing one from earlier frames when nobody reads it
// any more. The old contents are still in it, so the caller has to write all of it.
std::shared_ptr<std::uint8_t[]> Device::TakePictureBuffer(Surface& surface)
{
    // A buffer that only the list holds (or the list and the surface's current picture, which
    // the new one replaces) is no longer read by a present on its way. Presents hold their
    // buffer until they are published; a few buffers then cover the presents in flight.
    constexpr std::size_t kKept = kPresentsInFlight + 2;
    for (const std::shared_ptr<std::uint8_t[]>& buffer : surface.pictureBuffers_) {
        // The list itself is one holder and the surface's current picture a second. A buffer that
        // is the current picture and also on its way to a window has three holders and is passed
        // over. The loop takes a reference, since a copy would raise the count.
        const long holders = buffer == surface.picture_ ? 2 : 1;
        if (buffer.use_count() == holders) {
            // The last other holder let go with a release; this sees its reads finished.
            std::atomic_thread_fence(std::memory_order_acquire);
            return buffer;
        }
    }
    auto buffer = std::make_shared_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(surface.width_) *
                                                                 surface.height_ * 4);
    // The list stops at kKept buffers. One made beyond that is not remembered and is freed when
    // its last holder lets go.
    if (surface.pictureBuffers_.size() < kKept)
        surface.pictureBuffers_.push_back(buffer);
    return buffer;
}

// Queues the waiting picture and parts for the surface's texture, or drops them when `replaced`
// says that the caller will overwrite the whole surface. It has to be called before the caller
// queues its own work.
void Device::SettlePicture(Surface* surface, bool replaced)
{
    if (!gl_ || !surface || (!surface->picture_ && surface->pending_.empty()))
        return;
    std::shared_ptr<std::uint8_t[]> picture = std::move(surface->picture_);
    std::vector<Surface::PendingPart> parts = std::move(surface->pending_);
    // The surface must be left with nothing waiting; otherwise the same pixels would be uploaded
    // again later, over newer drawing.
    surface->picture_.reset();
    surface->pending_.clear();
    if (replaced)
        return;
    // The texture takes the picture and then the parts before the caller's own work, which the
    // owner thread carries out after this; a deferred present of the surface reads it, so this
    // waits for one.
    GlPost(
        [this, texture = surface->glTexture_, w = static_cast<GLsizei>(surface->width_),
         h = static_cast<GLsizei>(surface->height_), picture = std::move(picture), parts = std::move(parts)] {
            GlBindings& gl = Bindings();
            gl.BindTexture(GlBindings::kScratchUnit, texture);
            if (picture) {
                gl.UnpackRowLength(w);
                // glTexSubImage2D has taken the pixels when it returns, so the buffers may be
                // released with the task.
                gl.F()->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, kPixelType, picture.get());
            }
            // The parts follow the picture in the order they were given, so that later ones cover
            // earlier ones.
            for (const Surface::PendingPart& p : parts) {
                // The row length is counted in pixels, so the pitch has to be a multiple of 4: a
                // pitch of 1024 bytes gives 256.
                gl.UnpackRowLength(p.pitch / 4);
                gl.F()->glTexSubImage2D(GL_TEXTURE_2D, 0, p.rect.left, p.rect.top, p.rect.Width(), p.rect.Height(),
                                        GL_BGRA, kPixelType, p.pixels.get());
            }
        },
        surface->glFramebuffer_);
}

HRESULT Device::TestCooperativeLevel() const
{
    // 1 means lost and not yet recoverable, 2 means that Reset may be called. Other values count
    // as working.
    switch (loss_.load()) {
    case 1:
        return D3DERR_DEVICELOST;
    case 2:
        return D3DERR_DEVICENOTRESET;
    default:
        return D3D_OK;
    }
}

// Brings a lost device back with new parameters: makes a new swap chain, forgets the bindings and
// clears the loss. In state 1 it is refused, so a caller polls TestCooperativeLevel until that
// reports D3DERR_DEVICENOTRESET.
HRESULT Device::Reset(PresentParameters* params)
{
    if (!params)
        return D3DERR_INVALIDCALL;
    if (loss_ == 1)
        return D3DERR_DEVICELOST;
    // A preset failure, used once. It returns before anything is changed, so the old swap chain
    // stays in place.
    if (failReset_ != 0) {
        const HRESULT hr = failReset_;
        failReset_ = 0;
        return hr;
    }
    params_ = *params;
    // The old back buffer is queued for deletion before the new one is made, so the two need not
    // take up memory together.
    swapChain0_.reset();
    swapChain0_.reset(new SwapChain(this, params_, focus_));
    if (!swapChain0_->GetBackBuffer())
        return D3DERR_OUTOFVIDEOMEMORY;
    // The old target may have been the back buffer just destroyed. The caller has to bind the
    // render target, textures and shader again before drawing; the vertex stream and declaration
    // stay bound.
    renderTarget_ = nullptr;
    for (Texture*& t : textures_)
        t = nullptr;
    shader_ = nullptr;
    // Cleared last: after a failure further up, the device still reports its loss and Reset can be
    // tried again.
    loss_ = 0;
    return D3D_OK;
}

} // namespace display
