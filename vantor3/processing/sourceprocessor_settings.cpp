// Operations of the processor used by the settings loaders.
#include "vantor3/processing/sourceprocessor.h"

// Swaps the arena for a fresh one named "Arena" and gives access to its transparency, under the
// processor lock; without an arena, setting does nothing and reading gives 0.
QVX_Arena* QVX_SourceProcessor::ResetArena()
{
    QVX_ProcessorLock hold(*this);
    DeleteArena();
    QVX_Arena* arena = EnsureArena();
    arena->SetName("Arena");
    return arena;
}

void QVX_SourceProcessor::SetArenaTransparency(float transparency)
{
    QVX_ProcessorLock hold(*this);
    if (m_arena)
        m_arena->transparency = transparency;
}

float QVX_SourceProcessor::GetArenaTransparency() const
{
    EnterCriticalSection(&m_lock);
    const float t = m_arena ? m_arena->transparency : 0.0f;
    LeaveCriticalSection(&m_lock);
    return t;
}
