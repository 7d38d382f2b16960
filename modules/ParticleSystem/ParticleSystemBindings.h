#pragma once

#include <cstddef>

// One script call of the particle module: its full name and its function.
struct ParticleBinding
{
    const char* name;
    const void* function;
};

struct ParticleBindingList
{
    const ParticleBinding* entries;
    size_t count;
};

// The parts of the particle module's one table, in table order: the module
// structs, then SorviEngine.ParticleSystem with its Particle record, then
// SorviEngine.ParticleSystemRenderer, then the collision and trigger calls.
ParticleBindingList GetParticleModuleBindingList();
ParticleBindingList GetParticleSystemBindingList();
ParticleBindingList GetParticleSystemRendererBindingList();
ParticleBindingList GetParticleEventBindingList();

// Registers the particle module's table in table order.
void RegisterParticleBindings();
// The names of that table, null-terminated, and their number.
const char* const* GetParticleBindingNames();
size_t GetParticleBindingCount();

// Registers the script calls of the legacy emitter, animator and renderer
// (after the particle system's).
void RegisterLegacyParticleBindings();
// The names of that table, null-terminated.
const char* const* GetLegacyParticleBindingNames();
