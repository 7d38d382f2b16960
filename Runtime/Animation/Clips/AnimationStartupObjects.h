#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"

class Object;

// Animation-side singletons built by their deferred start-up rows (label
// Animation, and Director for the playable director); null before the first
// create pass. Their contents come with the animation subsystem.

// The animation module's object: the animators waiting to be bound again.
// STAND-IN: AnimationModuleState: no animator binding; only the empty list of animators to rebind
struct AnimationModuleState
{
    DynamicArray<Object*> animatorsToRebind{kMemAnimation};
};

// The animation object of the plain row.
// STAND-IN: AnimationRowState: no animation playback; only the empty list of animations
struct AnimationRowState
{
    DynamicArray<Object*> animations{kMemAnimation};
};

// The playable director's runtime object: the directors that play.
// STAND-IN: PlayableDirectorRuntime: no playable graphs or directors that play; only the empty list
struct PlayableDirectorRuntime
{
    DynamicArray<Object*> playingDirectors{kMemDirector};
};
