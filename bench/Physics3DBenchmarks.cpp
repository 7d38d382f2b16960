// The 3D fixed step measured against Bullet on its own: 1,000 boxes with a
// Rigidbody and a BoxCollider fall onto a static floor for 300 fixed steps of
// PhysicsManager::FixedUpdate (with the write-back to the transforms), and the
// same boxes stepped in a plain Bullet world that copies every pose to an
// array after each step. Then 100,000 rays with a layer mask into 1,000
// static boxes on eight layers: PhysicsQuery::Raycast against Bullet's
// rayTest testing the same mask.
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics3D/PhysicsModuleClasses.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformTree.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Physics3D/Components/PhysicsQuery.h"
#include "bench/BenchSupport.h"
#include "bench/BulletBoxDrop.h"

namespace
{
constexpr int kSide = 10;
constexpr int kSteps = 300;
constexpr float kDt = 0.02f;
constexpr float kSpacing = 1.1f;
constexpr float kHalf = 0.5f;

// Counts along x first, then up, then along z: box 123 has x = 3, y = 2, z = 1 and lands at (-2.2,
// 3.2, -4.4). The spacing leaves gaps of 0.1 between unit boxes, and the lowest layer starts with
// its underside 0.5 above the floor.
Vector3f BoxPosition(int i)
{
    const int x = i % kSide, y = (i / kSide) % kSide, z = i / (kSide * kSide);
    return Vector3f((x - kSide / 2) * kSpacing, 1 + y * kSpacing, (z - kSide / 2) * kSpacing);
}

// The type system with the 3D module (which starts the kit), made once.
PhysicsManager* SetUpModule()
{
    static PhysicsManager* s_Manager = []
    {
        SetUpTestTypeSystem(
            [](TypeRegistry& registry)
            {
                GameObject::RegisterClass(registry);
                Component::RegisterClass(registry);
                Transform::RegisterClass(registry);
                Behaviour::RegisterType(registry);
                GameManager::RegisterClass(registry);
                RegisterPhysicsModuleClasses(registry);
            });
        // Made after the classes are registered and then put in its global slot, where engine code
        // can look it up. The stepping and the ray benchmark share this one manager.
        PhysicsManager* manager = Object::Produce<PhysicsManager>();
        GlobalManagerSlots::SetManager(kPhysicsManagerSlot, manager);
        return manager;
    }();
    return s_Manager;
}

// Serves the floor, the falling boxes and the static boxes of the ray scene; the class list
// decides whether there is a Rigidbody. The collider and the body are notified by hand after the
// transform has been set.
GameObject* MakeBox(const char* const* classes, const Vector3f& position, const Vector3f& scale)
{
    GameObject* object = CreateEngineGameObject("Box", classes);
    Transform* transform = object->FindComponent<Transform>();
    transform->SetPosition(position);
    transform->SetLocalScale(scale);
    // The shapes follow the new scale and pose.
    if (Collider* collider = object->FindComponent<BoxCollider>())
        collider->TransformChanged(kTransformScaleChanged);
    // The floor and the ray scene's boxes have no Rigidbody, so the lookup may find nothing.
    if (Rigidbody* body = object->FindComponent<Rigidbody>())
        body->TransformChanged(kTransformScaleChanged);
    return object;
}

// Works from the last component back, so that removing one does not shift those still to come. It
// has to run between scenes, because the manager is kept and leftover colliders would remain for
// the next benchmark.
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

void StepOurs(benchmark::State& state)
{
    PhysicsManager* manager = SetUpModule();
    static const char* const kFloor[] = {"Transform", "BoxCollider", nullptr};
    static const char* const kBody[] = {"Transform", "BoxCollider", "Rigidbody", nullptr};
    float height = 0;
    for (auto _ : state)
    {
        std::vector<GameObject*> objects;
        // One unit thick and centred at -0.5, so its top lies at y = 0. It is the first object,
        // which makes objects[1] the box with index 0.
        objects.push_back(MakeBox(kFloor, Vector3f(0, -0.5f, 0), Vector3f(200, 1, 200)));
        for (int i = 0; i < kSide * kSide * kSide; ++i)
            objects.push_back(MakeBox(kBody, BoxPosition(i), Vector3f(1, 1, 1)));
        // Timing starts once all 1,001 objects exist, so creating them is not counted.
        auto start = std::chrono::steady_clock::now();
        for (int step = 0; step < kSteps; ++step)
            manager->FixedUpdate();
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Read before DestroyScene, which frees the transform. Box 0 belongs to the lowest layer,
        // and its centre is near 0.5 when it rests on the floor.
        height = objects[1]->FindComponent<Transform>()->GetPosition().y;
        DestroyScene(objects);
    }
    // A box that fell through the floor ends below 0, and one thrown upwards ends above 2. Writing
    // the test as a negated range also catches NaN, for which both comparisons are false.
    if (!(height > 0 && height < 2))
        Bench::Fail(state, "our boxes did not come to rest on the floor");
}

// Starts from the same BoxPosition layout and takes the same number of steps of the same length,
// with a new world for each iteration.
void StepBullet(benchmark::State& state)
{
    float height = 0;
    for (auto _ : state)
    {
        BulletBoxDrop drop(6, kHalf, kSide * kSide * kSide, kDt,
                           [](int i)
                           {
                               const Vector3f p = BoxPosition(i);
                               return btVector3(p.x, p.y, p.z);
                           });
        const std::vector<std::unique_ptr<btRigidBody>>& boxes = drop.Boxes();
        struct Pose
        {
            float p[3];
            float q[4];
        };
        std::vector<Pose> poses(boxes.size());
        auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < kSteps; ++s)
        {
            // With zero substeps allowed, Bullet advances by exactly the time passed in, without
            // gathering leftover time or interpolating. Each call is therefore one step of 0.02 s.
            drop.World().stepSimulation(kDt, 0, kDt);
            for (size_t i = 0; i < boxes.size(); ++i)
            {
                // A sleeping box does not move, so the pose copied earlier still holds and the
                // copy can be skipped.
                if (!boxes[i]->isActive())
                    continue;
                const btTransform& t = boxes[i]->getWorldTransform();
                const btQuaternion q = t.getRotation();
                // Stands in for the write-back to the transforms that our fixed step performs, so
                // Bullet is charged for handing out its poses too.
                poses[i] = {{t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z()}, {q.x(), q.y(), q.z(), q.w()}};
            }
        }
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        height = boxes[0]->getWorldTransform().getOrigin().y();
    }
    if (!(height > 0 && height < 2))
        Bench::Fail(state, "Bullet's boxes did not come to rest on the floor");
}

constexpr int kRays = 100000;
constexpr int kLayers = 8;
// Selects layers 0 to 3 of the eight. Going up a column the box index grows by 10 and the layer by
// 2 modulo 8, so every column holds boxes that the mask accepts and boxes that a ray has to pass
// through.
constexpr uint32_t kRayMask = 0x0F;
constexpr float kGridSpacing = 3.0f;

// Box i of the ray scene: a 10 x 10 x 10 grid, on layer i % 8.
Vector3f GridPosition(int i)
{
    // Same order of counting as BoxPosition, but not centred: the grid runs from 0 to 27 on each
    // axis. Box 123 sits at (9, 6, 3) on layer 3.
    const int x = i % kSide, y = (i / kSide) % kSide, z = i / (kSide * kSide);
    return Vector3f(x * kGridSpacing, y * kGridSpacing, z * kGridSpacing);
}

// Ray r: straight down from above the grid, over a cell's box or between boxes.
void RayOf(int r, Vector3f& origin, Vector3f& direction)
{
    // The origin follows from r alone, so both benchmarks cast identical rays. Multiplying
    // scatters neighbouring numbers, so successive rays do not sweep across the grid in order. The
    // low and the shifted bits give x and z.
    const uint32_t h = uint32_t(r) * 2654435761u;
    // x and z range from -0.5 to 29.4 in steps of 0.1. A box covers about a third of each 3-unit
    // cell along an axis, so roughly one ray in nine passes over a column. The start at 40 is
    // above the highest box top, 27.5.
    origin = Vector3f(float(h % 300) * 0.1f - 0.5f, 40.0f, float((h >> 12) % 300) * 0.1f - 0.5f);
    direction = Vector3f(0, -1, 0);
}

void RaysOurs(benchmark::State& state)
{
    PhysicsManager* manager = SetUpModule();
    static const char* const kStatic[] = {"Transform", "BoxCollider", nullptr};
    std::vector<GameObject*> objects;
    for (int i = 0; i < kSide * kSide * kSide; ++i)
    {
        GameObject* box = MakeBox(kStatic, GridPosition(i), Vector3f(1, 1, 1));
        box->SetLayer(uint32_t(i % kLayers));
        // The layer is changed after the collider exists, so the collider has to be told before
        // the mask can work on the new layer.
        box->FindComponent<BoxCollider>()->OnLayersChanged();
        objects.push_back(box);
    }
    PhysicsQuery& query = manager->GetPhysicsQuery();
    int hits = 0;
    for (auto _ : state)
    {
        // Reset for each iteration, so the check at the end looks at one full set of rays, not a
        // running total.
        hits = 0;
        auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < kRays; ++r)
        {
            Vector3f origin, direction;
            RayOf(r, origin, direction);
            PhysicsRaycastHit hit;
            // From a height of 40, a length of 100 reaches well below the lowest boxes at y = 0,
            // so no ray stops short of the grid.
            hits += query.Raycast(origin, direction, 100.0f, hit, kRayMask, kQueryTriggerIgnore) ? 1 : 0;
        }
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // Done before the check, so the boxes are gone from the shared manager even when the benchmark
    // fails.
    DestroyScene(objects);
    // Rays go both over boxes and between them, so a total of none or all means that the scene or
    // the query is wrong and the time is worthless.
    if (hits == 0 || hits == kRays)
        Bench::Fail(state, "our rays met every box or none");
}

void RaysBullet(benchmark::State& state)
{
    // Locals are destroyed in reverse order, so the world goes before the broadphase, dispatcher
    // and configuration it refers to.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    // One shape is shared by all the boxes. Bullet keeps just the pointer, so the shape is
    // declared before them and outlives them.
    btBoxShape boxShape(btVector3(kHalf, kHalf, kHalf));
    std::vector<std::unique_ptr<btCollisionObject>> boxes;
    for (int i = 0; i < kSide * kSide * kSide; ++i)
    {
        auto box = std::make_unique<btCollisionObject>();
        box->setCollisionShape(&boxShape);
        const Vector3f p = GridPosition(i);
        box->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        // Carries the layer for MaskedRay, which reads it back from the object.
        box->setUserIndex(i % kLayers);
        world.addCollisionObject(box.get());
        boxes.push_back(std::move(box));
    }
    world.updateAabbs();
    struct MaskedRay final : btCollisionWorld::ClosestRayResultCallback
    {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        // Replaces Bullet's own group and mask test, and is asked before the ray is tested against
        // the shape. Layer 3 gives 8 & 0x0F, which is not zero, so the box is tested; layer 4
        // gives 16 & 0x0F = 0 and is skipped.
        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return ((1u << object->getUserIndex()) & kRayMask) != 0;
        }
    };
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < kRays; ++r)
        {
            Vector3f origin, direction;
            RayOf(r, origin, direction);
            const btVector3 from(origin.x, origin.y, origin.z);
            // rayTest wants two end points instead of a direction and a length; this gives the
            // same 100 units as our query.
            const btVector3 to = from + btVector3(direction.x, direction.y, direction.z) * 100.0f;
            // A new callback for every ray, because it stores the closest hit found so far. A
            // reused one would make later rays ignore anything farther than an earlier hit.
            MaskedRay ray(from, to);
            world.rayTest(from, to, ray);
            hits += ray.hasHit() ? 1 : 0;
        }
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // The vector is destroyed before the world, so the objects are taken out first; otherwise the
    // world would be left with dangling pointers.
    for (auto& box : boxes)
        world.removeCollisionObject(box.get());
    if (hits == 0 || hits == kRays)
        Bench::Fail(state, "Bullet's rays met every box or none");
}

const bool s_Registered = []
{
    const std::string name = "3D step: 1,000 rigidbody boxes onto a floor, 300 fixed steps with write-back";
    // Register returns the benchmark, so the unit can be set on it. Each of these iterations runs
    // hundreds of steps or 100,000 rays, which reads better in milliseconds.
    Bench::Register(name, Bench::kOurs, &StepOurs, "", true)->Unit(benchmark::kMillisecond);
    Bench::Register(name, "Bullet copying poses to an array", &StepBullet, "<= 1.5", true)
        ->Unit(benchmark::kMillisecond);
    const std::string rays = "3D raycasts: 100,000 masked rays into 1,000 static boxes";
    Bench::Register(rays, Bench::kOurs, &RaysOurs, "", true)->Unit(benchmark::kMillisecond);
    Bench::Register(rays, "Bullet rayTest with the same mask", &RaysBullet, "<= 1.1", true)
        ->Unit(benchmark::kMillisecond);
    return true;
}();
} // namespace
