#pragma once

// The input manager's and the GUI queue's player-loop phases: 23 the axes,
// 47 and 101 the text-field guard around the GUI, 98 the end of the frame's
// key, mouse and text state, 99 the GUI event queue emptied. Installed when
// the area registers; installing again changes nothing.
void InstallInputPlayerLoopPhases();
