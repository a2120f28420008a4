// The edition the program runs, for the code that may run before the application core exists
// (the panes made in tests, the sources' own checks). UI thread, or any thread once the core is set.
#pragma once

#include "vantor3/core/edition.h"

// The application core's edition, or the sources' (SourceEdition) while there is no core.
const CVantorEdition& CurrentEdition();
