#pragma once

#include "Runtime/Playables/PlayableHandle.h"

// The checks every playable binding runs on the handles it is given. Each
// raises its managed exception and answers false when the handle fails:
// version 0 first, then a null node (allowed for playables when allowNull is
// set: the answer is then true), then a stale version.
bool ValidatePlayableHandle(const PlayableHandle& handle, bool allowNull);
bool ValidatePlayableGraphHandle(const PlayableGraphHandle& handle);
bool ValidatePlayableOutputHandle(const PlayableOutputHandle& handle);
// Raises the stale messages of the graph and then of the playable; answers
// whether the playable belongs to the graph (another graph's playable is no
// error).
bool ValidatePlayableInGraph(const PlayableGraphHandle& graph, const PlayableHandle& playable);

// Hands the playable handle, graph and output bindings to the core binding pass.
void ProvidePlayableBindings();
// Adds the animation playables' and the animation output's bindings to the
// modules' binding step.
void AddAnimationPlayableBindings();
