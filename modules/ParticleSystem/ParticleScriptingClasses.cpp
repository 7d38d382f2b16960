/*
 * Keeps one heap-allocated set of managed class handles and layout flags behind a single static
 * pointer. The getter fills it on first use and registers Fill and Clear as cache callbacks, once
 * only. Fill deletes the old set before building the new one, so a reference from the getter must
 * not be held across a refill or a Clear.
 */
#include "modules/ParticleSystem/ParticleScriptingClasses.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Particles/Values/MinMaxScriptValues.h"

namespace
{
constexpr const char* kAssembly = "SorviEngine.dll";
constexpr const char* kNamespace = "SorviEngine";

ParticleScriptingClasses* s_Classes = nullptr;
bool s_CallbacksRegistered = false;
} // namespace

void ParticleScriptingClasses::Fill()
{
    DeleteLabelledObject(s_Classes, kMemScriptManager);
    s_Classes = NewLabelledObject<ParticleScriptingClasses>(kMemScriptManager);
    if (s_Classes == nullptr)
        return;
    ParticleScriptingClasses& c = *s_Classes;
    c.particle = GetScriptingType(kAssembly, kNamespace, "Particle");
    c.particleCollisionEvent = GetScriptingType(kAssembly, kNamespace, "ParticleCollisionEvent");
    c.particleSystemParticle = GetScriptingType(kAssembly, kNamespace, "ParticleSystem/Particle");
    c.particleSystemVertexStream = GetScriptingType(kAssembly, kNamespace, "ParticleSystemVertexStream");
    c.minMaxCurveLayoutMatches =
        ScriptMinMaxCurveLayoutMatches(GetScriptingType(kAssembly, kNamespace, "ParticleSystem/MinMaxCurve"));
    c.minMaxGradientLayoutMatches =
        ScriptMinMaxGradientLayoutMatches(GetScriptingType(kAssembly, kNamespace, "ParticleSystem/MinMaxGradient"));
}

void ParticleScriptingClasses::Clear()
{
    DeleteLabelledObject(s_Classes, kMemScriptManager);
}

const ParticleScriptingClasses& GetParticleScriptingClasses()
{
    if (s_Classes == nullptr)
    {
        ParticleScriptingClasses::Fill();
        // Later refills through this path skip the registration. The flag is set apart from the
        // pointer because Clear drops the set but not the callbacks.
        if (!s_CallbacksRegistered)
        {
            s_CallbacksRegistered = true;
            RegisterScriptingClassCacheCallbacks(&ParticleScriptingClasses::Fill, &ParticleScriptingClasses::Clear);
        }
    }
    // Stands in when the allocation in Fill fails: null classes and false layout flags.
    static const ParticleScriptingClasses s_None;
    return s_Classes != nullptr ? *s_Classes : s_None;
}
