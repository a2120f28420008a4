// The tracking set-up wizard of the main frame: the wizard command asks, keeps the layout it
// replaces, puts the wizard pane in its place and logs C163; when the wizard ends (the command
// again, or its Done button) OnWizardFinished removes the pane, logs C164 and puts the kept layout
// back (the default layout when it cannot be applied, or when the video configuration changed
// meanwhile), with the chosen tracking mode running. A close while the wizard is open puts the
// kept layout back first, so the layout file that the next start reads is the user's own.
#include "vantor3/mainframe/mainfrm_base.h"

#include <QMainWindow>

#include <pugixml.hpp>

#include <sstream>

#include "platform/ui/prompts.h"
#include "platform/ui/winapp.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/core/trackmode.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/mainframe/mainfrm_video.h"
#include "vantor3/mainframe/mainfrm_wizard.h"
#include "vantor3/panes/wizard/wizardview.h"

bool CMainFrame::OnWizardEndCommand(UINT id, ui::CmdCode code, ui::CCmdUI* /*cmdUI*/)
{
    // With the wizard pane open the wizard command ends the wizard without asking; otherwise
    // the command belongs to the wizard's own handler, which opens it.
    if (id != ID_TRACKER_WIZARD || !FindPane(ID_WIZARD_PANE))
        return false;
    if (code == ui::CmdCode::Execute)
        OnWizardFinished();
    return code != ui::CmdCode::Update;
}

bool CMainFrame::OnWizardMessage(UINT msg)
{
    if (msg != WM_WIZARD_FINISHED)
        return false;
    OnWizardFinished();
    return true;
}

bool CMainFrame::OnWizardCommand(UINT id, ui::CmdCode code, ui::CCmdUI* /*cmdUI*/)
{
    if (id != ID_TRACKER_WIZARD)
        return false;
    if (code != ui::CmdCode::Execute)
        return code != ui::CmdCode::Update;
    OnWizard();
    return true;
}

void CMainFrame::OnWizard()
{
    if (FindPane(ID_WIZARD_PANE)) {
        OnWizardFinished();
        return;
    }
    if (ui::CurrentPrompts().MessageBox("This will change current layout to the default wizard layout. Continue?",
                                        MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The panes go while the frame threads are held, as in every other layout rebuild: no
    // frame reaches a view that is being destroyed.
    SetLayoutRebuilding(true);
    const bool timerRan = m_video && m_video->playbackTimer.IsRunning();
    SuspendSources();
    KeepLayoutBeforeWizard();
    DestroyAllPanes();
    if (QMainWindow* w = GetMainWindow())
        w->update();
    ShowPane(new CWizardPane);
    if (timerRan && !m_video->playbackTimer.IsRunning())
        m_video->playbackTimer.Start();
    if (TheVideoConfig().IsCameras())
        ResumeSources();
    SetLayoutRebuilding(false);
    NorvLog& log = TheNorvLog();
    log.SetLocation("mainfrm", __LINE__, 0);
    log.LogCode("C163", "%s", "Wizard opened");
}

void CMainFrame::OnWizardFinished()
{
    const int chosen = ChosenWizardMode();
    CNorvPane* pane = FindPane(ID_WIZARD_PANE);
    NorvLog& log = TheNorvLog();
    if (!pane) {
        log.SetLocation("mainfrm", __LINE__, 0);
        log.LogCode("C164", "%s", "Wizard finished");
        return;
    }
    SetLayoutRebuilding(true);
    const bool timerRan = m_video && m_video->playbackTimer.IsRunning();
    SuspendSources();
    RemovePane(pane);
    log.SetLocation("mainfrm", __LINE__, 0);
    log.LogCode("C164", "%s", "Wizard finished");
    RestoreLayoutAfterWizard();
    if (timerRan && !m_video->playbackTimer.IsRunning())
        m_video->playbackTimer.Start();
    if (TheVideoConfig().IsCameras())
        ResumeSources();
    SetLayoutRebuilding(false);
    AfterWizard(chosen);
}

void CMainFrame::KeepLayoutBeforeWizard()
{
    pugi::xml_document doc;
    SaveLayout(doc);
    std::ostringstream text;
    doc.save(text);
    m_layout.layoutBeforeWizard = text.str();
    m_layout.configurationBeforeWizard = TheVideoConfig().configuration;
}

void CMainFrame::RestoreLayoutAfterWizard()
{
    const std::string kept = std::move(m_layout.layoutBeforeWizard);
    m_layout.layoutBeforeWizard.clear();
    bool restored = false;
    // A layout kept in another video configuration holds the panes of other sources.
    if (!kept.empty() && m_layout.configurationBeforeWizard == TheVideoConfig().configuration) {
        pugi::xml_document doc;
        restored = doc.load_string(kept.c_str()) && LoadLayout(doc);
    }
    if (!restored) {
        ResetLayout();
        return;
    }
    if (QMainWindow* w = GetMainWindow())
        w->update();
}

void CMainFrame::EndWizardForClose()
{
    CNorvPane* pane = FindPane(ID_WIZARD_PANE);
    if (!pane)
        return;
    // The window goes: the sources stay suspended and the chosen mode is not started.
    SetLayoutRebuilding(true);
    SuspendSources();
    RemovePane(pane);
    NorvLog& log = TheNorvLog();
    log.SetLocation("mainfrm", __LINE__, 0);
    log.LogCode("C164", "%s", "Wizard finished");
    RestoreLayoutAfterWizard();
    SetLayoutRebuilding(false);
}

int CMainFrame::ChosenWizardMode() const
{
    const CWizardView* view = GetWizardView();
    return view ? view->GetChosenMode() : 0;
}

void CMainFrame::AfterWizard(int chosenMode)
{
    // Modes 1 object contour, 2 LEDs, 3 reflective colours: their tracker commands. A command
    // of the running mode would stop it, so it is given only for another mode.
    const UINT command = chosenMode == 1 ? 32820 : chosenMode == 2 ? 32821 : chosenMode == 3 ? 32822 : 0;
    CTrackModeController* tm = GetTrackModeController();
    if (command != 0 && tm && tm->GetMode() != chosenMode)
        OnCmdMsg(command, ui::CmdCode::Execute, nullptr);
}
