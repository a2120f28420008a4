/*
 * Keeps the per-view camera state in arrays indexed by source number and answers the camera
 * callbacks from them. A suspension is a flag, which other threads may read, plus a depth that
 * only tells which nested call is the outermost. Lock and unlock of a processor are paired through
 * a per-view mark, so an unlock reaches the processor only when this host locked it before. An
 * index outside the table is ignored by the setters, and is reported as busy and without a camera.
 */
#include "vantor3/processing/camerahost.h"

#include "vantor3/processing/sourceglobals.h"

void QVX_SourceCameraHost::SetCamera(int view, QVX_Camera* camera)
{
    if (Valid(view))
        m_cameras[static_cast<size_t>(view)] = camera;
}

void QVX_SourceCameraHost::SetViewSuspended(int view, bool on)
{
    if (!Valid(view))
        return;
    m_suspended[static_cast<size_t>(view)] = on;
    // Depth 1 makes the next ResumeView the outermost one, so a single resume ends this
    // suspension.
    m_depth[static_cast<size_t>(view)] = on ? 1 : 0;
}

void QVX_SourceCameraHost::SetAllViewsSuspended(bool on)
{
    for (int v = 0; v < kMaxVideoSources; ++v)
        SetViewSuspended(v, on);
}

bool QVX_SourceCameraHost::SuspendView(int view)
{
    if (!Valid(view))
        return false;
    const auto k = static_cast<size_t>(view);
    // A view whose flag was cleared outright (its camera set up anew) has no open suspension.
    if (!m_suspended[k].load())
        m_depth[k] = 0;
    m_suspended[k] = true;
    // Two nested calls give depth 1 (true) and 2 (false); the matching resumes then return false
    // and, at depth 1, true.
    return ++m_depth[k] == 1;
}

bool QVX_SourceCameraHost::ResumeView(int view)
{
    if (!Valid(view))
        return false;
    const auto k = static_cast<size_t>(view);
    if (m_suspended[k].load() && m_depth[k] > 1) {
        --m_depth[k];
        return false;
    }
    m_depth[k] = 0;
    m_suspended[k] = false;
    return true;
}

bool QVX_SourceCameraHost::IsViewSuspended(int view) const
{
    return Valid(view) && m_suspended[static_cast<size_t>(view)].load();
}

int QVX_SourceCameraHost::SuspensionDepth(int view) const
{
    return Valid(view) && m_suspended[static_cast<size_t>(view)].load() ? m_depth[static_cast<size_t>(view)] : 0;
}

void QVX_SourceCameraHost::SetViewBusy(int view, int which, bool on)
{
    if (Valid(view) && which >= 0 && which < kBusyFlags)
        m_busy[static_cast<size_t>(view)][static_cast<size_t>(which)] = on;
}

QVX_Camera* QVX_SourceCameraHost::GetCamera(int view)
{
    if (!Valid(view) || GetSource(view) == nullptr)
        return nullptr;
    return m_cameras[static_cast<size_t>(view)].load();
}

bool QVX_SourceCameraHost::IsAnyViewSuspended()
{
    for (const auto& s : m_suspended)
        if (s.load())
            return true;
    return false;
}

bool QVX_SourceCameraHost::IsCamerasConfiguration()
{
    return TheVideoConfig().IsCameras();
}

bool QVX_SourceCameraHost::IsViewBusy(int view)
{
    if (!Valid(view))
        return true;
    const size_t v = static_cast<size_t>(view);
    if (m_suspended[v].load())
        return true;
    for (const auto& b : m_busy[v])
        if (b.load())
            return true;
    return false;
}

int QVX_SourceCameraHost::GetViewType(int view)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    return p != nullptr ? p->GetViewType() : 0;
}

int QVX_SourceCameraHost::GetSplitChannelView()
{
    const int type = SourceEdition().GetSystemType();
    return type == 7 ? 3 : type == 8 ? 2 : -1;
}

void QVX_SourceCameraHost::LockProcessor(int view)
{
    QVX_SourceProcessor* p = GetSourceProcessor(view);
    if (p == nullptr)
        return;
    p->Lock();
    m_locked[static_cast<size_t>(view)] = true;
}

void QVX_SourceCameraHost::UnlockProcessor(int view)
{
    // The mark is taken back before the unlock: once the lock is free another thread may take it
    // and set the mark again, and clearing it afterwards would lose that thread's unlock.
    if (!Valid(view) || !m_locked[static_cast<size_t>(view)].exchange(false))
        return;
    if (QVX_SourceProcessor* p = GetSourceProcessor(view))
        p->Unlock();
}
