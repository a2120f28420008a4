// The fiber-window positioning arena and the flags that switch a photometry view to showing its
// frames only (positioning and the LED test views).
#include "vantor3/processing/sourceprocessor.h"

#include "platform/win/heldlock.h"

#include <algorithm>

using win::Held;

void QVX_SourceProcessor::SetPositioning(bool on)
{
    Held h(m_lock);
    m_positioning = on;
}

void QVX_SourceProcessor::SetTestView(int value)
{
    Held h(m_lock);
    m_testView = value;
}

QVX_Arena* QVX_SourceProcessor::CreateFiberPositionArena(int x, int y)
{
    Held h(m_lock);
    auto arena = std::make_unique<QVX_Arena>(m_view);
    arena->SetName("Arena Fiber Pos");
    const float cx = static_cast<float>(x + 400) / 2.0f - 80.0f;
    const float cy = static_cast<float>(y) / 2.0f + 150.0f;
    auto rect = std::make_unique<QVX_RectangleShape>(m_view, cx, cy, 200.0f, 150.0f, 0.0f, QVX_OpUnion, -1);
    rect->shapeNumber = 0;
    rect->Rasterize();
    arena->AddShape(std::move(rect));
    arena->BuildPolygon();
    arena->UpdateBoundingRect(m_frame.width, m_frame.height);
    m_fiberPosArena = std::move(arena);
    return m_fiberPosArena.get();
}

void QVX_SourceProcessor::DestroyFiberPositionArena()
{
    Held h(m_lock);
    m_fiberPosArena.reset();
}

bool QVX_SourceProcessor::GetFiberWindowOffset(int& x, int& y) const
{
    Held h(m_lock);
    const QVX_Shape* rect = m_fiberPosArena ? m_fiberPosArena->GetShape(0) : nullptr;
    if (!rect)
        return false;
    // The camera takes offsets in steps of 4 (x) and 2 (y) on the unbinned sensor.
    const int fx = static_cast<int>((rect->centerX - rect->halfWidth + 80.0f) * 2.0f);
    const int fy = static_cast<int>((rect->centerY - rect->halfHeight) * 2.0f);
    x = std::max(0, fx - fx % 4);
    y = std::max(0, fy - fy % 2);
    return true;
}
