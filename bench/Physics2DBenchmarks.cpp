// The 2D fixed step measured against Box2D on its own: the same falling boxes
// stepped through Physics2DManager::FixedUpdate (box colliders, the contact
// listener's records and report, the write-back to the transforms) and
// through a plain b2World.
#include <box2d/box2d.h>

#include <chrono>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Physics2DClasses.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr int kColumns = 20;
constexpr int kRows = 50;
constexpr int kSteps = 300;
// Passed to b2World::Step alone. FixedUpdate takes no step argument, so the manager's own fixed
// step has to equal this for a fair comparison.
constexpr float kStep = 0.02f;

// Fills rows from the bottom up: index 21 is column 1 of row 1, at (-9.9, 2.1). Unit boxes spaced
// 1.1 apart leave gaps of 0.1, so none overlap at the start.
Vector2f BoxPosition(int index)
{
    return Vector2f(-11.0f + 1.1f * static_cast<float>(index % kColumns),
                    1.0f + 1.1f * static_cast<float>(index / kColumns));
}

// The type system with the 2D module, made once for the program.
void SetUpModule()
{
    static const bool s_Done = []
    {
        SetUpTestTypeSystem(
            [](TypeRegistry& registry)
            {
                GameObject::RegisterClass(registry);
                Component::RegisterClass(registry);
                Transform::RegisterClass(registry);
                Behaviour::RegisterType(registry);
                GameManager::RegisterClass(registry);
                RegisterPhysics2DModuleClasses(registry);
            });
        // Comes after the registration, since the manager's class has to be known by then.
        InstallPhysics2DManager();
        return true;
    }();
    (void)s_Done;
}

// One scene of ours: the ground and the boxes as game objects.
std::vector<GameObject*> BuildScene()
{
    static const char* const kClasses[] = {"Transform", "Rigidbody2D", "BoxCollider2D", nullptr};
    // Each scene starts with a newly created world, made before the bodies so that they go into
    // it. The objects of the previous scene are destroyed by then.
    GetPhysics2DWorld()->CreateWorld(Vector2f(0.0f, -9.81f));
    std::vector<GameObject*> objects;
    // The bound is inclusive because index 0 is the ground: 1,001 objects in all, with box i
    // placed at BoxPosition(i - 1).
    for (int i = 0; i <= kColumns * kRows; ++i)
    {
        GameObject* object = CreateEngineGameObject(i == 0 ? "Ground" : "Box", kClasses);
        Rigidbody2D* body = object->FindComponent<Rigidbody2D>();
        if (i == 0)
        {
            body->SetBodyType(Rigidbody2D::kStatic, false);
            body->SetPosition(Vector2f(0.0f, -1.0f));
            // A full size, whereas Box2D's SetAsBox takes half extents: 30 by 1 here is the same
            // ground as 15 by 0.5 in StepBox2D.
            object->FindComponent<BoxCollider2D>()->SetSize(Vector2f(30.0f, 1.0f));
        }
        else
        {
            body->SetPosition(BoxPosition(i - 1));
            body->SetUseAutoMass(true);
        }
        objects.push_back(object);
    }
    return objects;
}

// Takes components off from the end, so the remaining indices stay valid, and detaches each one
// before destroying it. The game object goes last, when it holds no components.
void DestroyScene(std::vector<GameObject*>& objects)
{
    for (GameObject* object : objects)
    {
        while (object->GetComponentCount() != 0)
        {
            const size_t last = object->GetComponentCount() - 1;
            Component* component = object->GetComponentAtIndex(last);
            object->DetachComponentAt(last);
            DestroyObjectInstance(component);
        }
        DestroyObjectInstance(object);
    }
    objects.clear();
}

// Builds a new scene for every iteration, because boxes that have already settled would be cheaper
// to step. Building and destroying stay outside the measured time, which is reported through
// SetIterationTime.
void StepOurs(benchmark::State& state)
{
    SetUpModule();
    for (auto _ : state)
    {
        std::vector<GameObject*> objects = BuildScene();
        auto start = std::chrono::steady_clock::now();
        for (int step = 0; step < kSteps; ++step)
            GetPhysics2DManager()->FixedUpdate();
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        DestroyScene(objects);
    }
}

void StepBox2D(benchmark::State& state)
{
    for (auto _ : state)
    {
        b2World world(b2Vec2(0.0f, -9.81f));
        b2BodyDef groundDef;
        groundDef.position.Set(0.0f, -1.0f);
        b2PolygonShape groundBox;
        groundBox.SetAsBox(15.0f, 0.5f);
        // A b2BodyDef is static unless told otherwise, which makes this the fixed ground.
        // CreateFixture clones the shape, so one local shape can serve many bodies.
        world.CreateBody(&groundDef)->CreateFixture(&groundBox, 0.0f);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            Vector2f p = BoxPosition(i);
            def.position.Set(p.x, p.y);
            def.angularDamping = 0.05f;
            // Density 1 on a box of 1 by 1 gives a mass of 1.
            world.CreateBody(&def)->CreateFixture(&box, 1.0f);
        }
        auto start = std::chrono::steady_clock::now();
        for (int step = 0; step < kSteps; ++step)
            world.Step(kStep, 8, 3);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

const bool s_Registered = []
{
    const std::string name = "2D step: 1000 boxes onto a ground box, 300 steps of 0.02 s";
    // The final true is passed for the benchmarks that report their own time through
    // SetIterationTime.
    Bench::Register(name, Bench::kOurs, &StepOurs, "", true);
    Bench::Register(name, "Box2D b2World", &StepBox2D, "<= 1.15", true);
    return true;
}();
} // namespace
