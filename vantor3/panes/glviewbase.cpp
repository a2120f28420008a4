/*
 * Renders OpenGL views off screen and shows the result in an ordinary Qt widget. SetUpGL makes a
 * surface, a context and a framebuffer object; OnDraw renders into that buffer, SwapBuffers copies
 * it to the image m_front, and the form paints the image. Invalidate marks the image stale for the
 * next paint event, while RedrawNow draws at once. Until SetUpGL has set m_glReady, drawing, stock
 * lists and font building do nothing. Display lists and fonts belong to the view's context, so
 * ReleaseGL deletes them before it drops the context and then the surface.
 */
#include "vantor3/panes/glviewbase.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QResizeEvent>
#include <QSurfaceFormat>
#include <QWheelEvent>
#include <QWidget>

#include <GL/gl.h>
#include <GL/glu.h>

#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "platform/ui/winapp.h"

namespace {

// Guards against a draw cycle started from inside another one (a paint dispatched by a message
// box or an event loop run during a draw). A plain flag: UI thread only.
bool g_drawing = false;

// The list being recorded by a CGLDispList (0 when none).
unsigned g_recordingList = 0;

// Buttons other than the left one, and modifiers other than Shift and Control, are dropped.
unsigned MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    unsigned f = 0;
    if (buttons & Qt::LeftButton)
        f |= kGLMouseLeft;
    if (mods & Qt::ShiftModifier)
        f |= kGLMouseShift;
    if (mods & Qt::ControlModifier)
        f |= kGLMouseControl;
    return f;
}

} // namespace

// Starts from the request passed in and overwrites only what the codes name, so a depth code other
// than 0 or 1 keeps r.depthBits. Example: codes (2, 0, 1) give 24 colour bits, 16 depth bits and
// flags 0x25.
GLPixelFormatRequest MakePixelFormatRequest(int colorCode, int depthCode, int doubleBuffer, GLPixelFormatRequest r)
{
    r.flags = doubleBuffer ? 0x25u : 0x24u;
    switch (colorCode) {
    case 0:
        r.pixelType = GLPixelFormatRequest::kColorIndex;
        r.colorBits = 8;
        break;
    case 1:
        r.colorBits = 16;
        break;
    case 3:
        r.colorBits = 32;
        break;
    default:
        r.colorBits = 24;
        break;
    }
    if (depthCode == 0)
        r.depthBits = 16;
    else if (depthCode == 1)
        r.depthBits = 32;
    return r;
}

// ---- the view's form ---------------------------------------------------------------------------

// The window of the view: paints the front image, and passes its size, mouse and wheel events to
// the view. It never erases its background (everything visible comes from OpenGL).
class CGLEnableView::Form : public QWidget {
public:
    Form(CGLEnableView& view, QWidget* parent) : QWidget(parent), view_(view)
    {
        // Qt does not clear the area before a paint with this attribute, so paintEvent itself
        // fills the form with black while there is no image.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        // Without tracking, Qt reports moves only while a button is held; with it, OnMouseMove
        // also gets plain hovering.
        setMouseTracking(true);
        setCursor(Qt::SizeAllCursor);
        setFocusPolicy(Qt::WheelFocus);
        resize(320, 200);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The front image stays valid until the view is invalidated: an uncovered window only
        // paints it again.
        if (view_.m_dirty || view_.GetFrontImage().isNull())
            view_.OnDraw();
        // The painter is opened after OnDraw has finished and released its context. If a draw is
        // already running, OnDraw returns at once and this paint shows the previous front image.
        QPainter painter(this);
        const QImage& front = view_.GetFrontImage();
        if (front.isNull())
            painter.fillRect(rect(), Qt::black);
        else
            painter.drawImage(0, 0, front);
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        view_.OnSize(e->size().width(), e->size().height());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            view_.OnLButtonDown(MouseFlags(e->buttons(), e->modifiers()), e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Qt's buttons() no longer holds the button just released, so the flags passed to
        // OnLButtonUp lack kGLMouseLeft.
        if (e->button() == Qt::LeftButton)
            view_.OnLButtonUp(MouseFlags(e->buttons(), e->modifiers()), e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        view_.OnMouseMove(MouseFlags(e->buttons(), e->modifiers()), e->position().toPoint());
    }
    void wheelEvent(QWheelEvent* e) override
    {
        // Only turns of the vertical wheel are wheel messages: horizontal scrolling and the
        // empty begin/end events of touch pads are not.
        if (e->angleDelta().y() != 0)
            view_.OnMouseWheel(MouseFlags(e->buttons(), e->modifiers()), e->angleDelta().y(), e->position().toPoint());
        // Accepting also the ignored horizontal events keeps Qt from passing them on to the parent
        // widget.
        e->accept();
    }

private:
    CGLEnableView& view_;
};

// ---- CGLDispList -------------------------------------------------------------------------------

CGLDispList::~CGLDispList() { Delete(); }

// The source is left with name 0, so a single object deletes the list. A recording in progress can
// be ended through the new object, because g_recordingList holds the list's name and not the
// object.
CGLDispList::CGLDispList(CGLDispList&& other) noexcept
    : saveState_(other.saveState_), name_(std::exchange(other.name_, 0u))
{
}

CGLDispList& CGLDispList::operator=(CGLDispList&& other) noexcept
{
    if (this != &other) {
        Delete();
        saveState_ = other.saveState_;
        name_ = std::exchange(other.name_, 0u);
    }
    return *this;
}

// The GL list is freed only when a context is current, and that must be the one the list was made
// in. Otherwise the name is just forgotten.
void CGLDispList::Delete()
{
    if (name_ != 0 && QOpenGLContext::currentContext())
        glDeleteLists(name_, 1);
    if (g_recordingList == name_)
        g_recordingList = 0;
    name_ = 0;
}

// Needs a current context, which it does not set up itself. An existing name is kept, so recording
// again replaces the old contents. With saveState the commands also run while they are recorded;
// without it nothing shows until Draw.
void CGLDispList::BeginList(bool saveState)
{
    saveState_ = saveState;
    if (name_ == 0)
        name_ = glGenLists(1);
    // Without a name no recording starts: the caller's commands run directly, and EndList and Draw
    // do nothing.
    if (name_ == 0)
        return;
    glNewList(name_, saveState ? GL_COMPILE_AND_EXECUTE : GL_COMPILE);
    g_recordingList = name_;
}

void CGLDispList::EndList()
{
    // Closes a list only if this object's list is the one being recorded, so a stray EndList
    // cannot end another object's recording.
    if (name_ == 0 || g_recordingList != name_)
        return;
    glEndList();
    g_recordingList = 0;
}

void CGLDispList::Draw() const
{
    if (name_ == 0)
        return;
    if (saveState_) {
        glPushMatrix();
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glCallList(name_);
        // The attributes are popped before the matrix because they include the matrix mode. If the
        // list changed the mode, this brings it back, and glPopMatrix then pops the same stack
        // that glPushMatrix used.
        glPopAttrib();
        glPopMatrix();
    } else {
        glCallList(name_);
    }
}

// ---- CGLEnableView -----------------------------------------------------------------------------

CGLEnableView::CGLEnableView(QWidget* parent) : m_form(new Form(*this, parent)) {}

CGLEnableView::~CGLEnableView()
{
    // After OnDestroy this call finds no context and returns at once; it does the work for a view
    // destroyed without that step.
    ReleaseGL();
    // A form whose window was never made has no owner but this object.
    if (!GetSafeHwnd() && m_form && !m_form->parent())
        delete m_form.data();
}

BOOL CGLEnableView::Create() { return CreateWnd(m_form); }

bool CGLEnableView::IsDrawing() { return g_drawing; }

int CGLEnableView::OnCreate()
{
    // The result is not passed on: if the setup fails, the window still exists and paints black.
    SetUpGL();
    return 0;
}

bool CGLEnableView::SetUpGL()
{
    int colorCode = 2, depthCode = 0, doubleBuffer = 1;
    VideoMode(colorCode, depthCode, doubleBuffer);
    m_request = MakePixelFormatRequest(colorCode, depthCode, doubleBuffer, m_request);

    // Choosing a format: the platform offers RGBA formats only, so a colour-index request finds
    // none.
    if (m_request.pixelType != GLPixelFormatRequest::kRgba) {
        ui::AfxMessageBox(kChoosePixelFormatFailed, MB_OK);
        return false;
    }
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // The drawing here uses glBegin, display lists and the matrix stack, which a core profile does
    // not have; hence a 2.1 compatibility context.
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    // 16 colour bits are split 5-6-5, while 24 and 32 bits use 8 per channel. Alpha is asked for
    // only with 32 bits; -1 is Qt's value for no preference.
    const int perChannel = m_request.colorBits == 16 ? 5 : 8;
    format.setRedBufferSize(perChannel);
    format.setGreenBufferSize(m_request.colorBits == 16 ? 6 : 8);
    format.setBlueBufferSize(perChannel);
    format.setAlphaBufferSize(m_request.colorBits == 32 ? 8 : -1);
    format.setDepthBufferSize(m_request.depthBits);
    format.setSwapBehavior((m_request.flags & GLPixelFormatRequest::kDoubleBuffer) ? QSurfaceFormat::DoubleBuffer
                                                                                 : QSurfaceFormat::SingleBuffer);
    // Surface and context stay in locals until both work, so a failed setup leaves the members
    // empty and m_glReady false.
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(format);
    surface->create();
    if (!surface->isValid()) {
        ui::AfxMessageBox(kChoosePixelFormatFailed, MB_OK);
        return false;
    }
    auto context = std::make_unique<QOpenGLContext>();
    // Takes the format the surface really got, which may differ from the one requested, so that
    // the two fit together.
    context->setFormat(surface->format());
    if (!context->create() || !context->makeCurrent(surface.get())) {
        ui::AfxMessageBox(kSetPixelFormatFailed, MB_OK);
        return false;
    }
    m_surface = std::move(surface);
    m_context = std::move(context);
    // Must be set before EnsureBackBuffer, which refuses to work without it. OnCreateGL then runs
    // with the context current and the buffer bound.
    m_glReady = true;
    EnsureBackBuffer();
    OnCreateGL();
    ReleaseCurrent();
    return true;
}

void CGLEnableView::ReleaseGL()
{
    if (!m_context)
        return;
    // The deletions below act on the current context, so it has to be made current first. The
    // context is dropped before the surface it was current on.
    MakeCurrent();
    for (unsigned& list : m_stockLists) {
        if (list != 0)
            glDeleteLists(list, 1);
        list = 0;
    }
    DeleteFontLists();
    m_backBuffer.reset();
    m_context->doneCurrent();
    m_context.reset();
    m_surface.reset();
    m_glReady = false;
    m_recording = 0;
    m_madeCurrent = 0;
}

void CGLEnableView::OnDestroy() { ReleaseGL(); }

// Needs the view's context current, and leaves the buffer bound on success. The buffer is rebuilt
// only when the client size has changed.
bool CGLEnableView::EnsureBackBuffer()
{
    if (!m_glReady)
        return false;
    // Before the first OnSize the client size may still be zero, and a framebuffer needs at least
    // one pixel each way.
    const int w = std::max(1, m_clientWidth);
    const int h = std::max(1, m_clientHeight);
    if (m_backBuffer && m_backBuffer->width() == w && m_backBuffer->height() == h) {
        m_backBuffer->bind();
        return true;
    }
    // The old buffer goes first, so after a failure there is none and SwapBuffers leaves the front
    // image as it was.
    m_backBuffer.reset();
    auto fbo = std::make_unique<QOpenGLFramebufferObject>(w, h, QOpenGLFramebufferObject::Depth, GL_TEXTURE_2D, GL_RGBA8);
    if (!fbo->isValid())
        return false;
    m_backBuffer = std::move(fbo);
    m_backBuffer->bind();
    return true;
}

bool CGLEnableView::IsCurrent() const
{
    // The surface is compared too: this context being current on some other surface does not
    // count.
    return m_context && QOpenGLContext::currentContext() == m_context.get() && m_context->surface() == m_surface.get();
}

void CGLEnableView::MakeCurrent()
{
    if (!m_context)
        return;
    if (!IsCurrent())
        m_context->makeCurrent(m_surface.get());
    // Bound even when the context was already current, so that drawing goes to the back buffer and
    // not to the surface's own framebuffer.
    if (m_backBuffer)
        m_backBuffer->bind();
}

void CGLEnableView::ReleaseCurrent()
{
    // Leaves the context alone if another view's is current.
    if (m_context && QOpenGLContext::currentContext() == m_context.get())
        m_context->doneCurrent();
}

// Nothing is really swapped: the finished back buffer is read into m_front. toImage(true) flips it
// so that the top row comes first, and RGB32 drops the alpha, so the form paints it opaque.
void CGLEnableView::SwapBuffers()
{
    if (!m_backBuffer)
        return;
    glFinish();
    m_front = m_backBuffer->toImage(true).convertToFormat(QImage::Format_RGB32);
}

void CGLEnableView::OnDraw()
{
    // The flag is shared by all views, so while one view draws, a draw of any other is skipped
    // too.
    if (g_drawing)
        return;
    if (!m_glReady)
        return;
    g_drawing = true;
    MakeCurrent();
    if (EnsureBackBuffer()) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        OnDrawGL();
        SwapBuffers();
        // Cleared only after a completed draw. If no back buffer could be had, the view stays
        // dirty and the next paint tries again.
        m_dirty = false;
    }
    g_drawing = false;
    ReleaseCurrent();
}

void CGLEnableView::OnSize(int width, int height)
{
    // An empty size keeps the last good one, which also keeps the division below from dividing by
    // zero.
    if (width <= 0 || height <= 0)
        return;
    m_clientWidth = width;
    m_clientHeight = height;
    m_aspect = static_cast<double>(width) / height;
    if (m_glReady) {
        MakeCurrent();
        // The buffer gets its new size before OnSizeGL sets the viewport and projection for it. If
        // GL is not ready yet, the stored size is used when SetUpGL makes the buffer.
        EnsureBackBuffer();
        OnSizeGL(width, height);
        ReleaseCurrent();
    }
    Invalidate();
}

// Does not draw by itself. Qt merges pending updates, so several calls in a row normally cost one
// draw.
void CGLEnableView::Invalidate()
{
    m_dirty = true;
    if (m_form)
        m_form->update();
}

void CGLEnableView::RedrawNow()
{
    // The draw happens even while the form is hidden, which keeps GetFrontImage up to date. A
    // completed draw clears m_dirty, so the repaint below only shows the image.
    m_dirty = true;
    OnDraw();
    if (m_form && m_form->isVisible())
        m_form->repaint();
}

void CGLEnableView::OnLButtonDown(unsigned, QPoint) {}
void CGLEnableView::OnLButtonUp(unsigned, QPoint) {}
void CGLEnableView::OnMouseMove(unsigned, QPoint) {}
void CGLEnableView::OnMouseWheel(unsigned, int, QPoint) {}

void CGLEnableView::SetCapture()
{
    // Qt can grab the mouse only for a visible widget.
    if (m_form && m_form->isVisible())
        m_form->grabMouse();
}

void CGLEnableView::ReleaseCapture()
{
    // The check leaves a grab held by another widget in place.
    if (m_form && QWidget::mouseGrabber() == m_form)
        m_form->releaseMouse();
}

bool CGLEnableView::HasCapture() const { return m_form && QWidget::mouseGrabber() == m_form; }

// ---- default behaviours ------------------------------------------------------------------------

void CGLEnableView::VideoMode(int& colorBits, int& depthBits, int& doubleBuffer)
{
    // Through MakePixelFormatRequest these codes mean 24 colour bits, 16 depth bits and double
    // buffering.
    colorBits = 2;
    depthBits = 0;
    doubleBuffer = 1;
}

void CGLEnableView::OnCreateGL()
{
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
}

void CGLEnableView::OnSizeGL(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40.0, m_aspect, 0.1, 10.0);
    // The shift is part of the projection, so the origin lies 4 units in front of the eye. With
    // the planes at 0.1 and 10, z from 3.9 down to -6 is visible, and at the origin the view
    // reaches about 1.46 units up and down (4 * tan 20°).
    glTranslatef(0.0f, 0.0f, -4.0f);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void CGLEnableView::OnDrawGL()
{
    // Three unit axes, x red, y green and z blue. Each takes six vertices: the shaft and two short
    // strokes back from the tip as an arrowhead.
    glBegin(GL_LINES);
    glColor3f(1, 0, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(1, 0, 0);
    glVertex3f(1, 0, 0);
    glVertex3f(0.9f, 0.1f, 0);
    glVertex3f(1, 0, 0);
    glVertex3f(0.9f, -0.1f, 0);
    glColor3f(0, 1, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(0, 1, 0);
    glVertex3f(0, 1, 0);
    glVertex3f(0.1f, 0.9f, 0);
    glVertex3f(0, 1, 0);
    glVertex3f(-0.1f, 0.9f, 0);
    glColor3f(0, 0, 1);
    glVertex3f(0, 0, 0);
    glVertex3f(0, 0, 1);
    glVertex3f(0, 0, 1);
    glVertex3f(0, 0.1f, 0.9f);
    glVertex3f(0, 0, 1);
    glVertex3f(0, -0.1f, 0.9f);
    glEnd();
}

// ---- stock display lists -----------------------------------------------------------------------

void CGLEnableView::BeginStockDispList()
{
    // One stock list is recorded at a time; a nested Begin is ignored.
    if (m_recording || !m_glReady)
        return;
    auto slot = std::find(m_stockLists.begin(), m_stockLists.end(), 0u);
    if (slot == m_stockLists.end())
        return; // a full table records nothing (the views use one slot at a time)
    // Remembered for EndStockDispList, because the context has to stay current between the two
    // calls for the caller's commands to reach the list.
    m_madeCurrent = 0;
    if (!IsCurrent()) {
        MakeCurrent();
        m_madeCurrent = 1;
    }
    *slot = glGenLists(1);
    if (*slot == 0) {
        // The slot still holds 0 here, so it counts as free for the next attempt.
        if (m_madeCurrent)
            ReleaseCurrent();
        m_madeCurrent = 0;
        return;
    }
    m_recording = 1;
    glNewList(*slot, GL_COMPILE);
}

void CGLEnableView::EndStockDispList()
{
    // Also covers a Begin that recorded nothing: the context is then left as it was.
    if (!m_recording)
        return;
    glEndList();
    m_recording = 0;
    if (m_madeCurrent)
        ReleaseCurrent();
    m_madeCurrent = 0;
}

void CGLEnableView::DrawStockDispLists()
{
    if (!m_glReady)
        return;
    // A context made current here is released again, but one that was already current is kept, so
    // the method also works from within OnDrawGL. ClearStockDispLists and the font builders follow
    // the same rule.
    const bool made = !IsCurrent();
    if (made)
        MakeCurrent();
    for (unsigned list : m_stockLists)
        if (list != 0)
            glCallList(list);
    if (made)
        ReleaseCurrent();
}

void CGLEnableView::ClearStockDispLists()
{
    if (!m_glReady)
        return;
    const bool made = !IsCurrent();
    if (made)
        MakeCurrent();
    for (unsigned& list : m_stockLists) {
        if (list != 0)
            glDeleteLists(list, 1);
        // A zero marks the slot as free for BeginStockDispList.
        list = 0;
    }
    if (made)
        ReleaseCurrent();
}

// ---- fonts -------------------------------------------------------------------------------------

void CGLEnableView::DeleteFontLists()
{
    // Needs the view's context current, which ReleaseGL and both font builders see to beforehand.
    if (m_fontListBase != 0)
        glDeleteLists(static_cast<GLuint>(m_fontListBase), m_glyphCount);
    m_fontListBase = 0;
}

void CGLEnableView::BuildBitmapFont(const std::string& faceName, int height, bool bold, bool italic)
{
    if (!m_glReady)
        return;
    const bool made = !IsCurrent();
    if (made)
        MakeCurrent();
    // The old font goes first. If no list names are to be had below, m_fontListBase stays 0 and
    // PrintString draws nothing.
    DeleteFontLists();

    QFont font(QString::fromStdString(faceName));
    font.setPixelSize(std::max(1, height));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    // Each pixel ends up as a single bit, so smoothed edges would only be cut off at the threshold
    // below.
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);

    const GLuint base = glGenLists(m_glyphCount);
    if (base != 0) {
        GLint alignment = 4;
        // The rows below are packed without padding, which needs an alignment of 1. The caller's
        // value is put back after the last glyph.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const int cellHeight = std::max(1, metrics.height());
        std::vector<GLubyte> bits;
        // Characters 0 to 126; control characters draw nothing and do not advance.
        for (int c = 0; c < m_glyphCount - 1; ++c) {
            glNewList(base + static_cast<GLuint>(c), GL_COMPILE);
            if (c >= 32) {
                const QString text(QChar(static_cast<char16_t>(c)));
                const int advance = metrics.horizontalAdvance(text);
                // A slanted glyph may reach past its advance. The bitmap is widened to hold it,
                // while the spacing still follows the advance alone.
                const int width = std::max(1, std::max(advance, metrics.boundingRect(text).right() + 1));
                QImage glyph(width, cellHeight, QImage::Format_Grayscale8);
                glyph.fill(0);
                {
                    QPainter p(&glyph);
                    p.setFont(font);
                    p.setPen(Qt::white);
                    p.drawText(0, metrics.ascent(), text);
                }
                // Rounded up to whole bytes: a glyph 10 pixels wide takes 2 bytes per row, and its
                // pixel x = 9 sets bit 0x40 of the second byte.
                const int rowBytes = (width + 7) / 8;
                bits.assign(static_cast<std::size_t>(rowBytes) * cellHeight, 0);
                // glBitmap takes the bottom row first, most significant bit leftmost.
                for (int y = 0; y < cellHeight; ++y) {
                    const uchar* src = glyph.constScanLine(cellHeight - 1 - y);
                    for (int x = 0; x < width; ++x)
                        if (src[x] > 127)
                            bits[static_cast<std::size_t>(y * rowBytes + x / 8)] |= static_cast<GLubyte>(0x80 >> (x % 8));
                }
                // The bitmap starts descent pixels below the raster position, which puts the
                // baseline on it. The advance then moves the raster position on to the next
                // character.
                glBitmap(width, cellHeight, 0.0f, static_cast<float>(metrics.descent()), static_cast<float>(advance),
                         0.0f, bits.data());
            }
            glEndList();
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        m_fontListBase = static_cast<int>(base);
    }
    if (made)
        ReleaseCurrent();
}

namespace {

// The GLU tessellator's callbacks for the filled outline glyphs. Vertices the tessellator makes
// where contours cross live in `made` until the glyph's list is closed.
struct TessState {
    // A deque, because push_back leaves existing elements where they are. The tessellator keeps
    // pointers to them, which a growing vector would invalidate.
    std::deque<std::array<GLdouble, 3>> made;
};

void TessBegin(GLenum type) { glBegin(type); }
void TessVertex(void* vertex) { glVertex3dv(static_cast<const GLdouble*>(vertex)); }
void TessEnd() { glEnd(); }
void TessError(GLenum) {}
void TessCombine(const GLdouble coords[3], void* /*data*/[4], const GLfloat /*weights*/[4], void** out, void* user)
{
    // The pointer given to gluTessBeginPolygon; GLU passes it on because this callback is
    // registered as GLU_TESS_COMBINE_DATA.
    auto* state = static_cast<TessState*>(user);
    state->made.push_back({coords[0], coords[1], coords[2]});
    *out = state->made.back().data();
}

// The flattened contours of one glyph in em units (y up), from its outline at a size where
// Qt's flattening tolerance matches the requested deviation.
std::vector<std::vector<std::array<GLdouble, 3>>> GlyphContours(const QFont& font, QChar ch, float deviation,
                                                                 float em)
{
    QPainterPath path;
    path.addText(0, 0, font, QString(ch));
    // Qt flattens curves to about a quarter of a unit of the transformed path.
    const double wanted = deviation > 0.0f ? deviation : 0.002;
    // Example: no deviation means 0.002 em, so with em = 14 the scale is 0.25 / 0.028, about 8.9.
    // The limits keep extreme deviations from giving a shrunken or a huge path.
    const double scale = std::clamp(0.25 / (wanted * em), 1.0, 200.0);
    const QList<QPolygonF> polygons = path.toSubpathPolygons(QTransform::fromScale(scale, scale));
    std::vector<std::vector<std::array<GLdouble, 3>>> contours;
    for (const QPolygonF& polygon : polygons) {
        std::vector<std::array<GLdouble, 3>> c;
        // Undoes the enlargement, divides by the em size and turns y round, since Qt's y axis
        // points down.
        for (const QPointF& p : polygon)
            c.push_back({p.x() / scale / em, -p.y() / scale / em, 0.0});
        // A repeated closing point is dropped: GL_LINE_LOOP and the tessellator close a contour
        // themselves.
        if (c.size() > 1 && c.front() == c.back())
            c.pop_back();
        if (c.size() >= 2)
            contours.push_back(std::move(c));
    }
    return contours;
}

} // namespace

// Makes one list per character in units of the em size, so the caller scales the text.
// outlineOrPolygon 0 gives filled faces, any other value line loops. The lists replace a bitmap
// font too, as both kinds share m_fontListBase.
void CGLEnableView::BuildOutlineFont(const std::string& faceName, float extrusion, bool bold, bool italic,
                                     int outlineOrPolygon, float deviation)
{
    if (!m_glReady)
        return;
    const bool made = !IsCurrent();
    if (made)
        MakeCurrent();
    DeleteFontLists();
    if (!m_glyphMetrics)
        m_glyphMetrics = std::make_unique<std::array<GLGlyphMetrics, kGlyphCount>>();

    constexpr float kHeight = 14.0f;
    QFont font(QString::fromStdString(faceName));
    font.setPixelSize(static_cast<int>(kHeight));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    const QFontMetricsF metrics(font);
    const float em = kHeight;

    const GLuint base = glGenLists(m_glyphCount);
    GLUtesselator* tess = outlineOrPolygon == 0 ? gluNewTess() : nullptr;
    if (base != 0 && (outlineOrPolygon != 0 || tess)) {
        if (tess) {
            gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(&TessBegin));
            gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(&TessVertex));
            gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(&TessEnd));
            gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<_GLUfuncptr>(&TessError));
            gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&TessCombine));
            // With the odd rule a contour inside another cuts a hole, such as the inside of an
            // "o", whichever way the contours run.
            gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
        }
        for (int c = 0; c < m_glyphCount - 1; ++c) {
            const QChar ch(static_cast<char16_t>(c));
            const bool printable = c >= 32;
            const auto contours = printable ? GlyphContours(font, ch, deviation, em)
                                            : std::vector<std::vector<std::array<GLdouble, 3>>>{};
            const float advance = printable ? static_cast<float>(metrics.horizontalAdvance(ch)) / em : 0.0f;
            GLGlyphMetrics& gm = (*m_glyphMetrics)[static_cast<std::size_t>(c)];
            // The metrics array is kept from one font to the next, so old values are cleared
            // first.
            gm = GLGlyphMetrics{};
            gm.cellIncX = advance;
            if (printable) {
                const QRectF ink = metrics.boundingRect(ch);
                gm.blackBoxX = static_cast<float>(ink.width()) / em;
                gm.blackBoxY = static_cast<float>(ink.height()) / em;
                gm.originX = static_cast<float>(ink.left()) / em;
                // Qt gives the top of the ink as negative above the baseline: a top of -7 with em
                // 14 becomes 0.5.
                gm.originY = static_cast<float>(-ink.top()) / em;
            }

            TessState state;
            // The back face and the copies of the contours the tessellator reads must outlive
            // gluTessEndPolygon.
            auto back = contours;
            for (auto& contour : back)
                for (auto& v : contour)
                    v[2] = -extrusion;
            glNewList(base + static_cast<GLuint>(c), GL_COMPILE);
            if (outlineOrPolygon != 0) {
                auto loops = [](const std::vector<std::vector<std::array<GLdouble, 3>>>& set) {
                    for (const auto& contour : set) {
                        glBegin(GL_LINE_LOOP);
                        for (const auto& v : contour)
                            glVertex3dv(v.data());
                        glEnd();
                    }
                };
                loops(contours);
                if (extrusion > 0.0f)
                    loops(back);
            } else if (!contours.empty()) {
                auto front = contours;
                glNormal3f(0, 0, 1);
                gluTessBeginPolygon(tess, &state);
                for (auto& contour : front) {
                    gluTessBeginContour(tess);
                    // The coordinates double as the vertex data, and it is this pointer that
                    // TessVertex gets back.
                    for (auto& v : contour)
                        gluTessVertex(tess, v.data(), v.data());
                    gluTessEndContour(tess);
                }
                gluTessEndPolygon(tess);
                if (extrusion > 0.0f) {
                    glNormal3f(0, 0, -1);
                    gluTessBeginPolygon(tess, &state);
                    for (auto& contour : back) {
                        gluTessBeginContour(tess);
                        for (auto it = contour.rbegin(); it != contour.rend(); ++it)
                            gluTessVertex(tess, it->data(), it->data());
                        gluTessEndContour(tess);
                    }
                    gluTessEndPolygon(tess);
                    // The sides between the two faces.
                    for (std::size_t k = 0; k < contours.size(); ++k) {
                        const auto& f = contours[k];
                        const auto& b = back[k];
                        glBegin(GL_QUAD_STRIP);
                        // Runs one step past the last point and wraps round, which closes the
                        // strip: three points give four pairs and so three quads.
                        for (std::size_t i = 0; i <= f.size(); ++i) {
                            glVertex3dv(f[i % f.size()].data());
                            glVertex3dv(b[i % b.size()].data());
                        }
                        glEnd();
                    }
                }
            }
            // Moves the current matrix on to the next character. The shift remains after
            // PrintString, so a caller that needs the old matrix has to save it.
            glTranslatef(advance, 0.0f, 0.0f);
            glEndList();
        }
        m_fontListBase = static_cast<int>(base);
    } else if (base != 0) {
        // List names were reserved but the tessellator could not be made, so they are given back
        // and the view is left without a font.
        glDeleteLists(base, m_glyphCount);
    }
    if (tess)
        gluDeleteTess(tess);
    if (made)
        ReleaseCurrent();
}

// Needs the view's context current and does not make it so. Bitmap glyphs start at the raster
// position, outline glyphs at the origin of the current matrix.
void CGLEnableView::PrintString(const std::string& text) const
{
    if (m_fontListBase == 0 || text.empty())
        return;
    // Only bytes that have a glyph list: a byte past the font's lists would call whatever list
    // follows them.
    std::string glyphs;
    glyphs.reserve(text.size());
    for (char ch : text)
        if (static_cast<unsigned char>(ch) < static_cast<unsigned>(m_glyphCount - 1))
            glyphs.push_back(ch);
    if (glyphs.empty())
        return;
    // OpenGL adds this base to each byte, so "A" (65) calls list base + 65, the numbering both
    // font builders use.
    glListBase(static_cast<GLuint>(m_fontListBase));
    glCallLists(static_cast<GLsizei>(glyphs.size()), GL_UNSIGNED_BYTE, glyphs.data());
}
