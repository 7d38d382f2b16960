#pragma once

#include <cstddef>

// Registers the script calls of SorviEngine.ParticleSystem.
void RegisterParticleSystemBindings();
// The registered names, null-terminated.
const char* const* GetParticleSystemBindingNames();
// Registers the script calls of SorviEngine.ParticleSystemRenderer.
void RegisterParticleSystemRendererBindings();
// Registers the script calls of the module structs of SorviEngine.ParticleSystem.
void RegisterParticleModuleBindings();
size_t GetParticleModuleBindingCount();
// Registers the script calls of the legacy emitter, animator and renderer
// (after the particle system's).
void RegisterLegacyParticleBindings();
// The names of that table, null-terminated.
const char* const* GetLegacyParticleBindingNames();
