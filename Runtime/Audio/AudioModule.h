#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"

class TypeRegistry;

// The player-loop phases the module fills: the fixed-step audio phase (after
// the playables' fixed phase, before script FixedUpdate), the audio update
// and the late (movie) audio phase.
constexpr int kAudioFixedUpdatePhase = 35;
constexpr int kAudioUpdatePhase = 74;
constexpr int kAudioLateUpdatePhase = 72;

// Registers the audio classes and the module callbacks.
void RegisterAudioModule(TypeRegistry& registry);
// The module's initialise and clean-up callbacks: the interface table and
// the three phases.
void InstallAudioModule();
void RemoveAudioModule();
