// The panes of this folder, for the main frame's pane factory.
#pragma once

#include "vantor3/panes/defanalysis/eventcomb.h"
#include "vantor3/panes/defanalysis/analparam.h"
#include "vantor3/panes/defanalysis/analysisgraph.h"
#include "vantor3/panes/defanalysis/behavpanes.h"
