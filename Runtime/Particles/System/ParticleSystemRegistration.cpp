/*
 * Connects the particle systems to the engine: class registration, message handlers, global
 * callbacks, player loop phases and the interface lower code calls. The type registration stores
 * InitializeClass and CleanupClass as callbacks; the first creates the manager and hooks up the
 * handlers, the second undoes the callbacks and destroys what was created. In a frame, one phase
 * starts the updates and a later one synchronises them and drops finished systems.
 */
#include "Runtime/Particles/System/ParticleSystemRegistration.h"

#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Particles/System/ParticlePropertyBindings.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/System/ParticleSystemManager.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
// What lower code asks of the particle module.
class ParticleSystemOperations final : public ParticleSystemInterface
{
public:
    void SyncAll() override { ParticleSystemManager::SyncAll(); }
};

ParticleSystemOperations s_Interface;

// The payload carries an int, as declared at registration, which is passed on as unsigned bits.
// The cast of the receiver relies on the handler being registered for ParticleSystem.
void OnTransformChangedHandler(Object* receiver, int, MessagePayload& data)
{
    static_cast<ParticleSystem*>(receiver)->OnTransformMessage(static_cast<uint32_t>(data.GetInt()));
}

// A modified or deleted mesh: after the system's jobs, the shape drops its
// mesh data; the next preparation resolves and tables the mesh again.
void OnShapeMeshChangedHandler(Object* receiver, int, MessagePayload&)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(receiver);
    // The jobs must finish first, because a running update could still be using the mesh data that
    // is cleared next.
    system.SyncJobs(true);
    system.GetModules().ShapeModule_.ClearMeshReference();
}

// Runs the update and its synchronisation back to back, so nothing stays in flight when the
// callback returns.
void UpdateThenSync()
{
    ParticleSystemManager::UpdateAll();
    ParticleSystemManager::SyncAllAndRemoveFinished();
}

} // namespace

void ParticleSystem::InitializeClass()
{
    RegisterRenamedField("ParticleSystem", "speed", "simulationSpeed");
    CreateParticleSystemManager();
    CreateParticlePropertyBindings();
    MessageDispatchTable& messages = GetMessageDispatchTable();
    messages.SetMessageHandler(TypeOf<ParticleSystem>(), kOnTransformChanged, &OnTransformChangedHandler,
                               TypeOf<int>());
    messages.SetMessageHandler(TypeOf<ParticleSystem>(), kOnDidModifyMeshDelete, &OnShapeMeshChangedHandler, nullptr);
    messages.SetMessageHandler(TypeOf<ParticleSystem>(), kOnDidModifyMesh, &OnShapeMeshChangedHandler, nullptr);
    GetGlobalCallbacks().afterPreviousScenesUnloaded.Register(&UpdateThenSync);
    RegisterVisibleLightCallback(&ParticleSystem::LightsCullingCallback);
}

void ParticleSystem::CleanupClass()
{
    // The callbacks go before the manager, so neither can be called once it is destroyed.
    GetGlobalCallbacks().afterPreviousScenesUnloaded.Unregister(&UpdateThenSync);
    UnregisterVisibleLightCallback(&ParticleSystem::LightsCullingCallback);
    DestroyParticleSystemManager();
    DestroyParticlePropertyBindings();
}

// Only the update runs here; the renderer preparation phase does the synchronising, which leaves
// the time between them to the jobs.
void UpdateParticlesPhase()
{
    ParticleSystemManager::UpdateAll();
}

void RegisterParticleSystemModule(TypeRegistry& registry)
{
    ObjectClassInfo system{198, "ParticleSystem"};
    system.facts.requiredComponents[0] = TypeOf<Transform>();
    system.initCallback = &ParticleSystem::InitializeClass;
    system.cleanupCallback = &ParticleSystem::CleanupClass;
    RegisterObjectClass<ParticleSystem>(registry, system);
}

void InstallParticleSystemInterface()
{
    SetParticleSystemInterface(&s_Interface);
}

void InstallParticleSystemPlayerLoopPhases()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kParticleSystemUpdate, &UpdateParticlesPhase);
    SetPlayerLoopPhase(PlayerLoopPhase::kParticleRendererPreparation, &ParticleSystemManager::SyncAllAndRemoveFinished);
}
