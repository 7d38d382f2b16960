/*
 * Keeps one list of live emitters and steps its members with the frame's delta time. An emitter
 * joins the list when it is created or loaded and leaves when its destruction begins, with the
 * destructor as a fallback. Registering the module adds the classes, hooks the update to the
 * callback after previous scenes are unloaded, and queues the script bindings. The list has no
 * lock, so joining, leaving and stepping must not overlap on different threads.
 */
#include "Runtime/Particles/LegacyParticles.h"

#include <algorithm>
#include <vector>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
constexpr float kMinimumStep = 0.0001f;

std::vector<ParticleEmitter*>& GetEmitters()
{
    // Created on first use, so it does not depend on the order in which static objects are
    // initialised.
    static std::vector<ParticleEmitter*> emitters;
    return emitters;
}

// A null emitter reads as not emitting, so the binding needs no check by its caller.
bool ParticleEmitterGetEmit(ParticleEmitter* self)
{
    return self != nullptr && self->GetEmit();
}

// Names and functions are matched by position, and both arrays end in null; a new binding needs an
// entry in each at the same place.
const char* const kBindingNames[] = {"SorviEngine.ParticleEmitter::get_emit", nullptr};
const void* const kBindingFunctions[] = {reinterpret_cast<const void*>(&ParticleEmitterGetEmit), nullptr};

void RegisterLegacyParticleBindings()
{
    RegisterBindingTable(kBindingNames, kBindingFunctions);
}

void UpdateFromCallbackList()
{
    UpdateLegacyParticleEmitters();
}
} // namespace

ParticleEmitter::~ParticleEmitter()
{
    // Normally gone already: destruction may run off the main thread.
    LeaveEmitterList();
}

void ParticleEmitter::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Component::OnCreatedOrLoaded(awakeMode);
    // The flag keeps a repeated call from listing the emitter twice, which would step it twice per
    // update.
    if (!m_InEmitterList)
    {
        GetEmitters().push_back(this);
        m_InEmitterList = true;
    }
}

void ParticleEmitter::BeforeDestroy()
{
    LeaveEmitterList();
    Component::BeforeDestroy();
}

void ParticleEmitter::LeaveEmitterList()
{
    // Makes leaving repeatable: the destructor calls this again after BeforeDestroy, and the
    // second call does nothing.
    if (!m_InEmitterList)
        return;
    auto& emitters = GetEmitters();
    emitters.erase(std::remove(emitters.begin(), emitters.end(), this), emitters.end());
    m_InEmitterList = false;
}

void RegisterLegacyParticleClasses(TypeRegistry& registry)
{
    RegisterObjectClass<ParticleAnimator>(registry, {12, "ParticleAnimator"});
    RegisterObjectClass<EllipsoidParticleEmitter>(registry, {15, "EllipsoidParticleEmitter"});
    RegisterObjectClass<ParticleRenderer>(registry, {26, "ParticleRenderer"});
    RegisterObjectClass<WorldParticleCollider>(registry, {76, "WorldParticleCollider"});
    RegisterObjectClass<MeshParticleEmitter>(registry, {87, "MeshParticleEmitter"});
    ObjectClassInfo emitter{88, "ParticleEmitter"};
    // Set before the registration, which receives the finished description.
    emitter.isAbstract = true;
    RegisterObjectClass<ParticleEmitter>(registry, emitter);
}

void RegisterLegacyParticlesModule(TypeRegistry& registry)
{
    RegisterLegacyParticleClasses(registry);
    GetGlobalCallbacks().afterPreviousScenesUnloaded.Register(&UpdateFromCallbackList);
    AddModuleScriptBindingsStep(&RegisterLegacyParticleBindings);
}

void UpdateLegacyParticleEmitters()
{
    if (const TimeManager* time = GetTimeManager())
        UpdateLegacyParticleEmitters(time->GetDeltaTime());
}

void UpdateLegacyParticleEmitters(float deltaTime)
{
    // Written as a negated comparison so that a delta time that is not a number is rejected as
    // well.
    if (!IsPlayModeActive() || !(deltaTime >= kMinimumStep))
        return;
    // An emitter may destroy objects while it steps: read the list afresh
    // each time instead of holding an iterator.
    const std::vector<ParticleEmitter*>& emitters = GetEmitters();
    // The size is read again on every pass, so an emitter added during the loop is stepped in the
    // same update.
    for (size_t i = 0; i < emitters.size(); ++i)
        emitters[i]->UpdateParticles(deltaTime);
}

int GetLegacyParticleEmitterCount()
{
    return static_cast<int>(GetEmitters().size());
}

const char* const* GetLegacyParticleBindingNames()
{
    return kBindingNames;
}
