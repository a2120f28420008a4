// CGLEnableView: the base of the application's OpenGL views. It owns everything between the
// window and OpenGL: the pixel-format request, the rendering context, the back buffer, a table
// of 20 "stock" display lists, a font turned into display lists, and the draw cycle with double
// buffering. A derived view answers four virtual operations (VideoMode, OnCreateGL, OnSizeGL,
// OnDrawGL) and uses the helpers below; it never touches the context itself.
//
// On this platform the context is a QOpenGLContext (compatibility profile, so display lists,
// immediate mode and GLU work) on an offscreen surface; the back buffer is a framebuffer object
// of the client's size, and a swap copies it into the front image that the view's widget paints.
// The front image is also what GetFrontImage hands out (the view's last presented picture).
//
// CGLDispList: a display list owned by a derived view (lists that are not stock lists).
//
// Threads: user-interface thread only. Between draws no context is current: every entry point
// that issues OpenGL calls makes the view's context current and releases it again, except
// OnCreateGL, OnSizeGL and OnDrawGL, which are called with the context current.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>

#include <array>
#include <memory>
#include <string>

#include "platform/ui/wnd.h"

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

// The pixel-format request (the fields of a pixel-format descriptor the views use).
struct GLPixelFormatRequest {
    static constexpr unsigned kDrawToWindow = 0x04;
    static constexpr unsigned kSupportOpenGL = 0x20;
    static constexpr unsigned kDoubleBuffer = 0x01;
    enum PixelType { kRgba = 0, kColorIndex = 1 };

    unsigned short size = 40;
    unsigned short version = 1;
    unsigned flags = kDrawToWindow | kSupportOpenGL | kDoubleBuffer; // 0x25
    int pixelType = kRgba;
    int colorBits = 24;
    int depthBits = 16;
};

// The request patched from a view's VideoMode answer: colour code 0 colour-index with 8 bits,
// 1 16 bits, 3 32 bits, anything else 24; depth code 0 16 bits, 1 32 bits, anything else keeps
// the request's value; flags 0x25 double-buffered, else 0x24.
GLPixelFormatRequest MakePixelFormatRequest(int colorCode, int depthCode, int doubleBuffer,
                                            GLPixelFormatRequest base = {});

// What the outline-font builder reports of each glyph, in em units (the font's height is 1).
struct GLGlyphMetrics {
    float blackBoxX = 0, blackBoxY = 0; // size of the glyph's ink
    float originX = 0, originY = 0;     // top left corner of the ink from the glyph's origin
    float cellIncX = 0, cellIncY = 0;   // how far the glyph moves the next one
};

// Mouse-key flags passed to the mouse handlers.
constexpr unsigned kGLMouseLeft = 0x0001;
constexpr unsigned kGLMouseShift = 0x0004;
constexpr unsigned kGLMouseControl = 0x0008;

class CGLDispList {
public:
    CGLDispList() = default;
    // Deletes the list (when a context is current: the owner makes its context current before
    // it lets its lists go; without a context the list went with it).
    ~CGLDispList();
    CGLDispList(const CGLDispList&) = delete;
    CGLDispList& operator=(const CGLDispList&) = delete;
    CGLDispList(CGLDispList&& other) noexcept;
    CGLDispList& operator=(CGLDispList&& other) noexcept;

    // Opens the list: false compiles only, true compiles and executes. The name is made on the
    // first use.
    void BeginList(bool saveState = false);
    // Closes the list, only when the list being recorded is this one.
    void EndList();
    // Calls the list when it has a name; with the save-state flag around a push of the
    // model-view matrix and of all attributes.
    void Draw() const;
    unsigned GetName() const { return name_; }
    // Drops the name without deleting the list (its context is gone, and the list with it).
    void Forget() { name_ = 0; }

private:
    void Delete();
    bool saveState_ = false;
    unsigned name_ = 0;
};

class CGLEnableView : public ui::CWnd {
public:
    static constexpr int kStockListCount = 20;
    static constexpr int kGlyphCount = 128;
    static constexpr const char* kChoosePixelFormatFailed = "ChoosePixelFormat failed";
    static constexpr const char* kSetPixelFormatFailed = "SetPixelFormat failed (no OpenGL compatible video mode)";

    // Makes the view's form (a child of `parent`, may be null); the window is made by Create.
    explicit CGLEnableView(QWidget* parent);
    ~CGLEnableView() override;

    // Makes the window (WM_CREATE runs OnCreate, which sets OpenGL up). The most derived class
    // calls it at the end of its constructor, so that its overrides answer.
    BOOL Create();

    // ---- overridables ----
    virtual void OnSizeGL(int width, int height);
    virtual void OnDrawGL();
    virtual void VideoMode(int& colorBits, int& depthBits, int& doubleBuffer);
    virtual void OnCreateGL();

    // ---- window side ----
    // The draw cycle (WM_PAINT): clear, OnDrawGL, swap. A draw inside a draw returns at once.
    void OnDraw();
    // The client size changed; nothing happens for a zero width or height.
    void OnSize(int width, int height);
    // Invalidates the view (the next paint draws it; until then a paint shows the last picture).
    void Invalidate();
    // Invalidate, erase and update now: draws at once and shows the picture.
    void RedrawNow();
    // Mouse messages; `flags` holds the kGLMouse* keys. The base does nothing with them.
    virtual void OnLButtonDown(unsigned flags, QPoint point);
    virtual void OnLButtonUp(unsigned flags, QPoint point);
    virtual void OnMouseMove(unsigned flags, QPoint point);
    virtual void OnMouseWheel(unsigned flags, int delta, QPoint point);
    // Mouse capture (all mouse input to the view until it is released).
    void SetCapture();
    void ReleaseCapture();
    bool HasCapture() const;

    // ---- support for derived views ----
    void MakeCurrent();
    void ReleaseCurrent();
    // True when this view's context is the current one.
    bool IsCurrent() const;
    void BeginStockDispList();
    void EndStockDispList();
    void DrawStockDispLists();
    void ClearStockDispLists();
    // Turns characters 0 to 126 of a font into bitmap display lists.
    void BuildBitmapFont(const std::string& faceName, int height, bool bold, bool italic);
    // Turns characters 0 to 126 of a font into outline display lists, one em high, extruded by
    // `extrusion` towards -z: filled polygons when `outlineOrPolygon` is 0, line loops otherwise;
    // curves are flattened to within `deviation` (em units). Each glyph ends with a move to the
    // next glyph's origin. Replaces the bitmap font (the two share the font lists).
    void BuildOutlineFont(const std::string& faceName, float extrusion, bool bold, bool italic, int outlineOrPolygon,
                          float deviation);
    // The metrics of the outline font's glyphs (null before the first outline font).
    const GLGlyphMetrics* GetGlyphMetrics() const { return m_glyphMetrics ? m_glyphMetrics->data() : nullptr; }
    // Draws `text` at the current raster position with the font lists.
    void PrintString(const std::string& text) const;

    // ---- state ----
    bool IsGLReady() const { return m_glReady; }
    double GetAspect() const { return m_aspect; }
    int GetClientWidth() const { return m_clientWidth; }
    int GetClientHeight() const { return m_clientHeight; }
    int GetFontListBase() const { return m_fontListBase; }
    const GLPixelFormatRequest& GetPixelFormatRequest() const { return m_request; }
    // The stock-list table (0 = free slot).
    const std::array<unsigned, kStockListCount>& GetStockLists() const { return m_stockLists; }
    // The last presented picture (top row first); null before the first draw.
    const QImage& GetFrontImage() const { return m_front; }
    // True while a draw cycle runs in the process.
    static bool IsDrawing();

protected:
    int OnCreate() override;
    void OnDestroy() override;

private:
    class Form;
    bool SetUpGL();
    void ReleaseGL();
    bool EnsureBackBuffer();
    void SwapBuffers();
    void DeleteFontLists();

    double m_aspect = 1.0;
    int m_glyphCount = kGlyphCount;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    std::unique_ptr<std::array<GLGlyphMetrics, kGlyphCount>> m_glyphMetrics;
    GLPixelFormatRequest m_request{};
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOpenGLFramebufferObject> m_backBuffer;
    QImage m_front;
    std::array<unsigned, kStockListCount> m_stockLists{};
    int m_recording = 0;
    int m_madeCurrent = 0;
    int m_fontListBase = 0;
    bool m_glReady = false;
    bool m_dirty = true; // invalidated since the last draw
    QPointer<QWidget> m_form; // the view's form; owned by the window once it is made
};
