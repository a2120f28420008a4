// CMainFrame, sync block: the external data sender and the synchronisation thread.
//
// The frame makes the sender in the editions with flag F or I and the synchronisation thread
// with it, or without it in the 3D editions. The thread matches the frame numbers of the active
// sources' synchronisation rings and hands every matched set to the live 3D reconstruction (3D
// editions) and then to the sender, which sends it to the TDT system over UDP. The sources exist only after the first activation, so the thread
// starts with no views and UpdateSyncFeed restarts it over the active sources once they exist.
//
// Threads: everything here runs on the UI thread except the consumer (SendSyncPacket), which the
// synchronisation thread calls with no lock held; it only reads the packet and submits a copy
// to the sender, which never blocks on the network. The thread is stopped and joined before the
// sender and the sources go.
#include "vantor3/processing/currentedition.h"
#include "vantor3/mainframe/mainfrm_base.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "vantor3/core/norvlog.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/mainframe/mainfrm_recording.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/model/extsender.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/processing/resultthread.h"
#include "vantor3/processing/syncqueue.h"

struct MainFrameSyncState {
    std::unique_ptr<CExtSender> sender;
    std::unique_ptr<QVX_SyncThread> thread;
    std::vector<int> views;  // the views the running thread matches
};

namespace {

unsigned short g_extSenderPort = CTDTSender::kDefaultPort;

// The result thread of the frame: after each processed frame of the result source (source 0,
// the behaviour view) it posts the per-frame refresh of the event statistics view while that
// view is open.
std::unique_ptr<QVX_ResultThread> g_resultThread;

const CVantorEdition& Edition() { return CurrentEdition(); }

// The sources whose frames take part: the camera sources in the Cameras configuration, the file
// sources in the Files configuration, each with a processor.
std::vector<int> ActiveSyncViews(int sourceCount)
{
    const VideoConfigState& c = TheVideoConfig();
    std::vector<int> views;
    for (int i = 0; i < sourceCount && i < kMaxVideoSources; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const bool active = (c.IsCameras() && c.cameraOn[k]) || (c.IsFiles() && c.fileOn[k]);
        if (active && GetSourceProcessor(i) != nullptr)
            views.push_back(i);
    }
    return views;
}

// Synchronisation thread: a matched set of frames into the live 3D reconstruction, every view's
// found flags with the positions of its found objects. True when the markers were reconstructed.
bool ReconstructSyncPacket(CMetr3D& metr, const QVX_SyncPacket& packet)
{
    if (!packet.matched || packet.frameNumber < 0 || packet.slots.empty())
        return false;
    std::vector<CMetr3D::SyncedView> views;
    for (std::size_t k = 0; k < packet.slots.size() && k < packet.views.size(); ++k)
        views.push_back({packet.views[k], &packet.slots[k].found, &packet.slots[k].positions});
    return metr.ReconstructSyncedFrame(packet.frameNumber, packet.slots.front().frameTime, views);
}

// The 3D markers reconstructed in a tracking mode: the three LEDs, the colour markers, none.
int ReconstructedMarkers(int mode)
{
    return mode == 2 ? 3 : (mode == 3 || mode == 4) ? CMetr3D::kMarkers : 0;
}

// Synchronisation thread: one matched set of frames becomes one frame packet, with the markers
// reconstructed from it when there are. Only matched sets are sent; a set in which a view lacks
// the frame is not a synchronised frame.
void SendSyncPacket(CExtSender& sender, const QVX_SyncPacket& packet, const CMetr3D* reconstructed)
{
    if (!packet.matched || packet.frameNumber < 0 || !sender.IsConnected())
        return;
    TdtFrame frame;
    FillTdtFrame(packet, frame);
    if (reconstructed)
        for (int m = 0; m < ReconstructedMarkers(frame.trackingMode) && m < CMetr3D::kMarkers; ++m) {
            const CMetr3D::Point3& p = reconstructed->markers3D[static_cast<std::size_t>(m)];
            frame.markers3D.push_back(TdtPoint3D{p.c[0], p.c[1], p.c[2]});
        }
    // A greeting of a later connect tells the mode the frames are sent in now.
    sender.GetTDTSender().SetTrackingMode(frame.trackingMode);
    sender.SubmitFrame(frame);
}

} // namespace

void CMainFrame::SetExtSenderPort(unsigned short port) { g_extSenderPort = port; }

void CMainFrame::CreateExtSenderAndSyncThread()
{
    if (!g_resultThread) {
        if (GetResultSource() < 0)
            SetResultSource(0);
        g_resultThread = std::make_unique<QVX_ResultThread>();
        if (!g_resultThread->Start())
            LogVideo(__LINE__, nullptr, "Cannot create the result thread: the event statistics follow events only");
    }
    const CVantorEdition& ed = Edition();
    if (!ed.HasEditionFlagFOrI() && !ed.Has3DFeatures())
        return;
    m_sync = std::make_shared<MainFrameSyncState>();
    if (ed.HasEditionFlagFOrI()) {
        m_sync->sender = std::make_unique<CExtSender>(g_extSenderPort);
        GetRecordingState().extSender = m_sync->sender.get();
    }
    m_sync->thread = std::make_unique<QVX_SyncThread>();
    UpdateSyncFeed();
    if (!m_sync->thread->IsRunning()) {
        // Without the thread no frame could ever be synchronised: the program cannot run.
        LogVideo(__LINE__, nullptr, "Cannot create synchronization thread");
        std::exit(EXIT_FAILURE);
    }
}

void CMainFrame::UpdateSyncFeed()
{
    if (!m_sync || !m_sync->thread)
        return;
    const int sourceCount = m_video ? m_video->sourceCount : kMaxVideoSources;
    const std::vector<int> views = ActiveSyncViews(sourceCount);
    if (m_sync->thread->IsRunning() && views == m_sync->views)
        return;
    m_sync->thread->Stop();
    // Each processor feeds its ring while it takes part; the rings start empty with the tracking
    // mode as their payload type.
    for (int i = 0; i < kMaxVideoSources; ++i) {
        QVX_SourceProcessor* p = GetSourceProcessor(i);
        if (!p)
            continue;
        const bool takesPart = std::find(views.begin(), views.end(), i) != views.end();
        p->SetSyncEnabled(false);
        if (takesPart) {
            p->GetSyncQueue().Init(p->GetTrackingMode());
            p->SetSyncEnabled(true);
        }
    }
    if (m_sync->sender && !views.empty())
        if (QVX_SourceProcessor* first = GetSourceProcessor(views.front()))
            m_sync->sender->GetTDTSender().SetTrackingMode(first->GetTrackingMode());
    CExtSender* sender = m_sync->sender.get();
    // The reconstruction is made with the frame and goes after this thread has been joined.
    CMetr3D* metr = m_video ? m_video->metr3d.get() : nullptr;
    QVX_SyncThread::Consumer consumer;
    if (sender || metr)
        consumer = [sender, metr](const QVX_SyncPacket& packet) {
            const bool reconstructed = metr && ReconstructSyncPacket(*metr, packet);
            if (sender)
                SendSyncPacket(*sender, packet, reconstructed ? metr : nullptr);
        };
    const bool started = m_sync->thread->Start(
        views, [](int view) -> QVX_SyncDataQueue* {
            QVX_SourceProcessor* p = GetSourceProcessor(view);
            return p ? &p->GetSyncQueue() : nullptr;
        },
        std::move(consumer));
    m_sync->views = started ? views : std::vector<int>{};
    ResetSyncDataEvents();
}

void CMainFrame::DestroyExtSenderAndSyncThread()
{
    if (g_resultThread) {
        g_resultThread->Stop();
        g_resultThread.reset();
    }
    if (!m_sync)
        return;
    if (m_sync->thread)
        m_sync->thread->Stop();
    m_sync->thread.reset();
    m_sync->views.clear();
    for (int i = 0; i < kMaxVideoSources; ++i)
        if (QVX_SourceProcessor* p = GetSourceProcessor(i))
            p->SetSyncEnabled(false);
    if (m_recording)
        m_recording->extSender = nullptr;
    if (m_sync->sender) {
        if (m_sync->sender->IsConnected())
            m_sync->sender->GetTDTSender().Disconnect();
        m_sync->sender.reset();
    }
    m_sync.reset();
}

CExtSender* CMainFrame::GetExtSender() const { return m_sync ? m_sync->sender.get() : nullptr; }

QVX_SyncThread* CMainFrame::GetSyncThread() const { return m_sync ? m_sync->thread.get() : nullptr; }

std::vector<int> CMainFrame::GetSyncViews() const { return m_sync ? m_sync->views : std::vector<int>{}; }
