#pragma once

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Physics2D/Physics2DContacts.h"

class b2World;
class b2Body;
class Physics2DManager;

// The process's one 2D world: the Box2D world with its static ground body
// (the body of colliders without a rigidbody and the anchor of joints without
// a connected body) and the module's manager. Main thread only.
class Physics2DWorld
{
public:
    // Replaces the world by a new one with the gravity; the old one is
    // destroyed first.
    void CreateWorld(const Vector2f& gravity);
    // Destroys the ground body, then the world.
    void DestroyWorld();

    b2World* GetWorld() const { return m_World; }
    b2Body* GetGroundBody() const { return m_GroundBody; }
    Physics2DManager* GetManager() const { return m_Manager; }
    void SetManager(Physics2DManager* manager) { m_Manager = manager; }
    Physics2DContactListener& GetContactListener() { return m_ContactListener; }

private:
    // Box2D's contact calls, handed to the listener and the filter.
    class ContactBridge final : public Physics2DBox2D::ContactCallbacks2D
    {
    public:
        explicit ContactBridge(Physics2DWorld& world) : m_Holder(world) {}
        bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
        void BeginContact(b2Contact* contact) override;
        void EndContact(b2Contact* contact) override;
        void PreSolve(b2Contact* contact) override;
        void PostSolve(b2Contact* contact, const Physics2DBox2D::ContactImpulse2D& impulse) override;

    private:
        Physics2DWorld& m_Holder;
    };

    Physics2DManager* m_Manager = nullptr;
    b2World* m_World = nullptr;
    b2Body* m_GroundBody = nullptr;
    Physics2DContactListener m_ContactListener;
    Physics2DContactFilter m_ContactFilter;
    ContactBridge m_Bridge{*this};
};

// Null before Physics2DSettings' class initialisation and after its cleanup.
Physics2DWorld* GetPhysics2DWorld();
Physics2DManager* GetPhysics2DManager();
b2Body* GetPhysics2DGroundBody();

// Physics2DSettings' class initialisation: the world with gravity (0, -9.81)
// and the manager the module installed.
void CreatePhysics2DWorld();
void DestroyPhysics2DWorld();
// After unused assets are unloaded: a world holding nothing but an empty
// ground body is made anew with the project's gravity (returning Box2D's
// pooled memory); any other world is left alone.
void ResetEmptyPhysics2DWorld();

// The player-loop phases 41 (the fixed step) and 46 (interpolation), from the
// area's registration.
void InstallPhysics2DPlayerLoopPhases();
// The two phases: nothing outside play mode or without a world.
void Physics2DFixedUpdatePhase();
void Physics2DInterpolationPhase();
