/*
 * Drives 2D physics for each fixed step and moves interpolated bodies between steps. FixedUpdate
 * saves the old poses, steps Box2D, writes body poses to the transforms, then applies effector
 * forces, tests joints and reports contacts. Interpolate later blends or extends the poses which
 * that step left behind. Bodies, breakable joints and effectors are threaded through list nodes of
 * their own, so the manager links and unlinks them but never frees them. Ignored collider pairs
 * are kept apart from those lists, as packed instance ids. The install and remove functions at the
 * end create the single instance and connect it to the physics interface and the world.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DScripting.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// Null until installed, after removal, and when the allocation failed.
Physics2DManager* s_InstalledManager = nullptr;

// The rotation with its turn about z replaced by angle (radians); the part
// that does not turn about z stays.
Quaternionf ReplaceZTurn(const Quaternionf& rotation, float angle)
{
    // q and -q are the same rotation; taking the one with w not negative gives the twist below a
    // non-negative w too.
    Quaternionf q = rotation.w < 0.0f ? -rotation : rotation;
    float length = std::sqrt(q.z * q.z + q.w * q.w);
    // The z and w parts, normalised, are the turn about z. Both are zero for a half turn about an
    // axis in the xy plane, where dividing would give NaN.
    Quaternionf twist = length > 0.0f ? Quaternionf(0.0f, 0.0f, q.z / length, q.w / length) : Quaternionf();
    Quaternionf turned(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
    // Taking the old twist off on the right leaves only the tilt, and the new turn goes in its
    // place. For a pure 30 degree z turn the first product is the identity, so the result is
    // exactly the turn by angle.
    return Normalize(q * Conjugate(twist) * turned);
}

bool IsSimulated(const Rigidbody2D& rigidbody)
{
    // Callers pass the body straight to Box2D functions after this test, so the null check matters
    // as much as the flag.
    return rigidbody.GetSimulated() && rigidbody.GetBody() != nullptr;
}
} // namespace

Physics2DManager::~Physics2DManager()
{
    // A head's own destructor takes only the head out of its ring, which would leave the members
    // linked to one another. Clearing unlinks each of them, so IsLinked turns false.
    for (Physics2DListNode<Rigidbody2D>& list : m_DepthLists)
        list.Clear();
    m_InterpolationList.Clear();
    m_BreakableJoints.Clear();
    m_Effectors.Clear();
}

void Physics2DManager::AddRigidbody(Rigidbody2D& rigidbody)
{
    Transform* transform = rigidbody.GetTransform();
    // Transforms deeper than the last list share it, in the order they were added; a body without
    // a transform counts as a root.
    int depth = std::min(transform != nullptr ? transform->GetDepth() : 0, kPhysics2DDepthLists - 1);
    // PushBack unlinks the node first, so adding a body again moves it to the list of its present
    // depth.
    m_DepthLists[depth].PushBack(rigidbody.DepthListNode());
    rigidbody.SetDepthList(depth);
    m_RebuildInterpolationList = true;
}

void Physics2DManager::RemoveRigidbody(Rigidbody2D& rigidbody)
{
    rigidbody.DepthListNode().Unlink();
    rigidbody.InterpolationListNode().Unlink();
    rigidbody.SetDepthList(-1);
    m_RebuildInterpolationList = true;
}

void Physics2DManager::AddBreakableJoint(Joint2D& joint)
{
    m_BreakableJoints.PushBack(joint.BreakableListNode());
}

void Physics2DManager::RemoveBreakableJoint(Joint2D& joint)
{
    joint.BreakableListNode().Unlink();
}

int Physics2DManager::GetDepthListOf(const Rigidbody2D& rigidbody) const
{
    // The stored depth counts only while the node is linked. The cast is there just to reach the
    // node accessor.
    return const_cast<Rigidbody2D&>(rigidbody).DepthListNode().IsLinked() ? rigidbody.GetDepthList() : -1;
}

void Physics2DManager::FixedUpdate()
{
    Physics2DWorld* holder = GetPhysics2DWorld();
    const TimeManager* time = GetTimeManager();
    if (holder == nullptr || holder->GetWorld() == nullptr)
        return;
    const float dt = time != nullptr ? time->GetFixedDeltaTime() : TimeManager::kStartupDeltaTime;

    // This must come before the step, while the poses still describe the last one. A newly added
    // body is not on this list until the rebuild below.
    for (auto* node = m_InterpolationList.First(); node != nullptr; node = m_InterpolationList.After(node))
    {
        Rigidbody2D& rigidbody = *node->GetOwner();
        if (!IsSimulated(rigidbody))
            continue;
        // Interpolation may have been switched off since the list was built, so the mode is read
        // again here.
        if (rigidbody.GetInterpolation() != Rigidbody2D::kInterpolateNone)
            rigidbody.StorePreviousPose();
        else
            rigidbody.ResetInterpolationPoses(false);
    }

    const Physics2DSettings* settings = GetPhysics2DSettings();
    Physics2DBox2D::StepWorld(holder->GetWorld(), dt, settings != nullptr ? settings->GetVelocityIterations() : 8,
                              settings != nullptr ? settings->GetPositionIterations() : 3);

    // Stays off for the whole write-back; a return added before the matching call would leave it
    // off.
    SetTransformChangeInterest(false);
    const bool rebuild = m_RebuildInterpolationList;
    // The loop below refills the list in depth order, so Interpolate also handles shallower bodies
    // first.
    if (rebuild)
        m_InterpolationList.Clear();
    // Shallow lists go first because moving a parent carries its children along. If a parent moves
    // by 1, a child body at x 5 is dragged to 6 until its own write puts it back at 5.
    for (int depth = 0; depth < kPhysics2DDepthLists; ++depth)
    {
        Physics2DListNode<Rigidbody2D>& list = m_DepthLists[depth];
        for (auto* node = list.First(); node != nullptr; node = list.After(node))
        {
            Rigidbody2D& rigidbody = *node->GetOwner();
            if (!IsSimulated(rigidbody))
                continue;
            // Done before WriteBack, whose early returns would otherwise keep sleeping bodies from
            // getting this.
            rigidbody.RestoreMoveVelocity();
            rigidbody.RestoreMoveAngularVelocity();
            if (rebuild && rigidbody.GetInterpolation() != Rigidbody2D::kInterpolateNone)
                m_InterpolationList.PushBack(rigidbody.InterpolationListNode());
            WriteBack(rigidbody, depth);
        }
    }
    m_RebuildInterpolationList = false;
    SetTransformChangeInterest(true);

    ApplyEffectorForces(dt);
    BreakJoints(dt);
    // Comes last, so receivers of the messages find transforms that already show this step. Null
    // means every pair.
    holder->GetContactListener().ReportContacts(nullptr, true);
}

void Physics2DManager::ApplyEffectorForces(float timeStep)
{
    for (auto* node = m_Effectors.First(); node != nullptr;)
    {
        // Fetched before the call: if the effector unlinks itself there, its links are null and
        // the walk would end early.
        auto* next = m_Effectors.After(node);
        Effector2D& effector = *node->GetOwner();
        if (!effector.GetContacts().Empty())
            effector.ApplyForces(timeStep);
        node = next;
    }
}

void Physics2DManager::AddEffector(Effector2D& effector)
{
    m_Effectors.PushBack(effector.ListNode());
}

void Physics2DManager::RemoveEffector(Effector2D& effector)
{
    effector.ListNode().Unlink();
}

uint64_t Physics2DManager::IgnoredKey(const Collider2D& collider1, const Collider2D& collider2)
{
    uint32_t a = static_cast<uint32_t>(collider1.GetInstanceID());
    uint32_t b = static_cast<uint32_t>(collider2.GetInstanceID());
    // Ordering by signed id makes the key the same for either argument order. Ids 12 and 7 both
    // ways give 7 in the high half and 12 in the low half.
    if (collider2.GetInstanceID() < collider1.GetInstanceID())
        std::swap(a, b);
    // The ids were made unsigned at 32 bits first; widening a negative id directly would fill the
    // high half with ones.
    return (static_cast<uint64_t>(a) << 32) | b;
}

void Physics2DManager::IgnoreCollision(Collider2D* collider1, Collider2D* collider2, bool ignore)
{
    if (collider1 == nullptr || collider2 == nullptr || collider1 == collider2)
        return;
    if (ignore)
        m_IgnoredPairs.insert(IgnoredKey(*collider1, *collider2));
    else
        m_IgnoredPairs.erase(IgnoredKey(*collider1, *collider2));
    // Must follow the change to the set, so that filtering sees the new answer. It runs even when
    // the set already held the wanted state.
    collider1->RefilterAndWake();
    collider2->RefilterAndWake();
}

bool Physics2DManager::GetIgnoreCollision(const Collider2D* collider1, const Collider2D* collider2) const
{
    if (collider1 == nullptr || collider2 == nullptr || collider1 == collider2 || m_IgnoredPairs.empty())
        return false;
    return m_IgnoredPairs.count(IgnoredKey(*collider1, *collider2)) != 0;
}

void Physics2DManager::RemoveIgnoredPairsOf(const Collider2D& collider)
{
    // The id can sit in either half of a key, so the whole set is scanned.
    const uint32_t id = static_cast<uint32_t>(collider.GetInstanceID());
    for (auto it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end();)
        it = (static_cast<uint32_t>(*it >> 32) == id || static_cast<uint32_t>(*it) == id) ? m_IgnoredPairs.erase(it)
                                                                                          : std::next(it);
}

void Physics2DManager::WriteBack(Rigidbody2D& rigidbody, int depth)
{
    b2Body* body = rigidbody.GetBody();
    bool awake = Physics2DBox2D::IsBodyAwake(body);
    // A static body does not move in the step, but a parent written earlier in this pass may have
    // dragged its transform away, so it is written back even when not awake.
    bool staticBelowParent = rigidbody.GetBodyType() == Rigidbody2D::kStatic && depth > 0;
    if (!awake && !staticBelowParent)
        return;
    Transform* transform = rigidbody.GetTransform();
    if (transform == nullptr)
        return;
    Vector2f position = Physics2DBox2D::GetBodyPosition(body);
    float angle = Physics2DBox2D::GetBodyAngle(body);
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(angle))
    {
        // The values read above are still not finite, so the pose has to be read again after the
        // reset.
        rigidbody.ResetNonFinitePose();
        position = Physics2DBox2D::GetBodyPosition(body);
        angle = Physics2DBox2D::GetBodyAngle(body);
    }
    Vector3f current;
    Quaternionf rotation;
    transform->GetPositionAndRotation(current, rotation);
    Physics2DPose pose;
    // The body knows only x, y and one angle; depth in z and any tilt out of the plane are kept
    // from the transform.
    pose.position = Vector3f(position.x, position.y, current.z);
    pose.rotation = ReplaceZTurn(rotation, angle);
    rigidbody.SetWritingTransform(true);
    transform->SetPositionAndRotation(pose.position, pose.rotation);
    rigidbody.SetWritingTransform(false);
    // Both poses agree right after a step. Interpolate then changes only the transform pose, while
    // the current pose stays the step's result.
    rigidbody.TransformPose() = pose;
    rigidbody.CurrentPose() = pose;
    if (m_WriteBackObserver != nullptr)
        m_WriteBackObserver(m_WriteBackUserData, rigidbody);
}

void Physics2DManager::BreakJoints(float timeStep)
{
    for (auto* node = m_BreakableJoints.First(); node != nullptr;)
    {
        // Taken first because testing may remove the joint from the list, as with the effectors
        // above.
        auto* next = m_BreakableJoints.After(node);
        node->GetOwner()->TestBreak(timeStep);
        node = next;
    }
}

void Physics2DManager::Interpolate()
{
    if (m_InterpolationList.Empty())
        return;
    const TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return;
    SetTransformChangeInterest(false);
    const float now = static_cast<float>(time->GetCurTime());
    const float fixedTime = static_cast<float>(time->GetFixedTime());
    const float dt = time->GetFixedDeltaTime();
    for (auto* node = m_InterpolationList.First(); node != nullptr; node = m_InterpolationList.After(node))
    {
        Rigidbody2D& rigidbody = *node->GetOwner();
        // Mode and state can change after the list was built, so they are tested for each body on
        // every call.
        if (!IsSimulated(rigidbody) || !rigidbody.HasPreviousPose() ||
            rigidbody.GetInterpolation() == Rigidbody2D::kInterpolateNone ||
            !Physics2DBox2D::IsBodyAwake(rigidbody.GetBody()))
            continue;
        Transform* transform = rigidbody.GetTransform();
        if (transform == nullptr)
            continue;
        const Physics2DPose& previous = rigidbody.PreviousPose();
        const Physics2DPose& current = rigidbody.CurrentPose();
        Physics2DPose pose;
        if (rigidbody.GetInterpolation() == Rigidbody2D::kInterpolate)
        {
            // With a step of 0.02, fixed time 1.00 and now 1.005, t is 0.25: a quarter of the way
            // from the previous pose to the current one. The shown pose therefore trails the
            // simulation. A zero step shows the current pose.
            float t = dt > 0.0f ? std::clamp((now - fixedTime) / dt, 0.0f, 1.0f) : 1.0f;
            pose.position = previous.position + (current.position - previous.position) * t;
            pose.rotation = Slerp(previous.rotation, current.rotation, t);
        }
        else
        {
            // Extrapolation runs on from the current pose and delta is not clamped. At velocity 4
            // and delta 0.01 the body is shown 0.04 ahead.
            float delta = now - fixedTime;
            Vector2f v = Physics2DBox2D::GetLinearVelocity(rigidbody.GetBody());
            pose.position =
                Vector3f(current.position.x + v.x * delta, current.position.y + v.y * delta, current.position.z);
            float w = Physics2DBox2D::GetAngularVelocity(rigidbody.GetBody());
            pose.rotation = current.rotation;
            // A negligible spin, measured in degrees per second, keeps the rotation untouched.
            if (std::fabs(w * Physics2DBox2D::kRadiansToDegrees) > 0.000001f)
            {
                // Quaternions take half the angle: 2 radians per second over 0.01 seconds gives
                // 0.01 here for a turn of 0.02. Multiplying on the left turns about the world z
                // axis.
                float turn = w * delta * 0.5f;
                pose.rotation = Normalize(Quaternionf(0.0f, 0.0f, std::sin(turn), std::cos(turn)) * current.rotation);
            }
        }
        // Read now rather than from the stored poses, so a z changed since the step survives.
        pose.position.z = transform->GetPosition().z;
        rigidbody.SetWritingTransform(true);
        transform->SetPositionAndRotation(pose.position, pose.rotation);
        rigidbody.SetWritingTransform(false);
        // The current pose is left alone, so each call starts from the step's result and errors do
        // not add up.
        rigidbody.TransformPose() = pose;
    }
    SetTransformChangeInterest(true);
}

bool Physics2DManager::RaycastForCamera(const Ray& ray, float distance, int32_t layerMask, QueryHit2D& hit)
{
    QueryHits2D hits;
    Physics2DQueries::GetRayIntersection(ray, distance, layerMask, hits);
    return Physics2DQueries::First(hits, hit);
}

GameObject* Physics2DManager::GetHitGameObject(const QueryHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // The body's object wins over the collider's own, so a hit on a child collider of a compound
    // body yields the object that carries the body.
    if (Rigidbody2D* rigidbody = hit.collider->GetAttachedRigidbody(true))
        return rigidbody->GetGameObject();
    return hit.collider->GetGameObject();
}

int Physics2DManager::GetCollidersFromInstanceIDs(const int32_t* instanceIDs, Component** out, int count)
{
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        Object* object = Object::FindByInstanceID(instanceIDs[i]);
        GameObject* gameObject = object != nullptr && object->Is<GameObject>() ? static_cast<GameObject*>(object)
                                 : object != nullptr && object->Is<Component>()
                                     ? static_cast<Component*>(object)->GetGameObject()
                                     : nullptr;
        // Results are packed: if the second of three ids has no collider, the third one's lands in
        // out[1] and 2 is returned. Out needs room for count entries, and repeated ids give
        // repeated colliders.
        if (Collider2D* collider = gameObject != nullptr ? gameObject->FindComponent<Collider2D>() : nullptr)
            out[written++] = collider;
    }
    return written;
}

void Physics2DManager::GetRigidbodyVelocity(Vector2f& out, Component& rigidbody)
{
    const Rigidbody2D* body = ObjectCast<Rigidbody2D>(&rigidbody);
    // A component that is not a Rigidbody2D reads as zero velocity.
    out = body != nullptr ? body->GetVelocity() : Vector2f(0.0f, 0.0f);
}

Component* Physics2DManager::FindRigidbodyInParents(GameObject& gameObject, bool& kinematic)
{
    kinematic = false;
    // Starts at the object itself, so the nearest body wins; with none found, kinematic stays
    // false.
    for (Transform* t = gameObject.GetTransform(); t != nullptr; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObject();
        Rigidbody2D* body = owner != nullptr ? owner->FindComponent<Rigidbody2D>() : nullptr;
        if (body != nullptr)
        {
            kinematic = body->GetBodyType() == Rigidbody2D::kKinematic;
            return body;
        }
    }
    return nullptr;
}

void Physics2DManager::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    if (settings == nullptr)
        return;
    if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31)
    {
        settings->IgnoreLayerCollision(layer1, layer2, ignore); // logs the error
        return;
    }
    // Compared with the value read back after the call, so that an unchanged setting skips the
    // walk over all bodies.
    const bool before = settings->GetIgnoreLayerCollision(layer1, layer2);
    settings->IgnoreLayerCollision(layer1, layer2, ignore);
    Physics2DWorld* holder = GetPhysics2DWorld();
    if (holder == nullptr || holder->GetWorld() == nullptr ||
        before == settings->GetIgnoreLayerCollision(layer1, layer2))
        return;
    // The colliders of either layer are filtered again.
    for (b2Body* body = Physics2DBox2D::GetFirstBody(holder->GetWorld()); body != nullptr;
         body = Physics2DBox2D::GetNextBody(body))
        for (Collider2D* collider : GetCollidersOnBody(body))
        {
            const GameObject* gameObject = collider->GetGameObject();
            // A collider without a game object gets -1, which matches neither layer since both are
            // within 0 to 31 here.
            const int layer = gameObject != nullptr ? static_cast<int>(gameObject->GetLayer() % 32u) : -1;
            if (layer == layer1 || layer == layer2)
                collider->RefilterAndWake();
        }
}

void Physics2DManager::CreateCollision2D(ScriptingObjectPtr& out, const void* record)
{
    out = nullptr;
    if (record == nullptr)
        return;
    // The untyped pointer must be the report that the collision messages carry; its receiving
    // collider decides from which side the data is built.
    const Physics2DCollisionReport& report = *static_cast<const Physics2DCollisionReport*>(record);
    Collision2DData data;
    BuildCollision2D(report, data);
    out = GetPhysics2DScripting().CreateCollision2D(data);
}

void InstallPhysics2DManager()
{
    if (s_InstalledManager != nullptr)
        return;
    // Under the module's label, 16-byte aligned; a failed allocation leaves
    // the interface null.
    void* memory = LabelAlloc(sizeof(Physics2DManager), 16, kMemPhysics2D, 0, __FILE__, __LINE__);
    // Placement new does not own the memory, which is why removal calls the destructor and
    // LabelFree itself.
    s_InstalledManager = memory != nullptr ? new (memory) Physics2DManager() : nullptr;
    SetPhysics2DInterface(s_InstalledManager);
    if (Physics2DWorld* world = GetPhysics2DWorld())
        world->SetManager(s_InstalledManager);
}

void RemovePhysics2DManager()
{
    // Cleared only if it is still this manager, so an interface set by someone else stays in
    // place.
    if (GetPhysics2DInterface() == s_InstalledManager)
        SetPhysics2DInterface(nullptr);
    if (Physics2DWorld* world = GetPhysics2DWorld(); world != nullptr && world->GetManager() == s_InstalledManager)
        world->SetManager(nullptr);
    if (s_InstalledManager != nullptr)
    {
        // Runs after the interface and the world have let go, so neither is left pointing at freed
        // memory. The label must match the one used to allocate.
        s_InstalledManager->~Physics2DManager();
        LabelFree(s_InstalledManager, kMemPhysics2D);
    }
    s_InstalledManager = nullptr;
}
