// Clearing the scene of the live sources before settings are applied.
#pragma once

// Clears sources 0 to sourceCount - 1 (each under its processor lock: events, analysis events,
// combinations, sequences and the arena go; a photometry view gets a new empty arena "Arena"),
// then the global combinations and input events (under the global lists' lock).
void ClearScene(int sourceCount);
// The same for one source, then the same global elements.
void ClearSourceScene(int source);

// Called after every clearing on the thread that cleared (the UI thread): the owner of the
// panes empties the grids that show the global combinations, the input events and the event
// statistics. Null: none.
using ClearSceneListener = void (*)();
void SetClearSceneListener(ClearSceneListener listener);
