#pragma once

#include <cstdint>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

class TypeRegistry;

// Registers the audio classes and the module callbacks.
void RegisterAudioModule(TypeRegistry& registry);
// The module's initialise and clean-up callbacks: the interface table and
// the three phases.
void InstallAudioModule();
// The audio phases, which do nothing while the module's interface is absent.
void InstallAudioPlayerLoopPhases();
void RemoveAudioModule();
