// The main frame's side of the tracking set-up tools of the Tracking pane: the colour of a frame
// pixel for colour picking on the video, and the whole-body tracker's background image (taken
// from the next frame, shown in the background image dialog).
#include "vantor3/mainframe/mainfrm_panehost.h"
#include "vantor3/mainframe/mainfrm_base.h"
#include "vantor3/panes/bgrimagedialog.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

bool CMainFramePaneHost::ReadFramePixel(int source, int x, int y, uint8_t& r, uint8_t& g, uint8_t& b)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    return p != nullptr && p->ReadFramePixel(x, y, r, g, b);
}

void CMainFramePaneHost::RequestBackgroundImage(int source)
{
    if (QVX_SourceProcessor* p = GetSourceProcessor(source))
        p->RequestBackgroundImage();
}

void CMainFramePaneHost::ShowBackgroundImage(int source)
{
    QVX_SourceProcessor* p = GetSourceProcessor(source);
    if (p == nullptr)
        return;
    CShowBgrImageDialog dialog;
    {
        QVX_ProcessorLock lock(*p);
        if (p->IsTrackerSetUp()) {
            const int w = p->GetFrameWidth(), h = p->GetFrameHeight();
            const std::size_t size = static_cast<std::size_t>(w) * h * p->GetFrameFormat();
            std::uint8_t* buffer = dialog.CreateImageBuffer(size, w, h);
            if (buffer == nullptr || !p->CopyBackgroundImage(buffer, size))
                dialog.ReleaseImage();
        }
    }
    dialog.RunModal();
}
