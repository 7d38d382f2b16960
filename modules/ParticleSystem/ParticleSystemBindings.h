#pragma once

// Registers the script calls of SorviEngine.ParticleSystem.
void RegisterParticleSystemBindings();
// The registered names, null-terminated.
const char* const* GetParticleSystemBindingNames();
// Registers the script calls of SorviEngine.ParticleSystemRenderer.
void RegisterParticleSystemRendererBindings();
