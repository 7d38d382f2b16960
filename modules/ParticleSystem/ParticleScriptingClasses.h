#pragma once

#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// The managed classes the particle bindings make arrays of, looked up
// silently in "SorviEngine.dll". Built on first use, cleared before each
// domain unload and filled again after each load; a missing class stays null.
// The curve and colour value structs cross in place, so their layout is
// checked against the native mirrors when the cache fills.
struct ParticleScriptingClasses
{
    ScriptingClassPtr particle = nullptr; // the legacy "Particle"
    ScriptingClassPtr particleCollisionEvent = nullptr;
    ScriptingClassPtr particleSystemParticle = nullptr;
    ScriptingClassPtr particleSystemVertexStream = nullptr;
    bool minMaxCurveLayoutMatches = false;
    bool minMaxGradientLayoutMatches = false;

    static void Fill();
    static void Clear();
};

const ParticleScriptingClasses& GetParticleScriptingClasses();
