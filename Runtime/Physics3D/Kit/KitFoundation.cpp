// Foundation and physics object of the kit, materials and their combine
// rules, and the Bullet-wide hooks they install.

#include <algorithm>
#include <cstdio>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "Runtime/Physics3D/Kit/KitInternal.h"

namespace
{
// Holds the process-wide state that the rest of the kit leans on: one foundation, which supplies
// memory and error reporting, and at most one physics object, which lists its scenes, actors and
// materials. PxCreateFoundation must come first, since KitAllocated objects and Bullet's own
// memory go through its allocator; PxCreatePhysics then installs Bullet's contact and child-pair
// callbacks. Teardown runs the other way: the physics object releases what it lists and takes the
// callbacks out, and only then does the foundation agree to go. Material rules, the default filter
// shader and the reference-counted task round it off.
class KitFoundation final : public PxFoundation
{
public:
    KitFoundation(PxAllocatorCallback& allocator, PxErrorCallback& errors) : m_Allocator(allocator), m_Errors(errors) {}
    void release() override;
    void setErrorLevel(int mask) override { m_Level = mask; }
    int getErrorLevel() const override { return m_Level; }
    PxErrorCallback& getErrorCallback() override { return m_Errors; }
    PxAllocatorCallback& getAllocatorCallback() override { return m_Allocator; }

private:
    PxAllocatorCallback& m_Allocator;
    PxErrorCallback& m_Errors;
    // Atomic because KitReport may read the mask on one thread while another sets it.
    std::atomic<int> m_Level{PxErrorCode::eMASK_ALL};
};

// Set while the foundation lives; Bullet's hooks read it from any thread.
std::atomic<KitFoundation*> s_Foundation{nullptr};
// At most one exists. It is set by PxCreatePhysics, cleared at the end of KitPhysics::release, and
// while set it blocks the foundation's release.
KitPhysics* s_Physics = nullptr;
btScalar s_SavedDeactivationTime = 0;

// Needs a live foundation, because the pointer is used unchecked. A null from the allocator is
// passed on; KitAllocated::operator new turns it into an exception.
void* BulletAllocate(size_t size)
{
    return s_Foundation.load()->getAllocatorCallback().allocate(size, "Bullet", __FILE__, __LINE__);
}
void BulletFree(void* p)
{
    if (p != nullptr)
        s_Foundation.load()->getAllocatorCallback().deallocate(p);
}

// The kit shape of a wrapper, or of the mesh whose triangle it wraps.
const KitShape* ShapeOfWrapper(const btCollisionObjectWrapper* wrapper)
{
    // A triangle of a mesh is tested through a temporary shape without the kit's tag, so the walk
    // climbs the parents until it meets a tagged shape. Null means that none in the chain is the
    // kit's.
    for (; wrapper != nullptr; wrapper = wrapper->m_parent)
    {
        const btCollisionShape* shape = wrapper->getCollisionShape();
        if (shape->getUserIndex() == kKitShapeTag)
            return static_cast<const KitShape*>(shape->getUserPointer());
    }
    return nullptr;
}

// Friction and restitution of a new contact point from the two shapes' first materials.
bool CombineContactMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int,
                             const btCollisionObjectWrapper* wrapper1, int, int)
{
    const KitShape* a = ShapeOfWrapper(wrapper0);
    const KitShape* b = ShapeOfWrapper(wrapper1);
    const KitMaterial* ma = a != nullptr ? a->FirstMaterial() : nullptr;
    const KitMaterial* mb = b != nullptr ? b->FirstMaterial() : nullptr;
    // Without a material on both sides the point keeps the values Bullet had already given it.
    if (ma == nullptr || mb == nullptr)
        return false;
    // One material with friction disabled is enough to make the contact frictionless. Otherwise
    // the dynamic frictions are combined; static friction plays no part here.
    const bool noFriction = ((ma->m_Flags | mb->m_Flags) & PxMaterialFlag::eDISABLE_FRICTION) != 0;
    point.m_combinedFriction = noFriction ? 0.0f
                                          : PxCombineMaterialValues(ma->m_DynamicFriction, ma->m_FrictionMode,
                                                                    mb->m_DynamicFriction, mb->m_FrictionMode);
    point.m_combinedRestitution =
        PxCombineMaterialValues(ma->m_Restitution, ma->m_RestitutionMode, mb->m_Restitution, mb->m_RestitutionMode);
    return true;
}

// Child pairs of compounds follow the filter shader's answer for the two shapes.
bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1)
{
    // Shapes that do not carry the kit's tag have no KitShape behind their user pointer, so they
    // are let through before the casts.
    if (s0->getUserIndex() != kKitShapeTag || s1->getUserIndex() != kKitShapeTag)
        return true;
    KitShape* a = static_cast<KitShape*>(s0->getUserPointer());
    KitShape* b = static_cast<KitShape*>(s1->getUserPointer());
    if (a->m_Actor == nullptr || a->m_Actor->m_Scene == nullptr)
        return true;
    return a->m_Actor->m_Scene->FilterPair(*a, *b).kept;
}

// Refused with a report while a physics object exists, since that object and what it owns still
// need the allocator.
void KitFoundation::release()
{
    if (s_Physics != nullptr)
    {
        KIT_INVALID_OPERATION("PxFoundation::release: the physics object still exists");
        return;
    }
    // Bullet goes back to its default allocator before the pointer is cleared, because
    // BulletAllocate and BulletFree read through that pointer. Memory Bullet took through the
    // hooks must be freed before this point.
    btAlignedAllocSetCustom(nullptr, nullptr);
    s_Foundation.store(nullptr);
    // The storage came from the allocator; it goes back there.
    PxAllocatorCallback& allocator = m_Allocator;
    // The object was built by placement new in storage from the allocator, so it is destroyed by
    // hand. The reference is copied out first because the member is gone after the destructor.
    this->~KitFoundation();
    allocator.deallocate(this);
}
} // namespace

// Formats a report and hands it to the user's callback on the calling thread. It is dropped when
// no foundation exists or the code's bit is missing from the error level. Text beyond 1023
// characters is cut off.
void KitReport(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
{
    KitFoundation* foundation = s_Foundation.load();
    if (foundation == nullptr || (foundation->getErrorLevel() & code) == 0)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    foundation->getErrorCallback().reportError(code, text, file, line);
}

// Throws instead of returning null, so a new expression for a kit class never yields a null
// pointer to check.
void* KitAllocated::operator new(size_t size)
{
    void* p = BulletAllocate(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void KitAllocated::operator delete(void* p)
{
    BulletFree(p);
}

PxFoundation* PxCreateFoundation(uint32_t version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
{
    if (version != PX_PHYSICS_VERSION)
    {
        // KitReport needs a foundation, so failures in here go straight to the callback the caller
        // passed, whatever the error level.
        errorCallback.reportError(PxErrorCode::eINVALID_PARAMETER,
                                  "PxCreateFoundation: the version does not match this kit", __FILE__, __LINE__);
        return nullptr;
    }
    if (s_Foundation.load() != nullptr)
    {
        errorCallback.reportError(PxErrorCode::eINVALID_OPERATION, "PxCreateFoundation: a foundation exists already",
                                  __FILE__, __LINE__);
        return nullptr;
    }
    // Allocated through the caller's allocator like everything after it.
    void* storage = allocator.allocate(sizeof(KitFoundation), "PxFoundation", __FILE__, __LINE__);
    if (storage == nullptr)
        return nullptr;
    KitFoundation* foundation = new (storage) KitFoundation(allocator, errorCallback);
    // The pointer is stored before the hooks are installed, since Bullet's next allocation would
    // read it.
    s_Foundation.store(foundation);
    btAlignedAllocSetCustom(&BulletAllocate, &BulletFree);
    return foundation;
}

PxFoundation* PxGetFoundation()
{
    return s_Foundation.load();
}

PxPhysics* PxCreatePhysics(uint32_t version, PxFoundation& foundation, const PxTolerancesScale& scale, bool, void*)
{
    if (version != PX_PHYSICS_VERSION)
    {
        KIT_INVALID("PxCreatePhysics: the version does not match this kit");
        return nullptr;
    }
    // A foundation other than the living one is turned down without a report.
    if (&foundation != s_Foundation.load())
        return nullptr;
    if (!scale.isValid() || !IsFinite(scale.length) || !IsFinite(scale.mass) || !IsFinite(scale.speed))
    {
        KIT_INVALID("PxCreatePhysics: the tolerance scale is not valid");
        return nullptr;
    }
    if (s_Physics != nullptr)
    {
        KIT_INVALID_OPERATION("PxCreatePhysics: a physics object exists already");
        return nullptr;
    }
    s_Physics = new KitPhysics(foundation, scale);
    // These callbacks are globals of Bullet and act on every Bullet world in the process, which is
    // why release() must take them out again.
    gContactAddedCallback = &CombineContactMaterials;
    gCompoundChildShapePairCallback = &ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
    // A body falls asleep after 0.4 s below its thresholds.
    s_SavedDeactivationTime = gDeactivationTime;
    gDeactivationTime = 0.4f;
    return s_Physics;
}

PxPhysics* PxGetPhysics()
{
    return s_Physics;
}

KitPhysics* GetKitPhysics()
{
    return s_Physics;
}

// Joints go first, then scenes, actors and materials. The global pointer is cleared only near the
// end, because KitMaterial::release looks the physics object up to leave its list.
void KitPhysics::release()
{
    KitJointsReleaseAll(*this);
    // Each scene's release must take it off the list through ForgetScene, otherwise this loop
    // would not end. The actor loop below relies on ForgetActor in the same way.
    while (!m_Scenes.empty())
        m_Scenes.back()->release();
    while (!m_AllActors.empty())
        m_AllActors.back()->release();
    // Iterates over a copy, because each release erases its material from m_Materials.
    for (KitMaterial* m : std::vector<KitMaterial*>(m_Materials))
        m->release();
    gContactAddedCallback = nullptr;
    gCompoundChildShapePairCallback = nullptr;
    gCompoundCompoundChildShapePairCallback = nullptr;
    gDeactivationTime = s_SavedDeactivationTime;
    s_Physics = nullptr;
    delete this;
}

void KitPhysics::ForgetScene(KitScene* scene)
{
    m_Scenes.erase(std::remove(m_Scenes.begin(), m_Scenes.end(), scene), m_Scenes.end());
}

// Joints are told before the actor leaves the list, so they can react while it is still there.
void KitPhysics::ForgetActor(PxRigidActor* actor)
{
    KitJointsForgetActor(*this, *actor);
    m_AllActors.erase(std::remove(m_AllActors.begin(), m_AllActors.end(), actor), m_AllActors.end());
}

void KitPhysics::ForgetMaterial(KitMaterial* material)
{
    m_Materials.erase(std::remove(m_Materials.begin(), m_Materials.end(), material), m_Materials.end());
}

PxScene* KitPhysics::createScene(const PxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        KIT_INVALID("PxPhysics::createScene: the scene description is not valid");
        return nullptr;
    }
    KitScene* scene = new KitScene(*this, desc);
    m_Scenes.push_back(scene);
    return scene;
}

PxRigidStatic* KitPhysics::createRigidStatic(const PxTransform& pose)
{
    if (!pose.isValid())
    {
        KIT_INVALID("PxPhysics::createRigidStatic: pose is not valid");
        return nullptr;
    }
    KitRigidStatic* actor = new KitRigidStatic(pose);
    m_AllActors.push_back(actor);
    return actor;
}

PxRigidDynamic* KitPhysics::createRigidDynamic(const PxTransform& pose)
{
    if (!pose.isValid())
    {
        KIT_INVALID("PxPhysics::createRigidDynamic: pose is not valid");
        return nullptr;
    }
    // The mass properties and sleep threshold are applied before the actor is listed and handed
    // out.
    KitRigidDynamic* actor = new KitRigidDynamic(pose);
    actor->ApplyMassProperties();
    actor->ApplySleepThreshold();
    m_AllActors.push_back(actor);
    return actor;
}

bool ValidMaterialValue(float v)
{
    return IsFinite(v) && v >= 0;
}

// Friction may exceed 1, but restitution must lie between 0 and 1. Nothing is allocated when a
// value is refused.
PxMaterial* KitPhysics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    if (!ValidMaterialValue(staticFriction) || !ValidMaterialValue(dynamicFriction) ||
        !ValidMaterialValue(restitution) || restitution > 1)
    {
        KIT_INVALID("PxPhysics::createMaterial: friction or restitution is not valid");
        return nullptr;
    }
    KitMaterial* material = new KitMaterial;
    material->m_StaticFriction = staticFriction;
    material->m_DynamicFriction = dynamicFriction;
    material->m_Restitution = restitution;
    m_Materials.push_back(material);
    return material;
}

// Copies one page of the list: with 5 materials, a buffer of 2 and a start of 4, it writes one and
// returns 1. A start past the end returns 0.
uint32_t KitPhysics::getMaterials(PxMaterial** buffer, uint32_t bufferSize, uint32_t startIndex) const
{
    uint32_t n = 0;
    for (size_t i = startIndex; i < m_Materials.size() && n < bufferSize; ++i)
        buffer[n++] = m_Materials[i];
    return n;
}

// Gives up the creator's hold once; repeated calls do nothing. The material leaves the physics
// object's list at once but lives on while other references remain. Dropping the reference comes
// last, as it may delete the object.
void KitMaterial::release()
{
    if (m_Released)
        return;
    m_Released = true;
    if (KitPhysics* physics = GetKitPhysics())
        physics->ForgetMaterial(this);
    RemoveReference();
}

void KitMaterial::RemoveReference()
{
    if (--m_References == 0)
        delete this;
}

void KitMaterial::setStaticFriction(float value)
{
    if (!ValidMaterialValue(value))
        return KIT_INVALID("PxMaterial::setStaticFriction: the friction is not valid");
    m_StaticFriction = value;
}

void KitMaterial::setDynamicFriction(float value)
{
    if (!ValidMaterialValue(value))
        return KIT_INVALID("PxMaterial::setDynamicFriction: the friction is not valid");
    m_DynamicFriction = value;
}

void KitMaterial::setRestitution(float value)
{
    if (!ValidMaterialValue(value) || value > 1)
        return KIT_INVALID("PxMaterial::setRestitution: the restitution is not valid");
    m_Restitution = value;
}

// Relies on the modes being consecutive, with average the lowest and maximum the highest.
static bool ValidCombineMode(PxCombineMode::Enum mode)
{
    return mode >= PxCombineMode::eAVERAGE && mode <= PxCombineMode::eMAX;
}

void KitMaterial::setFrictionCombineMode(PxCombineMode::Enum mode)
{
    if (!ValidCombineMode(mode))
        return KIT_INVALID("PxMaterial::setFrictionCombineMode: the mode is not valid");
    m_FrictionMode = mode;
}

void KitMaterial::setRestitutionCombineMode(PxCombineMode::Enum mode)
{
    if (!ValidCombineMode(mode))
        return KIT_INVALID("PxMaterial::setRestitutionCombineMode: the mode is not valid");
    m_RestitutionMode = mode;
}

float PxCombineMaterialValues(float a, PxCombineMode::Enum modeA, float b, PxCombineMode::Enum modeB)
{
    // When the two modes differ, the higher enumerator wins. Average therefore applies only if
    // both ask for it, and one maximum overrides the rest: 0.2 with average against 0.8 with
    // maximum gives 0.8, while two averages give 0.5.
    switch (std::max(modeA, modeB))
    {
    case PxCombineMode::eMIN:
        return std::min(a, b);
    case PxCombineMode::eMULTIPLY:
        return a * b;
    case PxCombineMode::eMAX:
        return std::max(a, b);
    default:
        return (a + b) * 0.5f;
    }
}

// The filter data of both sides is ignored. One trigger in the pair is enough to give it the
// trigger flags.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData,
                                              PxFilterObjectAttributes attributes1, PxFilterData,
                                              PxPairFlags& pairFlags, const void*, uint32_t)
{
    pairFlags = PxFilterObjectIsTrigger(attributes0) || PxFilterObjectIsTrigger(attributes1)
                    ? PxPairFlag::eTRIGGER_DEFAULT
                    : PxPairFlag::eCONTACT_DEFAULT;
    return PxFilterFlag::eDEFAULT;
}

// Filter shader data may be null only when its size is 0.
bool PxSceneDesc::isValid() const
{
    return gravity.isFinite() && filterShader != nullptr && cpuDispatcher != nullptr &&
           IsFinite(bounceThresholdVelocity) && bounceThresholdVelocity >= 0 && tolerancesScale.isValid() &&
           (filterShaderData != nullptr || filterShaderDataSize == 0);
}

// Copies no more than the buffer holds and returns the number copied: 3 contacts with a capacity
// of 8 give 3. Without a point array the result is 0, even if the count is not.
uint32_t PxContactPair::extractContacts(PxContactPairPoint* buffer, uint32_t capacity) const
{
    const uint32_t n = std::min<uint32_t>(capacity, points != nullptr ? contactCount : 0);
    std::copy(points, points + n, buffer);
    return n;
}

// Starts the count at 1, the caller's own reference. The task is submitted when the last one is
// dropped: after one addReference it takes two removeReference calls.
void PxLightCpuTask::setContinuation(PxCpuDispatcher& dispatcher)
{
    m_Dispatcher = &dispatcher;
    m_RefCount.store(1);
}

void PxLightCpuTask::addReference()
{
    m_RefCount.fetch_add(1);
}

void PxLightCpuTask::removeReference()
{
    // fetch_sub returns the value before the subtraction, so just the one caller that sees 1
    // submits the task, even when several threads drop references together.
    if (m_RefCount.fetch_sub(1) == 1 && m_Dispatcher != nullptr)
        m_Dispatcher->submitTask(*this);
}

// Forgets the dispatcher, so dropping a last reference afterwards submits nothing until
// setContinuation is called again.
void PxLightCpuTask::release()
{
    m_Dispatcher = nullptr;
}
