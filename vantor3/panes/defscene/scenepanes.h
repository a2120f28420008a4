// The Scene and zone-sequence windows as other code of this folder reaches them: through their
// window tables, after the open test. UI thread only.
#pragma once

class CArenaZonesPropWnd;
class CZoneSeqPropWnd;
class CPhotoGraphView;

#include <functional>

// The Scene window of source i when its pane is open (the window exists with a handle), else null.
CArenaZonesPropWnd* OpenSceneWnd(int source);
// The zone-sequence window of source i when its pane is open, else null.
CZoneSeqPropWnd* OpenZoneSeqWnd(int source);

// The zone choices of the source's zone-sequence pane are filled again (when it is open).
void RefreshZoneSeqZoneChoices(int source);

// Each of the source's two photometry graph views whose pane is open.
void ForEachOpenGraphView(int source, const std::function<void(CPhotoGraphView&)>& fn);
