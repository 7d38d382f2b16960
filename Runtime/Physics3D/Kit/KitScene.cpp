// The kit's scene: one Bullet world stepped on a dispatcher task, the
// filter shader asked once per shape pair, and touches found, kept and lost
// from a diff of the step's contact manifolds, delivered in fetchResults.

#include <algorithm>

#include "Runtime/Physics3D/Kit/KitInternal.h"

namespace
{
// The key is the same whichever way round the shapes come: ids 7 and 3 give (3 << 32) | 7 both
// times. ForgetShape splits it into its halves again, so the layout must not change on one side
// only.
uint64_t PairKey(const KitShape& a, const KitShape& b)
{
    const uint32_t lo = std::min(a.m_Id, b.m_Id), hi = std::max(a.m_Id, b.m_Id);
    return (uint64_t(lo) << 32) | hi;
}

// A compound object carries its actor in the user pointer, a trigger object carries its shape,
// hence the extra hop. Objects with another tag give null, which NeedPair tests for; PrepareStep
// dereferences the result at once, so only tagged objects may be queued in m_Refilter.
KitActorCore* ActorOf(const btCollisionObject& o)
{
    if (o.getUserIndex() == kKitCompoundTag)
        return static_cast<KitActorCore*>(o.getUserPointer());
    if (o.getUserIndex() == kKitTriggerTag)
        return static_cast<KitShape*>(o.getUserPointer())->m_Actor;
    return nullptr;
}

// The shape of a manifold point on one side: the trigger's own, or the compound child.
KitShape* ShapeOf(const btCollisionObject& o, int childIndex)
{
    if (o.getUserIndex() == kKitTriggerTag)
        return static_cast<KitShape*>(o.getUserPointer());
    // An object whose collision shape is itself a kit shape has no compound around it, so the
    // child index means nothing here.
    if (o.getCollisionShape()->getUserIndex() == kKitShapeTag)
        return static_cast<KitShape*>(o.getCollisionShape()->getUserPointer());
    const btCompoundShape* compound = static_cast<const btCompoundShape*>(o.getCollisionShape());
    const int n = compound->getNumChildShapes();
    if (n == 0)
        return nullptr;
    // An index that names no child falls back to child 0. With three children, index 2 gives child
    // 2, while -1 and 3 both give child 0.
    const int i = n == 1 || childIndex < 0 || childIndex >= n ? 0 : childIndex;
    return static_cast<KitShape*>(compound->getChildShape(i)->getUserPointer());
}

// The velocity a shape's actor met others with in the step: the solver
// leaves a kinematic body's as its move made it.
PxVec3 PreSolverVelocity(const KitShape& shape)
{
    const KitActorCore* actor = shape.m_Actor;
    if (actor == nullptr || !actor->m_Dynamic)
        return PxVec3();
    // Events are built once the solver has already changed a simulated body's velocity, so the
    // value PrepareStep saved is used for it. Static actors, and shapes without an actor, report
    // the default vector.
    return actor->IsKinematic() ? ToPx(actor->m_Body->getLinearVelocity()) : actor->m_PreSolverVelocity;
}

void SetPreSolverVelocities(PxContactPairHeader& header, const KitShape& shape0, const KitShape& shape1)
{
    header.preSolverVelocity[0] = PreSolverVelocity(shape0);
    header.preSolverVelocity[1] = PreSolverVelocity(shape1);
}

// Bullet calls this for overlapping proxies. As a held pair is let through unasked, a changed
// filter answer takes effect only when PrepareStep takes the object out of the world and adds it
// again, which drops its pairs.
class PairFilter final : public btOverlapFilterCallback
{
public:
    PairFilter(KitScene& scene, btOverlappingPairCache& pairs) : m_Scene(scene), m_Pairs(pairs) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override
    {
        // A pair the broadphase holds was kept already; the shader is asked for new ones.
        if (m_Pairs.findPair(p0, p1) != nullptr)
            return true;
        return m_Scene.NeedPair(*static_cast<btCollisionObject*>(p0->m_clientObject),
                                *static_cast<btCollisionObject*>(p1->m_clientObject));
    }

private:
    KitScene& m_Scene;
    btOverlappingPairCache& m_Pairs;
};
} // namespace

// The scene's one task object, submitted again for each step. That works because simulate refuses
// a new step until the last one has been fetched. The step runs in run, and only release marks it
// as done.
class KitScene::StepTask final : public PxBaseTask, public KitAllocated
{
public:
    explicit StepTask(KitScene& scene) : m_Scene(scene) {}
    void run() override { m_Scene.RunStep(); }
    // The dispatcher's last touch of the task: only now may the scene go.
    void release() override { m_Scene.FinishStep(); }
    const char* getName() const override { return "PhysicsKit.Step"; }

private:
    KitScene& m_Scene;
};

KitScene::KitScene(KitPhysics& physics, const PxSceneDesc& desc)
    : m_Physics(physics), m_Gravity(desc.gravity), m_BounceThreshold(desc.bounceThresholdVelocity), m_Flags(desc.flags),
      m_Events(desc.simulationEventCallback), m_Shader(desc.filterShader), m_Dispatcher(desc.cpuDispatcher)
{
    if (desc.filterShaderDataSize > 0)
    {
        // The shader's data is copied, so the caller's block need not outlive the constructor.
        // FilterPair passes this copy to the shader, or null when there was none.
        const unsigned char* data = static_cast<const unsigned char*>(desc.filterShaderData);
        m_ShaderData.assign(data, data + desc.filterShaderDataSize);
    }
    m_Configuration = new btDefaultCollisionConfiguration;
    m_Collision = new btCollisionDispatcher(m_Configuration);
    m_Broadphase = new KitBroadphase;
    m_Solver = new btSequentialImpulseConstraintSolver;
    m_World = new btDiscreteDynamicsWorld(m_Collision, m_Broadphase, m_Solver, m_Configuration);
    m_World->setGravity(ToBt(m_Gravity));
    m_World->getSolverInfo().m_restitutionVelocityThreshold = m_BounceThreshold;
    m_World->getDispatchInfo().m_useContinuous = (m_Flags & PxSceneFlag::eENABLE_CCD) != 0;
    // Bodies are checked against the bounds overflow by the scene, before Bullet would.
    m_World->setForceUpdateAllAabbs(true);
    // The filter needs the world's pair cache, so it comes after the world, and it must be in
    // place before the first actor is added, or pairs would form without the shader being asked.
    m_PairFilter = new PairFilter(*this, *m_World->getPairCache());
    m_World->getPairCache()->setOverlapFilterCallback(m_PairFilter);
    m_StepTask = new StepTask(*this);
}

KitScene::~KitScene()
{
    delete m_StepTask;
    // The world goes before its parts: its destructor still reaches the broadphase and the
    // dispatcher to clear the proxies of objects left in it. The configuration goes last, since
    // the dispatcher was built on it.
    delete m_World;
    delete m_PairFilter;
    delete m_Solver;
    delete m_Broadphase;
    delete m_Collision;
    delete m_Configuration;
}

// Ends the scene but not its actors, which are only detached and can be added to another scene.
// Nothing may touch the scene after this call.
void KitScene::release()
{
    // A step in flight must end before the world is taken apart. This blocks until it has, and the
    // event callbacks for that step still run from here.
    if (m_Stepping)
        fetchResults(true, nullptr);
    KitJointsForgetScene(m_Physics, *this);
    while (!m_Actors.empty())
    {
        KitActorCore& core = CoreOf(*m_Actors.back());
        RemoveBulletObjects(core);
        core.m_Scene = nullptr;
        m_Actors.pop_back();
    }
    m_Physics.ForgetScene(this);
    delete this;
}

void KitScene::setGravity(const PxVec3& gravity)
{
    if (!gravity.isFinite())
        return KIT_INVALID("PxScene::setGravity: gravity is not valid");
    m_Gravity = gravity;
    m_World->setGravity(ToBt(gravity));
}

void KitScene::setBounceThresholdVelocity(float value)
{
    // NaN, infinity and negative values are refused; zero is accepted.
    if (!IsFinite(value) || value < 0)
        return KIT_INVALID("PxScene::setBounceThresholdVelocity: the threshold is not valid");
    m_BounceThreshold = value;
    m_World->getSolverInfo().m_restitutionVelocityThreshold = value;
}

void KitScene::AddBulletObjects(KitActorCore& actor)
{
    // Both masks let everything through, because the decision is left to the pair filter and the
    // shader behind it.
    m_World->addRigidBody(actor.m_Body, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    // This must follow addRigidBody, which writes the world's gravity into the body and would undo
    // an earlier zero.
    if (actor.m_Dynamic && (actor.m_ActorFlags & PxActorFlag::eDISABLE_GRAVITY))
        actor.m_Body->setGravity(btVector3(0, 0, 0));
    // A trigger shape has a collision object of its own beside the actor's body, so it has to
    // enter and leave the world separately.
    for (KitShape* shape : actor.m_Shapes)
        if (shape->m_TriggerObject != nullptr)
            m_World->addCollisionObject(shape->m_TriggerObject, btBroadphaseProxy::AllFilter,
                                        btBroadphaseProxy::AllFilter);
}

void KitScene::RemoveBulletObjects(KitActorCore& actor)
{
    // A trigger without a broadphase handle is not in the world and is passed over. That happens
    // when the actor has already left it, as after a bounds overflow.
    for (KitShape* shape : actor.m_Shapes)
        if (shape->m_TriggerObject != nullptr && shape->m_TriggerObject->getBroadphaseHandle() != nullptr)
            m_World->removeCollisionObject(shape->m_TriggerObject);
    m_World->removeRigidBody(actor.m_Body);
    // Queued refilter entries are raw pointers to the objects leaving now. If they stayed, the
    // next PrepareStep would add the objects to the world again.
    m_Refilter.erase(std::remove_if(m_Refilter.begin(), m_Refilter.end(),
                                    [&](btCollisionObject* o) { return ActorOf(*o) == &actor; }),
                     m_Refilter.end());
}

void KitScene::addActor(PxActor& actor)
{
    KitActorCore& core = CoreOf(actor);
    if (core.m_Scene != nullptr)
        return KIT_INVALID("PxScene::addActor: the actor is in a scene already");
    if (!core.GetGlobalPose().isValid())
        return KIT_INVALID("PxScene::addActor: the actor's pose is not valid");
    if (m_Stepping)
        return KIT_INVALID_OPERATION("PxScene::addActor: the scene is being simulated");
    // The scene and index are set before RebuildShapes, which builds the actor's objects according
    // to the scene it belongs to.
    core.m_Scene = this;
    core.m_SceneIndex = m_Actors.size();
    m_Actors.push_back(&core.m_Self);
    core.RebuildShapes(); // enters the world with triggers and CCD as this scene has them
    // Adding an actor again is the way back into the simulation after its bounds overflowed.
    core.m_Overflowed = false;
    if (core.m_Dynamic)
    {
        core.m_Body->activate(true);
        // The body starts out as known to be awake, so DetectSleepChanges reports no wake-up
        // merely because it was added.
        core.m_WasSleeping = false;
    }
}

// The order counts: neighbours are woken and lost touches recorded while the actor is still whole
// and in the world, and only then do its Bullet objects and its place in the list go.
void KitScene::removeActor(PxActor& actor, bool wakeOnLostTouch)
{
    KitActorCore& core = CoreOf(actor);
    if (core.m_Scene != this)
        return KIT_INVALID("PxScene::removeActor: the actor is not in this scene");
    if (m_Stepping)
        return KIT_INVALID_OPERATION("PxScene::removeActor: the scene is being simulated");
    if (wakeOnLostTouch)
        for (KitShape* shape : core.m_Shapes)
            WakeTouching(*shape);
    // Any value other than 0 and 0xFFFF makes ForgetShape record lost touches; the 0x100 bit marks
    // the whole actor as removed. ForgetShape works out for itself which side of each pair the
    // shape was on.
    for (KitShape* shape : core.m_Shapes)
        ForgetShape(*shape, PxContactPairFlag::eREMOVED_SHAPE_0 | 0x100);
    RemoveBulletObjects(core);
    // The last actor fills the gap, so removal takes constant time but changes the order getActors
    // returns. Removing index 1 of 4 moves the actor at 3 to 1 and sets its index to 1. If the
    // actor is itself the last, it is written over itself and popped.
    PxRigidActor* last = m_Actors.back();
    m_Actors[core.m_SceneIndex] = last;
    CoreOf(*last).m_SceneIndex = core.m_SceneIndex;
    m_Actors.pop_back();
    core.m_Scene = nullptr;
}

// Bodies that lose their support wake up. Pairs are known while they report
// something; others are found by their overlapping bounds.
void KitScene::WakeTouching(const KitShape& shape)
{
    // The search goes by bounds rather than by recorded touches, so it may also wake a body that
    // is close by without touching.
    const PxBounds3 b = GeometryBounds(shape.m_Geometry, shape.GlobalPose(), 1.0f);
    struct Near final : btBroadphaseAabbCallback
    {
        bool process(const btBroadphaseProxy* proxy) override
        {
            btCollisionObject* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            // Trigger objects are passed over, as they support nothing. Of the compounds, only
            // simulated bodies of other actors are woken.
            if (o->getUserIndex() == kKitCompoundTag)
            {
                KitActorCore* actor = static_cast<KitActorCore*>(o->getUserPointer());
                if (actor != self && actor->m_Dynamic && !actor->IsKinematic())
                    actor->m_Body->activate(true);
            }
            return true;
        }
        const KitActorCore* self;
    } nearby;
    nearby.self = shape.m_Actor;
    // Resting bodies may be separated by a small gap, so the bounds are widened by 0.05 on each
    // side to reach them.
    const btVector3 margin(0.05f, 0.05f, 0.05f);
    m_Broadphase->aabbTest(ToBt(b.minimum) - margin, ToBt(b.maximum) + margin, nearby);
}

uint32_t KitScene::getNbActors(uint16_t types) const
{
    uint32_t n = 0;
    for (const PxRigidActor* a : m_Actors)
        n += (types & (a->getType() == PxActorType::eRIGID_STATIC ? PxActorTypeSelectionFlag::eRIGID_STATIC
                                                                  : PxActorTypeSelectionFlag::eRIGID_DYNAMIC)) != 0;
    return n;
}

// startIndex counts matching actors, not places in m_Actors. For the list static, dynamic,
// dynamic, static, dynamic, asking for dynamic ones with startIndex 1 and room for 1 skips the
// first dynamic actor, writes the second and returns 1.
uint32_t KitScene::getActors(uint16_t types, PxActor** buffer, uint32_t bufferSize, uint32_t startIndex) const
{
    uint32_t seen = 0, n = 0;
    for (PxRigidActor* a : m_Actors)
    {
        const uint16_t kind = a->getType() == PxActorType::eRIGID_STATIC ? PxActorTypeSelectionFlag::eRIGID_STATIC
                                                                         : PxActorTypeSelectionFlag::eRIGID_DYNAMIC;
        if ((types & kind) == 0)
            continue;
        if (seen++ < startIndex)
            continue;
        if (n == bufferSize)
            break;
        buffer[n++] = a;
    }
    return n;
}

void KitScene::resetFiltering(PxActor& actor)
{
    KitActorCore& core = CoreOf(actor);
    if (core.m_Scene != this)
        return KIT_INVALID("PxScene::resetFiltering: the actor is not in this scene");
    // Only the shader's cached answers are dropped. The recorded touches stay, so a pair that
    // still touches and is still kept after refiltering is not reported as found again.
    for (KitShape* shape : core.m_Shapes)
        ForgetShape(*shape, 0xFFFF);
    // The objects are only queued here; PrepareStep re-enters them in the world at the start of
    // the next step.
    RefilterObject(*core.m_Body);
    for (KitShape* shape : core.m_Shapes)
        if (shape->m_TriggerObject != nullptr)
            RefilterObject(*shape->m_TriggerObject);
}

// removedFlags: 0 drops the shape's pairs silently, 0xFFFF forgets only the
// shader's answers (refiltering), else lost touches are reported with the
// removed-shape flag (0x100 adds the removed-actor flag).
void KitScene::ForgetShape(KitShape& shape, uint16_t removedFlags)
{
    // The cache is keyed by pair, so finding one shape's entries takes a walk over all of it.
    for (auto it = m_FilterCache.begin(); it != m_FilterCache.end();)
    {
        const uint32_t lo = uint32_t(it->first >> 32), hi = uint32_t(it->first);
        if (lo != shape.m_Id && hi != shape.m_Id)
        {
            ++it;
            continue;
        }
        // m_ReportingPairs must match the cache exactly, because CollectTouches skips its work on
        // a zero count. FilterPair adds what is subtracted here.
        m_ReportingPairs -= Reports(it->second);
        it = m_FilterCache.erase(it);
    }
    if (removedFlags == 0xFFFF)
        return;
    for (auto it = m_PreviousTouches.begin(); it != m_PreviousTouches.end();)
    {
        KitTouch& t = it->second;
        // Side 0 or 1 is the removed shape's place in the pair, and -1 means the touch doesn't
        // involve it. The flags below name the removed side by this.
        const int side = t.shapes[0] == &shape ? 0 : t.shapes[1] == &shape ? 1 : -1;
        if (side < 0)
        {
            ++it;
            continue;
        }
        // The touch is erased below in either case; a record is made only if the caller wants one
        // and the pair's filter asked for lost touches.
        if (removedFlags != 0 && (t.flags & PxPairFlag::eNOTIFY_TOUCH_LOST))
        {
            if (t.trigger)
            {
                PxTriggerPair p;
                const int trig = t.shapes[0]->IsTrigger() ? 0 : 1;
                p.triggerShape = t.shapes[trig], p.otherShape = t.shapes[1 - trig];
                p.triggerActor = p.triggerShape->getActor(), p.otherActor = p.otherShape->getActor();
                p.status = PxPairFlag::eNOTIFY_TOUCH_LOST;
                p.flags =
                    trig == side ? PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER : PxTriggerPairFlag::eREMOVED_SHAPE_OTHER;
                // Removal records wait in lists of their own, because CollectTouches clears the
                // step's lists. Deliver hands them out at the next fetchResults.
                m_RemovedTriggers.push_back(p);
            }
            else
            {
                KitContactRecord r;
                r.header.actors[0] = t.shapes[0]->getActor(), r.header.actors[1] = t.shapes[1]->getActor();
                if (removedFlags & 0x100)
                    r.header.flags = side == 0 ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0
                                               : PxContactPairHeaderFlag::eREMOVED_ACTOR_1;
                r.pair.shapes[0] = t.shapes[0], r.pair.shapes[1] = t.shapes[1];
                SetPreSolverVelocities(r.header, *t.shapes[0], *t.shapes[1]);
                r.pair.events = PxPairFlag::eNOTIFY_TOUCH_LOST;
                r.pair.flags = side == 0 ? PxContactPairFlag::eREMOVED_SHAPE_0 : PxContactPairFlag::eREMOVED_SHAPE_1;
                m_RemovedContacts.push_back(r);
            }
        }
        it = m_PreviousTouches.erase(it);
    }
}

void KitScene::RefilterObject(btCollisionObject& object)
{
    // An object is queued once however often it is refiltered, so PrepareStep takes it out and
    // adds it again only once.
    if (std::find(m_Refilter.begin(), m_Refilter.end(), &object) == m_Refilter.end())
        m_Refilter.push_back(&object);
}

// Gives the cached answer or asks the shader and caches what it says, refusals included. Both
// shapes must have an actor, whose attributes go to the shader.
const KitPairFilter& KitScene::FilterPair(KitShape& a, KitShape& b)
{
    const uint64_t key = PairKey(a, b);
    auto found = m_FilterCache.find(key);
    if (found != m_FilterCache.end())
        return found->second;
    // The shader sees the lower id first, so its arguments don't depend on the order in which
    // Bullet names the pair. CollectTouches orders its shapes the same way.
    KitShape& s0 = a.m_Id < b.m_Id ? a : b;
    KitShape& s1 = a.m_Id < b.m_Id ? b : a;
    PxPairFlags flags = 0;
    const PxFilterFlags result =
        m_Shader(s0.m_Actor->Attributes(s0), s0.m_SimulationFilter, s1.m_Actor->Attributes(s1), s1.m_SimulationFilter,
                 flags, m_ShaderData.empty() ? nullptr : m_ShaderData.data(), uint32_t(m_ShaderData.size()));
    KitPairFilter f;
    f.kept = (result & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) == 0;
    f.flags = flags;
    m_ReportingPairs += Reports(f);
    return m_FilterCache.emplace(key, f).first->second;
}

// Decides for two whole objects, while the shader answers for shapes. The cheap refusals come
// first: unknown objects, two objects of the same actor, two static actors, two triggers.
bool KitScene::NeedPair(const btCollisionObject& a, const btCollisionObject& b)
{
    KitActorCore* aa = ActorOf(a);
    KitActorCore* ab = ActorOf(b);
    if (aa == nullptr || ab == nullptr || aa == ab || (!aa->m_Dynamic && !ab->m_Dynamic))
        return false;
    const bool ta = a.getUserIndex() == kKitTriggerTag, tb = b.getUserIndex() == kKitTriggerTag;
    if (ta && tb)
        return false;
    // Solid pairs need a simulated body; a trigger also meets kinematic ones.
    const bool movedA = aa->m_Dynamic && !aa->IsKinematic(), movedB = ab->m_Dynamic && !ab->IsKinematic();
    // A kinematic body against a static or another kinematic one is refused if both are solid, but
    // goes on to the shader if one of them is a trigger.
    if (!ta && !tb && !movedA && !movedB)
        return false;
    // Calls f with the object's one trigger shape, or with each solid simulation shape of the
    // actor until f returns true. Nested, the two calls keep the object pair as soon as one shape
    // pair is kept.
    auto each = [](const btCollisionObject& o, KitActorCore& actor, auto&& f)
    {
        if (o.getUserIndex() == kKitTriggerTag)
            return f(*static_cast<KitShape*>(o.getUserPointer()));
        for (KitShape* s : actor.m_Shapes)
            if (!s->IsTrigger() && (s->m_Flags & PxShapeFlag::eSIMULATION_SHAPE) && f(*s))
                return true;
        return false;
    };
    return each(a, *aa,
                [&](KitShape& sa) { return each(b, *ab, [&](KitShape& sb) { return FilterPair(sa, sb).kept; }); });
}

// Preparation runs on the caller's thread and the step itself on the dispatcher. Results become
// visible to the caller through fetchResults, which must be called before the next simulate.
void KitScene::simulate(float elapsedTime, PxBaseTask* completionTask, void*, uint32_t, bool)
{
    if (!IsFinite(elapsedTime) || elapsedTime <= 0)
        return KIT_INVALID("PxScene::simulate: the elapsed time is not valid");
    if (m_Stepping)
        return KIT_INVALID_OPERATION("PxScene::simulate: the previous step has not been fetched");
    PrepareStep(elapsedTime);
    m_Stepping = true;
    // The state is written before the task is submitted: a worker may finish the step at once, and
    // clearing m_StepDone afterwards would wipe out its signal.
    m_StepDone = false;
    m_StepTime = elapsedTime;
    m_Completion = completionTask;
    // The extra reference holds back a light completion task until FinishStep drops it, so the
    // task can't run before the step has ended.
    if (PxLightCpuTask* light = dynamic_cast<PxLightCpuTask*>(completionTask))
        light->addReference();
    m_Dispatcher->submitTask(*m_StepTask);
}

void KitScene::PrepareStep(float dt)
{
    // Taking an object out and adding it again destroys its broadphase pairs, so the pair filter
    // is asked about them anew.
    for (btCollisionObject* o : m_Refilter)
    {
        if (ActorOf(*o)->m_Overflowed)
            continue; // out of the simulation until added again
        // This must come before the removal: the contact manifolds go with the pairs, and a
        // sleeping pair gets no new ones, so its touch would otherwise look lost.
        HoldDormantTouches(*o);
        if (o->getUserIndex() == kKitTriggerTag)
        {
            m_World->removeCollisionObject(o);
            m_World->addCollisionObject(o, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        }
        else
        {
            btRigidBody* body = static_cast<btRigidBody*>(o);
            m_World->removeRigidBody(body);
            m_World->addRigidBody(body, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
            KitActorCore* actor = ActorOf(*o);
            // As in AddBulletObjects, adding the body has just given it the world's gravity again.
            if (actor->m_Dynamic && (actor->m_ActorFlags & PxActorFlag::eDISABLE_GRAVITY))
                body->setGravity(btVector3(0, 0, 0));
        }
    }
    m_Refilter.clear();
    // Bullet has one iteration count for the whole world, so the largest request among awake
    // simulated bodies wins: 4 and 8 give 8. The count never falls below 1.
    uint32_t iterations = 1;
    for (PxRigidActor* a : m_Actors)
    {
        KitActorCore& core = CoreOf(*a);
        if (!core.m_Dynamic)
            continue;
        btRigidBody* b = core.m_Body;
        if (core.m_Overflowed)
            continue;
        if (core.IsKinematic())
        {
            if (core.m_HasTarget)
            {
                // The target is an actor pose, and the mass frame turns it into the pose of
                // Bullet's body, whose origin is the centre of mass. It is used once; Bullet
                // derives the body's velocity from the move.
                b->setWorldTransform(ToBt(core.m_Target * core.m_MassFrame));
                core.m_HasTarget = false;
            }
        }
        else
        {
            // Changes queued at once count in full, those per second are scaled by the step. With
            // 1 at once, 10 per second and dt 0.02, the velocity changes by 1 + 0.2 = 1.2.
            PxVec3 dv = core.m_LinearAtOnce[0] + core.m_LinearAtOnce[1] +
                        (core.m_LinearPerSecond[0] + core.m_LinearPerSecond[1]) * dt;
            PxVec3 dw = core.m_AngularAtOnce[0] + core.m_AngularAtOnce[1] +
                        (core.m_AngularPerSecond[0] + core.m_AngularPerSecond[1]) * dt;
            if (!dv.isZero())
                b->setLinearVelocity(b->getLinearVelocity() + ToBt(dv));
            if (!dw.isZero())
                b->setAngularVelocity(b->getAngularVelocity() + ToBt(dw));
            // The queues are emptied so that a push acts in one step only; a lasting force has to
            // be given anew before each step.
            for (int i = 0; i < 2; ++i)
                core.m_LinearAtOnce[i] = core.m_LinearPerSecond[i] = core.m_AngularAtOnce[i] =
                    core.m_AngularPerSecond[i] = PxVec3();
            // Damping as v / (1 + dt d) per step, in Bullet's (1 - d')^dt form.
            auto bulletDamping = [dt](float d) { return d > 0 ? 1 - std::pow(1 / (1 + dt * d), 1 / dt) : 0.0f; };
            // The converted value depends on dt, so it is set again for each step. For damping 5
            // and dt 0.02 the velocity should shrink by 1 / 1.1, about 0.909; d' comes to about
            // 0.9915, and (1 - 0.9915)^0.02 is again about 0.909.
            b->setDamping(bulletDamping(core.m_LinearDamping), bulletDamping(core.m_AngularDamping));
            // The solver starts from the damped velocity with the step's
            // gravity (Bullet moves only awake bodies).
            core.m_PreSolverVelocity =
                b->isActive()
                    ? ToPx(b->getLinearVelocity() * btPow(1 - b->getLinearDamping(), dt) + b->getGravity() * dt)
                    : PxVec3();
            if (b->isActive())
                iterations = std::max(iterations, core.m_PositionIterations);
        }
        // A body whose bounds overflow leaves the simulation, with one report.
        btVector3 lo, hi, plo, phi;
        // The bounds cover both the current and the interpolation transform, so a bad value in
        // either one is caught.
        b->getCollisionShape()->getAabb(b->getWorldTransform(), lo, hi);
        b->getCollisionShape()->getAabb(b->getInterpolationWorldTransform(), plo, phi);
        lo.setMin(plo), hi.setMax(phi);
        const btVector3 size = hi - lo;
        // The limit is a diagonal of 1e6, squared. The finite test is needed as well, because a
        // comparison with NaN is false and would let such a body pass.
        if (!std::isfinite(size.length2()) || size.length2() >= btScalar(1e12))
        {
            // The actor stays in m_Actors but out of the world. The flag makes later steps skip
            // it, which is also why the report comes only once.
            core.m_Overflowed = true;
            RemoveBulletObjects(core);
            KitReport(PxErrorCode::eINVALID_OPERATION, __FILE__, __LINE__,
                      "PxScene::simulate: an actor's bounds overflow; it leaves the simulation");
            continue;
        }
        // Trigger objects are separate from the body, so they are moved along once a kinematic
        // target has been applied and before the step looks for overlaps.
        core.SyncTriggers();
    }
    m_World->getSolverInfo().m_numIterations = int(iterations);
    KitJointsPrepare(m_Physics, *this, dt);
}

// Runs on the dispatcher's thread. It calls no event callback: joints and touches are only
// recorded, and fetchResults delivers them on the caller's thread.
void KitScene::RunStep()
{
    // Zero substeps makes Bullet take a single step of exactly the given length instead of
    // dividing it into fixed ones.
    m_World->stepSimulation(m_StepTime, 0, m_StepTime);
    KitJointsAfterStep(m_Physics, *this);
    CollectTouches();
}

void KitScene::FinishStep()
{
    // The completion task is let go first, and the signal comes last. Once m_StepDone is visible,
    // a thread waiting in release may delete the scene, so no member may be used after the lock is
    // dropped.
    if (PxLightCpuTask* light = dynamic_cast<PxLightCpuTask*>(m_Completion))
        light->removeReference();
    else if (m_Completion != nullptr)
        m_Dispatcher->submitTask(*m_Completion);
    std::lock_guard<std::mutex> lock(m_StepLock);
    m_StepDone = true;
    m_StepDoneSignal.notify_all();
}

// Whether the shader kept the pair with something to report.
bool KitScene::Reports(const KitPairFilter& filter)
{
    // Asking for contact points alone doesn't count, since without a found, persists or lost event
    // there is no record to carry them.
    constexpr PxPairFlags kNotify =
        PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS | PxPairFlag::eNOTIFY_TOUCH_LOST;
    return filter.kept && (filter.flags & kNotify) != 0;
}

// Looks in the cache without asking the shader; a pair that has no entry counts as not reported.
bool KitScene::Reported(const KitShape& a, const KitShape& b) const
{
    auto cached = m_FilterCache.find(PairKey(a, b));
    return cached != m_FilterCache.end() && Reports(cached->second);
}

namespace
{
// Neither side of the touch is simulated: Bullet leaves the pair alone.
bool Dormant(const KitTouch& touch)
{
    for (const KitShape* shape : touch.shapes)
    {
        // A trigger shape is judged by its own object, other shapes by their actor's body. A side
        // with no object at all makes the touch not dormant, so it is not held.
        const btCollisionObject* o = shape->m_TriggerObject;
        if (o == nullptr && shape->m_Actor != nullptr)
            o = shape->m_Actor->m_Body;
        if (o == nullptr || o->isActive())
            return false;
    }
    return true;
}
} // namespace

// Marks touches of the whole actor, not just of the given object. Only keys are stored; the touch
// itself is read from m_PreviousTouches in KeepHeldTouches.
void KitScene::HoldDormantTouches(const btCollisionObject& refiltered)
{
    const KitActorCore* actor = ActorOf(refiltered);
    for (const auto& [key, t] : m_PreviousTouches)
        if ((t.shapes[0]->m_Actor == actor || t.shapes[1]->m_Actor == actor) && Dormant(t))
            m_HeldTouches.insert(key);
}

// A held touch lasts while its pair stays dormant and the filter keeps it;
// once a body wakes, Bullet's manifold says again whether it touches.
void KitScene::KeepHeldTouches()
{
    for (auto it = m_HeldTouches.begin(); it != m_HeldTouches.end();)
    {
        auto previous = m_PreviousTouches.find(*it);
        // A touch is held only if it was there before, Bullet did not find it in this step and
        // both sides are still inactive. If Bullet did find it, the ordinary record stands and the
        // hold ends.
        bool held =
            previous != m_PreviousTouches.end() && m_Touches.find(*it) == m_Touches.end() && Dormant(previous->second);
        if (held)
        {
            KitTouch touch = previous->second;
            // Refiltering emptied the cache for this pair, so the shader may be asked here, and
            // the touch takes over the new flags.
            const KitPairFilter& filter = FilterPair(*touch.shapes[0], *touch.shapes[1]);
            touch.flags = filter.flags;
            held = filter.kept;
            // Being in m_Touches makes the touch look unchanged to the comparison that follows, so
            // it is neither lost now nor found again later. A refused one stays out and may be
            // reported as lost.
            if (held)
                m_Touches[*it] = touch;
        }
        it = held ? std::next(it) : m_HeldTouches.erase(it);
    }
}

void KitScene::CollectTouches()
{
    // The step's lists are emptied before the early return, or Deliver would hand out the previous
    // step's events again.
    m_Touches.clear();
    m_Contacts.clear();
    m_Points.clear();
    m_Triggers.clear();
    // A scene whose pairs report nothing has no manifolds to look at.
    if (m_ReportingPairs == 0 && m_PreviousTouches.empty())
        return;
    struct Gathered
    {
        KitShape* shapes[2];
        std::vector<PxContactPairPoint> points;
        bool awake;
    };
    // Points are gathered per shape pair, because one manifold between compounds can hold points
    // of several shape pairs. Each pair then gets at most one event record.
    std::unordered_map<uint64_t, Gathered> gathered;
    const int manifolds = m_Collision->getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        const btPersistentManifold* manifold = m_Collision->getManifoldByIndexInternal(m);
        const btCollisionObject* b0 = manifold->getBody0();
        const btCollisionObject* b1 = manifold->getBody1();
        if (manifold->getNumContacts() == 0)
            continue;
        // Used only to decide on persisting touches: a pair with no active, non-static body is at
        // rest and sends none.
        const bool awake = (b0->isActive() && !b0->isStaticObject()) || (b1->isActive() && !b1->isStaticObject());
        // With one shape on each side the filter answer holds for the whole manifold and is looked
        // up once. Otherwise each point may belong to another shape pair and is checked by itself
        // below.
        const bool single = b0->getCollisionShape()->getUserIndex() == kKitShapeTag &&
                            b1->getCollisionShape()->getUserIndex() == kKitShapeTag;
        if (single && !Reported(*ShapeOf(*b0, 0), *ShapeOf(*b1, 0)))
            continue;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            KitShape* s0 = ShapeOf(*b0, point.m_index0);
            KitShape* s1 = ShapeOf(*b1, point.m_index1);
            if (s0 == nullptr || s1 == nullptr || (!single && !Reported(*s0, *s1)))
                continue;
            const bool trigger = s0->IsTrigger() || s1->IsTrigger();
            // Solid shapes count as touching within the sum of their contact offsets, triggers
            // only on real overlap. With offsets of 0.02 each, a gap of 0.03 is a contact for
            // solids but not for a trigger.
            const float reach = trigger ? 0.0f : s0->m_ContactOffset + s1->m_ContactOffset;
            if (point.getDistance() > reach)
                continue;
            const uint64_t key = PairKey(*s0, *s1);
            // A new entry is value-initialised, so awake starts as false.
            Gathered& g = gathered[key];
            // Shapes are stored with the lower id first, so a pair Bullet gives as ids 9 and 4 is
            // swapped and its normal negated. The impulse is built from the turned normal and
            // follows it.
            const bool flip = s0->m_Id > s1->m_Id;
            g.shapes[0] = flip ? s1 : s0, g.shapes[1] = flip ? s0 : s1;
            g.awake = g.awake || awake;
            // Bullet's normal points from body 1 to body 0, as the kit's from shape 1 to shape 0.
            PxContactPairPoint out;
            const PxVec3 normal = ToPx(point.m_normalWorldOnB) * (flip ? -1.0f : 1.0f);
            out.position = ToPx((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
            out.separation = point.getDistance();
            out.normal = normal;
            out.impulse = normal * point.getAppliedImpulse();
            g.points.push_back(out);
        }
    }
    for (auto& [key, g] : gathered)
    {
        auto cached = m_FilterCache.find(key);
        if (cached == m_FilterCache.end() || !cached->second.kept)
            continue;
        const PxPairFlags flags = cached->second.flags;
        const bool trigger = g.shapes[0]->IsTrigger() || g.shapes[1]->IsTrigger();
        // Recorded even if no event is due now; otherwise the next step would take the touch for a
        // new one.
        m_Touches[key] = KitTouch{{g.shapes[0], g.shapes[1]}, flags, trigger};
        const bool isNew = m_PreviousTouches.find(key) == m_PreviousTouches.end();
        // A new touch is found, a known one persists while a body is awake, and a known one at
        // rest gives nothing. The mask then leaves only what the filter asked for.
        uint32_t events = isNew ? PxPairFlag::eNOTIFY_TOUCH_FOUND : (g.awake ? PxPairFlag::eNOTIFY_TOUCH_PERSISTS : 0u);
        events &= flags;
        if (events == 0)
            continue;
        if (trigger)
        {
            // Triggers report entering and leaving only, so a persisting overlap is dropped even
            // if the filter asked for it.
            if (!isNew)
                continue;
            PxTriggerPair p;
            const int trig = g.shapes[0]->IsTrigger() ? 0 : 1;
            p.triggerShape = g.shapes[trig], p.otherShape = g.shapes[1 - trig];
            p.triggerActor = p.triggerShape->getActor(), p.otherActor = p.otherShape->getActor();
            p.status = PxPairFlag::eNOTIFY_TOUCH_FOUND;
            m_Triggers.push_back(p);
            continue;
        }
        KitContactRecord r;
        r.header.actors[0] = g.shapes[0]->getActor(), r.header.actors[1] = g.shapes[1]->getActor();
        r.pair.shapes[0] = g.shapes[0], r.pair.shapes[1] = g.shapes[1];
        SetPreSolverVelocities(r.header, *g.shapes[0], *g.shapes[1]);
        r.pair.events = events;
        if (flags & PxPairFlag::eNOTIFY_CONTACT_POINTS)
        {
            // An index is kept instead of a pointer, since m_Points may move its storage as later
            // pairs append to it. Deliver turns it into a pointer.
            r.firstPoint = m_Points.size();
            // The count has 16 bits, so 70000 points would be cut to 65535, and the same number is
            // copied.
            r.pair.contactCount = uint16_t(std::min<size_t>(g.points.size(), 0xFFFF));
            r.pair.flags = PxContactPairFlag::eHAS_IMPULSES;
            m_Points.insert(m_Points.end(), g.points.begin(), g.points.begin() + r.pair.contactCount);
        }
        m_Contacts.push_back(r);
    }
    // Held touches must be put back before the loop below, which treats everything absent from
    // m_Touches as lost.
    KeepHeldTouches();
    // The flags stored with the old touch decide whether its loss is reported. Touches of removed
    // shapes were already erased by ForgetShape, so they are not reported twice.
    for (auto& [key, t] : m_PreviousTouches)
    {
        if (m_Touches.find(key) != m_Touches.end() || (t.flags & PxPairFlag::eNOTIFY_TOUCH_LOST) == 0)
            continue;
        if (t.trigger)
        {
            PxTriggerPair p;
            const int trig = t.shapes[0]->IsTrigger() ? 0 : 1;
            p.triggerShape = t.shapes[trig], p.otherShape = t.shapes[1 - trig];
            p.triggerActor = p.triggerShape->getActor(), p.otherActor = p.otherShape->getActor();
            p.status = PxPairFlag::eNOTIFY_TOUCH_LOST;
            m_Triggers.push_back(p);
            continue;
        }
        KitContactRecord r;
        r.header.actors[0] = t.shapes[0]->getActor(), r.header.actors[1] = t.shapes[1]->getActor();
        r.pair.shapes[0] = t.shapes[0], r.pair.shapes[1] = t.shapes[1];
        SetPreSolverVelocities(r.header, *t.shapes[0], *t.shapes[1]);
        r.pair.events = PxPairFlag::eNOTIFY_TOUCH_LOST;
        m_Contacts.push_back(r);
    }
    // This step's touches become the ones the next step compares with. The old set left in
    // m_Touches is cleared when that step collects.
    m_PreviousTouches.swap(m_Touches);
}

// Returns false if no step was started. It leaves the scene in the stepping state, so the results
// still have to be fetched.
bool KitScene::checkResults(bool block)
{
    if (!m_Stepping)
        return false;
    std::unique_lock<std::mutex> lock(m_StepLock);
    if (block)
        m_StepDoneSignal.wait(lock, [this] { return m_StepDone; });
    return m_StepDone;
}

bool KitScene::fetchResults(bool block, uint32_t* errorState)
{
    if (errorState != nullptr)
        *errorState = 0;
    if (!checkResults(block))
        return false;
    // Cleared before the events go out, so calls from a callback that refuse to work during a step
    // are accepted.
    m_Stepping = false;
    m_Completion = nullptr;
    for (PxRigidActor* a : m_Actors)
    {
        KitActorCore& core = CoreOf(*a);
        if (!core.m_Dynamic || core.IsKinematic())
            continue;
        btRigidBody* b = core.m_Body;
        const float maxW = core.m_MaxAngularVelocity;
        const btVector3 w = b->getAngularVelocity();
        // The limit is applied after the step and keeps the axis: speed 20 with a limit of 7 is
        // scaled by 0.35. The comparison also keeps a zero velocity away from the division.
        if (w.length2() > maxW * maxW)
            b->setAngularVelocity(w * (maxW / w.length()));
        // The triggers follow the body to where the step has put it.
        core.SyncTriggers();
    }
    // Has to come before Deliver, which hands out the woken and slept lists filled here.
    DetectSleepChanges();
    Deliver();
    return true;
}

void KitScene::DetectSleepChanges()
{
    m_Woken.clear();
    m_Slept.clear();
    for (PxRigidActor* a : m_Actors)
    {
        KitActorCore& core = CoreOf(*a);
        if (!core.m_Dynamic)
            continue;
        const bool sleeping = core.IsSleeping();
        if (sleeping == core.m_WasSleeping)
            continue;
        // The state is remembered whether or not the actor wants notices, so turning them on later
        // doesn't report an old change.
        core.m_WasSleeping = sleeping;
        if (sleeping)
        {
            // A body at rest keeps no velocity.
            core.m_Body->setLinearVelocity(btVector3(0, 0, 0));
            core.m_Body->setAngularVelocity(btVector3(0, 0, 0));
        }
        if (core.m_ActorFlags & PxActorFlag::eSEND_SLEEP_NOTIFIES)
            (sleeping ? m_Slept : m_Woken).push_back(a);
    }
}

void KitScene::Deliver()
{
    // The pending removals are moved to locals first. A callback that removes an actor appends to
    // the member lists, which must not grow while being walked; those records wait for the next
    // fetch. Without a receiver they are dropped rather than piling up.
    std::vector<KitContactRecord> removedContacts;
    std::vector<PxTriggerPair> removedTriggers;
    removedContacts.swap(m_RemovedContacts);
    removedTriggers.swap(m_RemovedTriggers);
    if (m_Events == nullptr)
        return;
    KitJointsDeliver(m_Physics, *this, *m_Events);
    if (!m_Woken.empty())
        m_Events->onWake(m_Woken.data(), uint32_t(m_Woken.size()));
    if (!m_Slept.empty())
        m_Events->onSleep(m_Slept.data(), uint32_t(m_Slept.size()));
    for (KitContactRecord& r : removedContacts)
        m_Events->onContact(r.header, &r.pair, 1);
    for (KitContactRecord& r : m_Contacts)
    {
        // m_Points is complete by now, so a pointer into it holds for the callback. Pairs that
        // didn't ask for points get null.
        r.pair.points = r.pair.contactCount > 0 ? m_Points.data() + r.firstPoint : nullptr;
        m_Events->onContact(r.header, &r.pair, 1);
    }
    if (!removedTriggers.empty())
        m_Events->onTrigger(removedTriggers.data(), uint32_t(removedTriggers.size()));
    if (!m_Triggers.empty())
        m_Events->onTrigger(m_Triggers.data(), uint32_t(m_Triggers.size()));
}

void KitScene::getSimulationStatistics(PxSimulationStatistics& stats) const
{
    stats = PxSimulationStatistics();
    for (const PxRigidActor* a : m_Actors)
    {
        const KitActorCore& core = CoreOf(*a);
        for (const KitShape* s : core.m_Shapes)
            ++stats.nbShapes[s->m_Geometry.type];
        if (!core.m_Dynamic)
        {
            ++stats.nbStaticBodies;
            continue;
        }
        // An overflowed actor still counts in the totals but not as active, since it has left the
        // simulation.
        const bool awake = !core.IsSleeping() && !core.m_Overflowed;
        if (core.IsKinematic())
            ++stats.nbKinematicBodies, stats.nbActiveKinematicBodies += awake;
        else
            ++stats.nbDynamicBodies, stats.nbActiveDynamicBodies += awake;
    }
}
