// The video view's gestures in the fiber-window positioning mode: the rectangle of the
// processor's positioning arena is grabbed, dragged over the camera's whole picture and dropped;
// the partner fiber view (465 nm and 410 nm share one camera window) follows every move.
// UI thread only; the rectangle is changed under its processor's lock.
#include "vantor3/panes/videoview.h"

#include "vantor3/model/zone.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

void CVideoView::SetFiberWindowTarget(QVX_Arena* window)
{
    m_fiberWindow = window;
    m_arenaCurrent = window ? 1 : 0;
    m_zoneCurrent = 0;
    m_selArenaShape = -1;
    m_drag = m_moving = m_resizing = 0;
}

bool CVideoView::FiberWindowActive() const
{
    return m_fiberWindow != nullptr && VideoEditLink().IsFiberWindowPositioningOn();
}

void CVideoView::FiberWindowPress(int x, int y)
{
    if (m_moving)
        FinishFiberWindowMove(x, y);
    m_contextMenuShown = 0;
    m_pressX = m_lastX = x;
    m_pressY = m_lastY = y;
    int first = -1, count = 0;
    const bool inside =
        m_arenaCurrent && m_fiberWindow->HitInside(static_cast<float>(x), static_cast<float>(y), first, count);
    // A grouped window answers for its combined outline: its one rectangle is the shape.
    if (inside && first < 0 && m_fiberWindow->GetShapeCount() == 1)
        first = 0;
    if (inside && first >= 0) {
        if (count == 1) {
            m_selArenaShape = first;
            m_fiberWindow->UnselectShapes();
            if (QVX_Shape* s = m_fiberWindow->GetShape(first))
                s->selected = 1;
        }
        m_drag = m_moving = 1;
        m_resizing = 0;
    } else {
        // A press beside the window leaves it alone until the mode starts again.
        m_fiberWindow->UnselectShapes();
        m_selArenaShape = -1;
        m_arenaCurrent = m_zoneCurrent = 0;
    }
    UpdateOverlay(m_fiberWindow);
}

void CVideoView::FiberWindowMove(int x, int y)
{
    if (!m_arenaCurrent || m_fiberWindow->GetShapeCount() == 0 || !InsideFrame(x, y))
        return;
    QVX_Shape* s = m_selArenaShape >= 0 ? m_fiberWindow->GetShape(m_selArenaShape) : nullptr;
    if (m_drag && m_moving && s) {
        SetCursor(VideoCursor::SizeAll);
        const float cx = s->centerX + static_cast<float>(x - m_lastX);
        const float cy = s->centerY + static_cast<float>(y - m_lastY);
        QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
        if (s->CanMoveTo(cx, cy, m_frameRight, m_frameBottom)) {
            if (p) {
                QVX_ProcessorLock lock(*p);
                s->MoveTo(cx, cy);
            } else {
                s->MoveTo(cx, cy);
            }
            UpdateOverlay(m_fiberWindow);
            // The partner's window lies on the same camera picture: it takes the same centre.
            const int partner = PartnerOf(m_viewNumber);
            if (QVX_SourceProcessor* q = partner >= 0 ? GetSourceProcessor(partner) : nullptr) {
                QVX_ProcessorLock lock(*q);
                if (QVX_Arena* other = q->GetFiberPositionArena())
                    if (QVX_Shape* t = other->GetShape(m_selArenaShape)) {
                        t->MoveTo(cx, cy);
                        t->Rasterize();
                        other->BuildPolygon();
                    }
            }
            if (CVideoView* v = partner >= 0 && IsVideoPaneOpen(partner) ? GetVideoView(partner) : nullptr)
                if (v->m_fiberWindow)
                    v->UpdateOverlay(v->m_fiberWindow);
        }
    }
    m_lastX = x;
    m_lastY = y;
}

void CVideoView::FiberWindowRelease(int x, int y)
{
    if (!m_drag)
        return;
    if (m_moving) {
        SetCursor(VideoCursor::Arrow);
        FinishFiberWindowMove(x, y);
    }
    m_drag = m_moving = m_resizing = 0;
}

void CVideoView::FinishFiberWindowMove(int x, int y)
{
    if (!InsideFrame(x, y))
        return;
    if (QVX_Shape* s = m_selArenaShape >= 0 ? m_fiberWindow->GetShape(m_selArenaShape) : nullptr) {
        QVX_SourceProcessor* p = GetSourceProcessor(m_viewNumber);
        if (p) {
            QVX_ProcessorLock lock(*p);
            s->selected = 0;
            s->Rasterize();
        } else {
            s->selected = 0;
            s->Rasterize();
        }
    }
    RebuildZone(m_viewNumber, m_fiberWindow);
    m_heldHandle = -1;
    UpdateOverlay(m_fiberWindow);
}
