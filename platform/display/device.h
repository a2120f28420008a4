// The Direct3D 9 style object and device of the display window, on OpenGL.
//
// Direct3D answers what the machine can do: one adapter whose identifier, display modes and
// capabilities are synthesised from the OpenGL context (GL_RENDERER, the desktop, the largest
// texture), a hardware device type backed by OpenGL and a reference device type backed by the
// processor (the blend of platform/display/blend.h), which is also the only device when no
// OpenGL context can be had.
//
// Device keeps the objects the display window makes: system-memory textures (processor
// buffers with locked sub-rectangles; the locked regions are remembered and only those are
// uploaded by UpdateTexture), default-pool textures and the render target (OpenGL textures
// and framebuffers), the vertex buffer and declaration of the display quad, the pixel shader
// with its constant table, and the swap chains: one per view window, whose back buffer is
// presented into the window's present target (platform/display/viewwindow.h).
//
// Threads: a device may be called from any thread; each call is carried out on the device's
// OpenGL owner thread in call order, so calls of two threads are serialised as the calls of a
// multithreaded device are. Calls that hand back data (creation, read-backs) wait for the owner
// thread; state changes, clears, draws, uploads, stretch copies, presents and releases are
// queued and return at once. An upload takes the locked regions of the system-memory texture
// and copies them from its memory later, on the owner thread (no second copy of the texture is
// kept): LockRect waits at most for that copy, never for the renderer's queue; until the upload
// is done the next upload waits for it (TryUpdateTexture does not: it answers D3D_STILLBUSY), as
// does the texture's release. A
// present is announced to the window's present target, whose newest frame waits for it; the
// owner thread reads the back buffer back once the renderer is done with it, before anything
// queued later may change it. LockRect/UnlockRect of system-memory textures touch processor
// memory only and run on the caller's thread; the caller serialises writers of a texture with
// its upload (the display window's layer locks). Objects made by a device must be released
// before it.
#pragma once

#include <atomic>
#include <future>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/display/blend.h"
#include "platform/display/d3dtypes.h"

namespace display {

class Device;
class GlBindings;
class GlOwnerThread;

// What one adapter offers; the synthesised survey of the machine, or a test's own.
struct AdapterSurvey {
    AdapterIdentifier identifier;
    DisplayMode desktop;                 // the current desktop mode
    std::vector<DisplayMode> modes;      // every mode, any format
    bool hardware = true;                // the OpenGL device type is there
    bool reference = true;               // the processor device type is there
    DeviceCaps hardwareCaps;
    DeviceCaps referenceCaps;
    UINT maxSamples = 0;                 // multisample types the hardware device supports
};

// The survey of this machine: one adapter, its desktop in X8R8G8B8 (R5G6B5 for a 16-bit
// screen), display modes of the desktop size and of the largest texture size; no hardware
// device type when no OpenGL 3.3 context can be had.
AdapterSurvey SurveyMachine();

class Direct3D {
public:
    // UI thread: probes OpenGL once per process.
    static std::unique_ptr<Direct3D> Create(UINT sdkVersion);
    explicit Direct3D(std::vector<AdapterSurvey> adapters);

    bool HasOpenGL() const;
    const std::string& OpenGLError() const { return glError_; }

    UINT GetAdapterCount() const { return static_cast<UINT>(adapters_.size()); }
    HRESULT GetAdapterIdentifier(UINT adapter, AdapterIdentifier* out) const;
    UINT GetAdapterModeCount(UINT adapter, Format format) const;
    HRESULT EnumAdapterModes(UINT adapter, Format format, UINT mode, DisplayMode* out) const;
    HRESULT GetAdapterDisplayMode(UINT adapter, DisplayMode* out) const;
    HRESULT GetDeviceCaps(UINT adapter, DeviceType type, DeviceCaps* out) const;
    HRESULT CheckDeviceType(UINT adapter, DeviceType type, Format adapterFormat, Format backBufferFormat,
                            BOOL windowed) const;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, DeviceType type, Format surfaceFormat, BOOL windowed,
                                       UINT multiSampleType, DWORD* qualityLevels) const;
    // Depth/stencil formats usable as a depth/stencil surface on the adapter format.
    HRESULT CheckDepthStencilFormat(UINT adapter, DeviceType type, Format adapterFormat, Format depthFormat) const;
    HRESULT CheckDepthStencilMatch(UINT adapter, DeviceType type, Format adapterFormat,
                                   Format renderTargetFormat, Format depthFormat) const;

    // UI thread. The device window is the focus window (the present target of swap chain 0).
    HRESULT CreateDevice(UINT adapter, DeviceType type, HWND focusWindow, DWORD behaviourFlags,
                         PresentParameters* params, std::unique_ptr<Device>* out);

    // Test hook: the next hardware device creation fails with this code (0: none).
    void FailNextHardwareCreation(HRESULT code) { failNextHardware_ = code; }

private:
    const AdapterSurvey* Adapter(UINT adapter) const;
    bool HasType(const AdapterSurvey& a, DeviceType type) const;

    std::vector<AdapterSurvey> adapters_;
    std::string glError_;
    HRESULT failNextHardware_ = 0;
};

// ---- device objects --------------------------------------------------------------------------

class Texture {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    UINT Width() const { return width_; }
    UINT Height() const { return height_; }
    Pool GetPool() const { return pool_; }

    // System-memory textures only. The whole texture when rect is null; the region is
    // remembered for the next UpdateTexture. Fails when already locked or outside the texture.
    // Never waits for the renderer's queue, only for an upload copying from this texture now.
    HRESULT LockRect(LockedRect* out, const Rect* rect, DWORD flags);
    HRESULT UnlockRect();
    bool IsLocked() const { return locked_; }
    // Regions locked since the last upload.
    std::vector<Rect> DirtyRects() const;
    // Whether an upload from this texture is still being carried out on the owner thread.
    bool IsUploading() const;
    // The pixels of a system-memory texture (null otherwise), for reading; rows of Pitch bytes.
    const std::uint8_t* Bits() const { return pool_ == Pool::SystemMem ? memory_ : nullptr; }
    int Pitch() const { return pitch_; }

    // Test hook: the next LockRect (count > 0) or UnlockRect fails.
    void FailNextLock() { failLock_ = true; }
    void FailNextUnlock() { failUnlock_ = true; }

private:
    friend class Device;
    Texture(Device* device, UINT w, UINT h, Pool pool);

    Device* device_;
    UINT width_, height_;
    Pool pool_;
    int pitch_ = 0;
    std::uint8_t* memory_ = nullptr;  // system memory (and the default pool of the processor device)
    unsigned glTexture_ = 0;
    bool locked_ = false;
    bool failLock_ = false;
    bool failUnlock_ = false;
    std::vector<Rect> dirty_;  // written by the callers only (LockRect, the upload's start)
    // An upload from this system-memory texture queued on the OpenGL owner thread reads memory_
    // when the owner thread carries it out, holding memoryMutex_ for the copy; LockRect holds
    // it until UnlockRect. The next upload and the destructor wait for an upload in flight.
    std::mutex memoryMutex_;
    void WaitForUpload() const;
    void UploadDone();
    mutable std::mutex uploadMutex_;
    mutable std::condition_variable uploadDone_;
    bool uploading_ = false;  // guarded by uploadMutex_
};

// A render target or a back buffer. Not lockable.
class Surface {
public:
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    UINT Width() const { return width_; }
    UINT Height() const { return height_; }
    // Reads the pixels back (tests): width × height × 4 bytes, rows packed, top row first. The
    // caller holds the lock under which the surface is drawn (it may first put the processor's
    // picture and parts into the texture).
    std::vector<std::uint8_t> ReadPixels();

private:
    friend class Device;
    friend class SwapChain;
    Surface(Device* device, UINT w, UINT h);

    Device* device_;
    UINT width_, height_;
    std::vector<std::uint8_t> memory_;  // processor device
    unsigned glTexture_ = 0;
    unsigned glFramebuffer_ = 0;
    // OpenGL device: the whole surface as the processor last stretched a picture onto it
    // (width × height × 4, rows packed), newer than the texture; null when the texture is
    // current. A present publishes it as it is; anything else that reads or writes the texture
    // uploads it first.
    std::shared_ptr<std::uint8_t[]> picture_;
    // The buffers pictures were made in, taken again once no present holds them.
    std::vector<std::shared_ptr<std::uint8_t[]>> pictureBuffers_;
    // OpenGL device: processor pixels written onto parts of the surface after the picture (or
    // the texture), in order, not yet in the texture; a part drops the earlier ones it covers.
    struct PendingPart {
        Rect rect;
        int pitch;
        std::shared_ptr<const std::uint8_t> pixels;
    };
    std::vector<PendingPart> pending_;
};

class VertexBuffer {
public:
    ~VertexBuffer();
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();
    UINT Size() const { return static_cast<UINT>(bytes_.size()); }

private:
    friend class Device;
    VertexBuffer(Device* device, UINT bytes);
    Device* device_;
    std::vector<std::uint8_t> bytes_;
    bool dirty_ = true;
    unsigned glBuffer_ = 0;
    unsigned glVertexArray_ = 0;
};

class VertexDeclaration {
public:
    const std::vector<VertexElement>& Elements() const { return elements_; }

private:
    friend class Device;
    explicit VertexDeclaration(std::vector<VertexElement> e) : elements_(std::move(e)) {}
    std::vector<VertexElement> elements_;
};

// Handle of a shader constant: 0 is the null handle.
using ConstantHandle = std::uintptr_t;

enum class ConstantKind { Sampler, Float };
struct ConstantDesc {
    std::string Name;
    ConstantKind Kind = ConstantKind::Float;
    UINT RegisterIndex = 0;  // the sampler unit, or the float's position
};

// The compiled blend shader and its constants (what a shader compiler hands back).
class ShaderCode {
public:
    ~ShaderCode();
    ConstantHandle GetConstantByName(const std::string& name) const;
    HRESULT GetConstantDesc(ConstantHandle handle, ConstantDesc* out) const;
    // Floats start at 0 (sampler units are set at compile time).
    HRESULT SetDefaults(Device* device);
    HRESULT SetFloat(Device* device, ConstantHandle handle, float value);

private:
    friend class Device;
    ShaderCode(Device* device) : device_(device) {}
    Device* device_;
    std::vector<ConstantDesc> constants_;
    std::vector<int> glLocations_;
    // The floats as last set (a float set to the value it has is not sent again).
    std::vector<float> values_;
    std::vector<bool> valueKnown_;
    unsigned glProgram_ = 0;
    int glTargetSize_ = -1;  // the vertex stage's target size
};

class PixelShader {
private:
    friend class Device;
    explicit PixelShader(const ShaderCode* code) : code_(code) {}
    const ShaderCode* code_;
};

class SwapChain {
public:
    ~SwapChain();
    Surface* GetBackBuffer() const { return backBuffer_.get(); }
    // Presents the back buffer into `window` (null: the swap chain's own window). Fails with
    // D3DERR_DEVICELOST while the device is lost. On the OpenGL device the frame lands in the
    // window's present target a little later (LastPresentedFrame waits for it).
    HRESULT Present(HWND window);
    // Whether a Present into `window` (null: the own window) would wait for earlier presents
    // the owner thread has not carried out yet.
    bool IsPresentBehind(HWND window) const;
    const PresentParameters& Parameters() const { return params_; }

private:
    friend class Device;
    friend class Direct3D;
    SwapChain(Device* device, const PresentParameters& params, HWND window);
    Device* device_;
    PresentParameters params_;
    HWND window_;
    std::unique_ptr<Surface> backBuffer_;
};

enum class PrimitiveType { TriangleStrip = 5 };

class Device {
public:
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // True for the OpenGL device, false for the processor (reference) device.
    bool IsOpenGL() const { return gl_ != nullptr; }
    DeviceType GetDeviceType() const { return type_; }
    DWORD BehaviourFlags() const { return behaviour_; }
    const PresentParameters& GetPresentParameters() const { return params_; }

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, Format format, Pool pool,
                          std::unique_ptr<Texture>* out);
    HRESULT CreateRenderTarget(UINT width, UINT height, Format format, std::unique_ptr<Surface>* out);
    HRESULT CreateVertexBuffer(UINT bytes, std::unique_ptr<VertexBuffer>* out);
    HRESULT CreateVertexDeclaration(const std::vector<VertexElement>& elements,
                                    std::unique_ptr<VertexDeclaration>* out);
    // Compiles the GLSL text of a file (the entry and target name what the text is for: entry
    // "Main", target "ps_3_0"). On failure `errors` holds the compiler's text when it gave one.
    HRESULT CompileShaderFromFile(const std::string& path, const std::string& entry, const std::string& target,
                                  DWORD flags, std::unique_ptr<ShaderCode>* code, std::string* errors);
    HRESULT CreatePixelShader(const ShaderCode* code, std::unique_ptr<PixelShader>* out);

    // The device's own swap chain (back buffer of the presentation parameters' size, presented
    // into the focus window), and further ones for other windows.
    SwapChain* GetSwapChain0() const { return swapChain0_.get(); }
    HRESULT CreateAdditionalSwapChain(const PresentParameters& params, std::unique_ptr<SwapChain>* out);

    HRESULT SetRenderState(RenderState state, DWORD value);
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT SetRenderTarget(DWORD index, Surface* target);
    // Clears the render target to a colour 0xAARRGGBB.
    HRESULT Clear(DWORD color);
    // The parts of the render target that Clear and DrawPrimitive write (empty: all of it). A
    // device without OpenGL writes all of it regardless (the same pixels, as the layers outside
    // the parts did not change).
    HRESULT SetScissorRects(std::vector<Rect> rects);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT SetTexture(DWORD sampler, Texture* texture);
    HRESULT SetPixelShader(PixelShader* shader);
    HRESULT SetVertexDeclaration(VertexDeclaration* declaration);
    HRESULT SetStreamSource(UINT stream, VertexBuffer* buffer, UINT offset, UINT stride);
    HRESULT DrawPrimitive(PrimitiveType type, UINT startVertex, UINT primitiveCount);
    // Copies the locked regions of a system-memory texture into a default-pool texture (on the
    // OpenGL device: queued; the source stays busy until it is done, see above).
    HRESULT UpdateTexture(Texture* source, Texture* destination);
    // The same, except that it does not wait for an upload from the source still in flight:
    // D3D_STILLBUSY then, and the regions stay for the next upload.
    HRESULT TryUpdateTexture(Texture* source, Texture* destination);
    // Copies a rectangle of one surface onto a rectangle of another (null: the whole surface).
    HRESULT StretchRect(Surface* source, const Rect* sourceRect, Surface* destination, const Rect* destRect,
                        TextureFilter filter);

    // Stretches a picture made on the processor (the sourceWidth × sourceHeight pixels at
    // `pixels`, rows `pitch` bytes apart) onto a rectangle of a surface (null: the whole
    // surface) with linear filtering, on the calling thread (StretchLinear). On the OpenGL
    // device a picture that covers the whole surface stays on the processor: a present of the
    // surface hands it to the window without the renderer's draw and read-back.
    HRESULT StretchPixels(const std::uint8_t* pixels, int pitch, int sourceWidth, int sourceHeight,
                          Surface* destination, const Rect* destRect);

    // Writes pixels made on the processor (rows of `pitch` bytes, B, G, R, A) into a rectangle
    // of a surface; on the OpenGL device `pixels` is kept and copied into the surface's texture
    // once something reads, draws or presents the surface (a later part drops the earlier ones
    // that lie inside its rectangle).
    HRESULT UploadToSurface(Surface* destination, const Rect& rect, std::shared_ptr<const std::uint8_t> pixels,
                            int pitch);

    // D3D_OK, D3DERR_DEVICELOST (still lost) or D3DERR_DEVICENOTRESET (may be reset now).
    HRESULT TestCooperativeLevel() const;
    // Resizes the own swap chain to the new parameters and ends a loss.
    HRESULT Reset(PresentParameters* params);

    // Test hooks for device loss: presents report the device lost and the cooperative level
    // says lost, until SimulateDeviceReady says the device may be reset.
    void SimulateDeviceLost() { loss_ = 1; }
    void SimulateDeviceReady() { if (loss_ == 1) loss_ = 2; }
    // Test hook: the next Reset fails with this code (0: none).
    void FailNextReset(HRESULT code) { failReset_ = code; }
    // Draw calls carried out so far (tests).
    std::uint64_t DrawCount() const { return draws_; }
    // Presents carried out so far (tests).
    std::uint64_t PresentCount() const { return presents_; }
    // Test hook: the owner thread carries out nothing queued after this until `released` is
    // ready (a renderer far behind its callers).
    void HoldOwnerThread(std::shared_future<void> released) const;

private:
    HRESULT CopyLockedRegions(Texture* source, Texture* destination, bool wait);
    friend class Direct3D;
    friend class Texture;
    friend class Surface;
    friend class VertexBuffer;
    friend class ShaderCode;
    friend class SwapChain;
    Device(DeviceType type, DWORD behaviour, const PresentParameters& params, HWND focus);

    HRESULT StartOpenGL(std::string* error);
    // Runs an OpenGL task on the owner thread and waits for it; GlPost queues it without waiting
    // (the task must take what it uses by value).
    // `touches`: what the task touches of what a deferred present reads (the framebuffer of a
    // back buffer): nothing (0), that framebuffer, or anything (~0, the default); see
    // GlOwnerThread.
    void Gl(const std::function<void()>& task, unsigned touches = ~0u) const;
    void GlPost(std::function<void()> task, unsigned touches = ~0u) const;
    // OpenGL device: a surface's processor picture and parts (if any) are uploaded into its
    // texture, which the caller then reads or writes (`replaced`: the caller writes the whole
    // surface, so they are only dropped).
    void SettlePicture(Surface* surface, bool replaced = false);
    // A buffer of the surface's size for a new picture (the surface's kept ones first).
    static std::shared_ptr<std::uint8_t[]> TakePictureBuffer(Surface& surface);
    unsigned LinkProgram(const std::string& fragment, std::string* errors);
    unsigned LinkProgram(const char* vertex, const std::string& fragment, std::string* errors);
    // Owner thread: the bindings of the context (made by StartOpenGL).
    GlBindings& Bindings() const { return *glBindings_; }

    DeviceType type_;
    DWORD behaviour_;
    PresentParameters params_;
    HWND focus_;
    std::unique_ptr<GlOwnerThread> gl_;
    std::unique_ptr<SwapChain> swapChain0_;

    // State set by the display window, read by DrawPrimitive.
    Surface* renderTarget_ = nullptr;
    std::shared_ptr<const std::vector<Rect>> scissor_;  // null: the whole target
    Texture* textures_[4] = {nullptr, nullptr, nullptr, nullptr};
    PixelShader* shader_ = nullptr;
    VertexDeclaration* declaration_ = nullptr;
    VertexBuffer* stream_ = nullptr;
    UINT streamStride_ = 0;
    bool inScene_ = false;
    DWORD zEnable_ = 1;
    BOOL light0_ = FALSE;
    // Processor device: the floats of the bound shader, by name.
    BlendCoefficients cpuCoeffs_;
    // OpenGL objects of the draw without a pixel shader (the video layer only), and of the
    // stretch copy (a program drawing a rectangle of one texture onto a rectangle of a target,
    // with its uniforms and an empty vertex array: the corners come from the vertex index).
    // Owner thread.
    unsigned passProgram_ = 0;
    int passTargetSize_ = -1;
    unsigned stretchProgram_ = 0;
    unsigned stretchVertexArray_ = 0;
    int stretchTargetSize_ = -1;
    int stretchDest_ = -1;
    int stretchSource_ = -1;
    std::unique_ptr<GlBindings> glBindings_;

    std::atomic<int> loss_{0};  // 0 fine, 1 lost, 2 lost and may be reset
    HRESULT failReset_ = 0;
    std::atomic<std::uint64_t> draws_{0};
    std::atomic<std::uint64_t> presents_{0};
};

} // namespace display
