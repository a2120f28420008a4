// Clearing the scene of the live sources before settings are applied.
#pragma once

// Clears sources 0 to sourceCount - 1 (each under its processor lock: events, analysis events,
// combinations, sequences and the arena go; a photometry view gets a new empty arena "Arena"),
// then the global combinations and input events (under the global lists' lock).
void ClearScene(int sourceCount);
// The same for one source, then the same global elements.
void ClearSourceScene(int source);
