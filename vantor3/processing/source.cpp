/*
 * Implements one video source slot, which owns a processor and a named frame-ready event. Settings
 * given to the slot are checked or stored here and passed on to the processor when there is one,
 * so most calls also work before CreateProcessor. The processor pointer itself is swapped under
 * the source table's lock, because another thread may look it up through the table.
 */
#include "vantor3/processing/source.h"

#include "vantor3/processing/sourceglobals.h"

#include <cstdio>

std::string FrameReadyEventName(int view)
{
    char name[48];
    std::snprintf(name, sizeof name, "PGRFrameReadyEvent%d", view);
    return name;
}

QVX_Source::QVX_Source(int index) : m_index(index)
{
    // Manual reset and initially unsignalled: once set, the event stays set until it is reset
    // explicitly. Windows returns the existing object when the name is already in use.
    m_frameReady = CreateEventA(nullptr, TRUE, FALSE, FrameReadyEventName(index).c_str());
}

// The processor is released explicitly because members are otherwise destroyed after this body,
// when the event handle would already be closed.
QVX_Source::~QVX_Source()
{
    m_processor.reset();
    if (m_frameReady != nullptr)
        CloseHandle(m_frameReady);
}

// The source type set earlier carries over to the new processor, while the view type is worked out
// again from edition and index, replacing what SetViewType stored.
QVX_SourceProcessor* QVX_Source::CreateProcessor(HWND notifyWnd, HWND videoWnd, int width, int height, int view)
{
    (void)view;  // the slot's index is the view number
    const CVantorEdition& edition = SourceEdition();
    m_videoWnd = videoWnd;
    auto made = std::make_unique<QVX_SourceProcessor>(m_index, edition);
    // In the photometry editions every view but the behaviour view 0 is a fiber view.
    m_viewType = edition.IsPhotometrySystem() && m_index > 0 ? kViewTypePhotometry : kViewTypeBehaviour;
    made->SetViewType(m_viewType);
    made->SetSourceType(m_sourceType);
    made->SetFrameGeometry(width, height);
    made->SetNotifyWindow(notifyWnd);
    // Put in place whole, under the source table's lock: the result thread may read this slot
    // at any time. A processor replaced is freed here, after the lock is released.
    std::unique_ptr<QVX_SourceProcessor> replaced = InstallUnderTableLock(m_processor, std::move(made));
    return m_processor.get();
}

void QVX_Source::ResizeEventZoneStates()
{
    if (!m_processor)
        return;
    QVX_ProcessorLock lock(*m_processor);
    m_processor->SetEventsZoneCount();
}

void QVX_Source::SetSourceType(int type)
{
    if (type < kSourceTypeNone || type > kSourceTypeCamera)
        return;
    m_sourceType = type;
    if (m_processor)
        m_processor->SetSourceType(type);
}

void QVX_Source::SetViewType(int type)
{
    if (type != kViewTypeBehaviour && type != kViewTypePhotometry)
        return;
    m_viewType = type;
    if (m_processor)
        m_processor->SetViewType(type);
}

bool QVX_Source::IsBehavioral() const
{
    return m_processor && m_processor->GetViewType() == kViewTypeBehaviour;
}

bool QVX_Source::IsPhotometry() const
{
    return m_processor && m_processor->GetViewType() == kViewTypePhotometry;
}

// The tile size is kept even without a processor; the frame size is then dropped.
void QVX_Source::SetFrameGeometry(int width, int height, int tileWidth, int tileHeight, bool flag)
{
    (void)flag;
    m_tileWidth = tileWidth;
    m_tileHeight = tileHeight;
    if (m_processor)
        m_processor->SetFrameGeometry(width, height);
}

// For a camera source the processor is not touched here, even when no hook is set;
// ApplyStoredFrameRate does fall back to it.
void QVX_Source::ApplyFrameRate(int fps)
{
    if (m_sourceType == kSourceTypeCamera) {
        if (m_cameraRate)
            m_cameraRate(m_index, fps);
        return;
    }
    if (m_processor)
        m_processor->SetFrameRate(fps);
}

void QVX_Source::ApplyStoredFrameRate(int fps)
{
    if (fps < 1)
        return;
    if (m_sourceType == kSourceTypeCamera && m_cameraRate && m_cameraRate(m_index, fps))
        return;
    if (m_processor) {
        m_processor->SetFrameRate(fps);
        m_processor->SetRecordingFrameRate(fps);
    }
}

void QVX_Source::RedrawTracking()
{
    QVX_SourceProcessor* p = GetProcessor();
    if (p == nullptr)
        return;
    QVX_ProcessorLock lock(*p);
    if (!p->IsBehaviourView())
        return;
    // Marked before the redraw so that RedrawLayers runs with the arena flagged as changed.
    p->SetArenaChanged(true);
    p->RedrawLayers();
}
