#pragma once

// What the process-wide transport hooks into the player: the per-frame phase
// that calls the networking assembly's static update, and the pause callback
// that starts the transport again. Both act only while the process-wide
// instance exists; private instances are never seen by them.
void InstallSNetPlayerHooks();
// The phase body and the pause callback, for tests.
void SNetTransportUpdatePhase();
void SNetPlayerPaused(bool paused);
// How often the phase found and called the managed update since start.
int GetSNetStaticUpdateCallCount();
