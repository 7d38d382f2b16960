/*
 * Keeps the process-wide 2D world object alive: CreatePhysics2DWorld allocates it on first use,
 * binds the manager and builds the Box2D world, and DestroyPhysics2DWorld undoes those steps.
 * Box2D's contact calls go through the bridge to the filter and listener of the same object, and
 * joints that Box2D destroys itself are reported to their components. The accessors and the two
 * player-loop phases start from one static pointer and cope with it being null. A callback after
 * asset unloading replaces the Box2D world when it is empty.
 */
#include "Runtime/Physics2D/Physics2DWorld.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
Physics2DWorld* s_World = nullptr;

// Box2D destroyed a joint together with a body: the component forgets it.
void ForgetDestroyedJoint(void* jointUserData)
{
    static_cast<Joint2D*>(jointUserData)->ForgetBox2DJoint();
}
} // namespace

void Physics2DWorld::CreateWorld(const Vector2f& gravity)
{
    DestroyWorld();
    // The bridge is a member of this object, so the address given to Box2D stays valid as long as
    // the world does.
    m_World = Physics2DBox2D::CreateWorld(gravity, &ForgetDestroyedJoint, &m_Bridge);
    m_GroundBody = Physics2DBox2D::GetGroundBody(m_World);
}

void Physics2DWorld::DestroyWorld()
{
    Physics2DBox2D::DestroyWorld(m_World);
    m_World = nullptr;
    m_GroundBody = nullptr;
    // Cleared last, so that contacts recorded while the world is being destroyed are dropped too.
    m_ContactListener.Clear();
}

bool Physics2DWorld::ContactBridge::ShouldCollide(b2Fixture* a, b2Fixture* b)
{
    return m_Holder.m_ContactFilter.ShouldCollide2D(a, b);
}

void Physics2DWorld::ContactBridge::BeginContact(b2Contact* contact)
{
    m_Holder.m_ContactListener.BeginContact(contact);
}

void Physics2DWorld::ContactBridge::EndContact(b2Contact* contact)
{
    m_Holder.m_ContactListener.EndContact(contact);
}

void Physics2DWorld::ContactBridge::PreSolve(b2Contact* contact)
{
    m_Holder.m_ContactListener.PreSolve(contact);
}

void Physics2DWorld::ContactBridge::PostSolve(b2Contact* contact, const Physics2DBox2D::ContactImpulse2D& impulse)
{
    m_Holder.m_ContactListener.PostSolve(contact, impulse);
}

Physics2DWorld* GetPhysics2DWorld()
{
    return s_World;
}

Physics2DManager* GetPhysics2DManager()
{
    return s_World != nullptr ? s_World->GetManager() : nullptr;
}

b2Body* GetPhysics2DGroundBody()
{
    return s_World != nullptr ? s_World->GetGroundBody() : nullptr;
}

void CreatePhysics2DWorld()
{
    RegisterRenamedField("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    // Unregistering first keeps a single registration when this function runs more than once.
    GetGlobalCallbacks().unusedAssetsUnloaded.Unregister(&ResetEmptyPhysics2DWorld);
    GetGlobalCallbacks().unusedAssetsUnloaded.Register(&ResetEmptyPhysics2DWorld);
    if (s_World == nullptr)
    {
        void* memory = LabelAlloc(sizeof(Physics2DWorld), 16, kMemPhysics, 0, __FILE__, __LINE__);
        if (memory == nullptr)
            return;
        s_World = new (memory) Physics2DWorld();
    }
    // Runs for an existing object as well: a repeated call rebinds the manager and replaces the
    // Box2D world, but does not allocate again.
    s_World->SetManager(static_cast<Physics2DManager*>(GetPhysics2DInterface()));
    s_World->CreateWorld(Vector2f(0.0f, -9.81f));
}

void DestroyPhysics2DWorld()
{
    GetGlobalCallbacks().unusedAssetsUnloaded.Unregister(&ResetEmptyPhysics2DWorld);
    if (s_World == nullptr)
        return;
    s_World->DestroyWorld();
    s_World->SetManager(nullptr);
    // The object was built with placement new in labelled memory, so the destructor call and the
    // release under the same label are separate steps.
    s_World->~Physics2DWorld();
    LabelFree(s_World, kMemPhysics);
    s_World = nullptr;
}

void ResetEmptyPhysics2DWorld()
{
    if (s_World == nullptr || s_World->GetWorld() == nullptr)
        return;
    b2World* world = s_World->GetWorld();
    b2Body* ground = s_World->GetGroundBody();
    // The ground body itself counts as one, so a count of 1 still means an empty world.
    if (Physics2DBox2D::GetBodyCount(world) > 1 || Physics2DBox2D::GetJointCount(world) != 0 ||
        Physics2DBox2D::GetFixtureCount(ground) != 0 || Physics2DBox2D::GetBodyJointCount(ground) != 0)
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    s_World->CreateWorld(settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f));
}

void InstallPhysics2DPlayerLoopPhases()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kPhysics2DSimulationStep, &Physics2DFixedUpdatePhase);
    SetPlayerLoopPhase(PlayerLoopPhase::kPhysics2DAfterFixedSteps, &Physics2DInterpolationPhase);
}

void Physics2DFixedUpdatePhase()
{
    if (!IsPlayModeThisFrame())
        return;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->FixedUpdate();
}

void Physics2DInterpolationPhase()
{
    if (!IsPlayModeThisFrame())
        return;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->Interpolate();
}
