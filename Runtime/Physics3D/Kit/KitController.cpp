// Character controllers over the kit's own scene queries: each controller is
// an upright capsule shape on a kinematic actor, moved by sweeps.

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Physics3D/Kit/KitInternal.h"

namespace
{
// The kit's capsule lies along x; the controller's stands along y.
const PxQuat kUpright(0.0f, 0.0f, 0.70710678f, 0.70710678f);
// Blocked sweeps that one sideways slide may use; motion still left after the last is dropped.
constexpr int kSlideIterations = 8;
constexpr int kRecoveryIterations = 4;
constexpr float kTinyMotion = 1e-6f;

PxVec3 ToFloat(const PxExtendedVec3& p)
{
    return PxVec3(float(p.x), float(p.y), float(p.z));
}

bool FiniteDouble(const PxExtendedVec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

class KitControllerManager;

// m_Position is the state that counts, and the actor's pose follows it through PlaceActor. m_Desc
// holds the live settings: the setters write to it and the next move reads them.
class KitCapsuleController final : public PxCapsuleController, public KitAllocated
{
public:
    KitCapsuleController(KitControllerManager& manager, const PxCapsuleControllerDesc& desc, PxRigidDynamic& actor,
                         PxShape& shape)
        : m_Manager(manager), m_Desc(desc), m_Actor(actor), m_Shape(shape), m_Position(desc.position)
    {
    }

    void release() override;
    PxControllerCollisionFlags move(const PxVec3& disp, float minDist, float elapsedTime,
                                    const PxControllerFilters& filters, const void* obstacles) override;
    // Teleports without a sweep, so the capsule may land inside something; the next full move
    // tries to push it out if overlap recovery is on.
    bool setPosition(const PxExtendedVec3& position) override
    {
        if (!FiniteDouble(position))
        {
            KIT_INVALID("PxController::setPosition: position is not finite");
            return false;
        }
        m_Position = position;
        PlaceActor();
        return true;
    }
    const PxExtendedVec3& getPosition() const override { return m_Position; }
    PxRigidDynamic* getActor() const override { return &m_Actor; }
    void setStepOffset(float offset) override
    {
        if (offset >= 0.0f)
            m_Desc.stepOffset = offset;
    }
    float getStepOffset() const override { return m_Desc.stepOffset; }
    void setContactOffset(float offset) override
    {
        if (offset > 0.0f)
            m_Desc.contactOffset = offset;
    }
    float getContactOffset() const override { return m_Desc.contactOffset; }
    float getSlopeLimit() const override { return m_Desc.slopeLimit; }
    void invalidateCache() override {}
    PxScene* getScene() override;
    void* getUserData() const override { return m_Desc.userData; }
    PxControllerManager* getControllerManager() const override;
    float getRadius() const override { return m_Desc.radius; }
    bool setRadius(float radius) override
    {
        // Written as a negated test so that NaN is refused too.
        if (!(radius > 0.0f))
            return false;
        m_Desc.radius = radius;
        m_Shape.setGeometry(Geometry());
        return true;
    }
    float getHeight() const override { return m_Desc.height; }
    // The capsule grows about its centre and the position stays put: going from height 1 to 2
    // lowers the bottom by 0.5, which can sink it into the ground until a later move recovers.
    bool setHeight(float height) override
    {
        if (!(height > 0.0f))
            return false;
        m_Desc.height = height;
        m_Shape.setGeometry(Geometry());
        return true;
    }
    PxCapsuleClimbingMode::Enum getClimbingMode() const override { return m_Desc.climbingMode; }

    // Height is the straight part between the round ends: radius 0.5 and height 1 give a half
    // height of 0.5 and a capsule 2 tall.
    PxCapsuleGeometry Geometry() const { return PxCapsuleGeometry(m_Desc.radius, m_Desc.height * 0.5f); }
    float GetLastElapsedTime() const { return m_LastElapsed; }
    ~KitCapsuleController() override = default;

private:
    // One blocked sweep, with its direction and the distance travelled before the stop, kept so
    // that move can report it once the final position is known.
    struct Touch
    {
        PxSweepHit hit;
        PxVec3 dir;
        float length;
    };
    struct MoveContext;

    void PlaceActor() { m_Actor.setGlobalPose(PxTransform(ToFloat(m_Position), kUpright)); }
    // The closest blocking hit of the capsule swept from pos.
    bool Sweep(const MoveContext& context, const PxVec3& pos, const PxVec3& dir, float distance, PxSweepHit& hit) const;
    // Moves pos along motion, sliding along what it meets; flags what it touched.
    // Sideways, a touch above wallAbove counts as a wall whatever its slope.
    void Slide(MoveContext& context, PxVec3& pos, const PxVec3& motion, bool sideways, float wallAbove) const;
    void Recover(const MoveContext& context, PxVec3& pos) const;
    // The three passes; tooHigh tells that the lift let the capsule onto
    // something higher than the step offset.
    uint8_t MovePasses(MoveContext& context, PxVec3& pos, const PxVec3& disp, float lift, bool& tooHigh) const;

    KitControllerManager& m_Manager;
    PxCapsuleControllerDesc m_Desc;
    PxRigidDynamic& m_Actor;
    PxShape& m_Shape;
    PxExtendedVec3 m_Position;
    float m_LastElapsed = 0.0f;
};

class KitControllerManager final : public PxControllerManager, public KitAllocated
{
public:
    explicit KitControllerManager(PxScene& scene) : m_Scene(scene) {}
    void release() override
    {
        // Each controller's release() calls Forget, which shortens the list, so the loop ends;
        // taking the last one avoids shifting the others.
        while (!m_Controllers.empty())
            m_Controllers.back()->release();
        delete this;
    }
    PxScene& getScene() const override { return m_Scene; }
    uint32_t getNbControllers() const override { return uint32_t(m_Controllers.size()); }
    PxController* getController(uint32_t index) override
    {
        return index < m_Controllers.size() ? m_Controllers[index] : nullptr;
    }
    PxController* createController(const PxCapsuleControllerDesc& desc) override
    {
        if (!desc.isValid())
        {
            KIT_INVALID("PxControllerManager::createController: description is not valid");
            return nullptr;
        }
        PxPhysics* physics = PxGetPhysics();
        if (physics == nullptr)
            return nullptr;
        PxRigidDynamic* actor = physics->createRigidDynamic(PxTransform(ToFloat(desc.position), kUpright));
        if (actor == nullptr)
            return nullptr;
        // Set before the actor joins the scene, so that there is no simulation step in which
        // gravity or contacts could move it.
        actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
        PxShape* shape = actor->createShape(PxCapsuleGeometry(desc.radius, desc.height * 0.5f), *desc.material);
        if (shape == nullptr)
        {
            // The actor is in neither the scene nor the list yet, so without this it would leak.
            actor->release();
            return nullptr;
        }
        shape->setContactOffset(desc.contactOffset);
        m_Scene.addActor(*actor);
        // The controller keeps its own copy of the description, so the caller's may go away, but a
        // report callback it points to must live on.
        auto* controller = new KitCapsuleController(*this, desc, *actor, *shape);
        m_Controllers.push_back(controller);
        return controller;
    }
    void setOverlapRecoveryModule(bool enabled) override { m_OverlapRecovery = enabled; }
    bool getOverlapRecoveryModule() const override { return m_OverlapRecovery; }

    void Forget(KitCapsuleController* controller)
    {
        m_Controllers.erase(std::remove(m_Controllers.begin(), m_Controllers.end(), controller), m_Controllers.end());
    }
    KitCapsuleController* ControllerOf(const PxRigidActor* actor) const
    {
        for (KitCapsuleController* controller : m_Controllers)
            if (controller->getActor() == actor)
                return controller;
        return nullptr;
    }

private:
    ~KitControllerManager() override = default;
    PxScene& m_Scene;
    std::vector<KitCapsuleController*> m_Controllers;
    bool m_OverlapRecovery = true;
};

// The filter of one move: the controller's own actor never blocks, other
// controllers only where the controller filter lets them, then the caller's.
struct KitCapsuleController::MoveContext final : PxQueryFilterCallback
{
    // Keeps both arguments by reference, so it must not outlive the move call that made it.
    MoveContext(const KitCapsuleController& self, const PxControllerFilters& filters) : self(self), filters(filters)
    {
        if (filters.mFilterData != nullptr)
            data.data = *filters.mFilterData;
        // Prefiltering is forced on because preFilter must keep the capsule from hitting its own
        // actor; the caller's original flags still decide whether the caller's callback runs.
        data.flags = PxQueryFlags(filters.mFilterFlags | PxQueryFlag::ePREFILTER);
    }
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                   PxHitFlags& queryFlags) override
    {
        if (actor == &self.m_Actor || (shape != nullptr && (shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE)))
            return PxQueryHitType::eNONE;
        // Passing this filter is not yet a block: the caller's callback still has its say. With no
        // controller filter, other controllers are treated like ordinary shapes.
        if (const KitCapsuleController* other = self.m_Manager.ControllerOf(actor))
            if (filters.mCCTFilterCallback != nullptr && !filters.mCCTFilterCallback->filter(self, *other))
                return PxQueryHitType::eNONE;
        if (filters.mFilterCallback != nullptr && (filters.mFilterFlags & PxQueryFlag::ePREFILTER))
            return filters.mFilterCallback->preFilter(filterData, shape, actor, queryFlags);
        return PxQueryHitType::eBLOCK;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) override
    {
        if (filters.mFilterCallback != nullptr && (filters.mFilterFlags & PxQueryFlag::ePOSTFILTER))
            return filters.mFilterCallback->postFilter(filterData, hit);
        return PxQueryHitType::eBLOCK;
    }

    const KitCapsuleController& self;
    const PxControllerFilters& filters;
    PxQueryFilterData data;
    // In sweep order; MovePasses compares the size before and after a pass to tell whether that
    // pass touched something.
    std::vector<Touch> touches;
};

bool KitCapsuleController::Sweep(const MoveContext& context, const PxVec3& pos, const PxVec3& dir, float distance,
                                 PxSweepHit& hit) const
{
    PxSweepBuffer buffer;
    PxScene& scene = m_Manager.getScene();
    // Overlaps where a move starts are left to the recovery step.
    const PxHitFlags flags = PxHitFlag::eDEFAULT | PxHitFlag::eASSUME_NO_INITIAL_OVERLAP;
    // The callback parameter is not const, hence the cast. A hit may be a mere touch, so hasBlock
    // is checked as well; hit is left alone when nothing blocks.
    if (!scene.sweep(Geometry(), PxTransform(pos, kUpright), dir, distance, buffer, flags, context.data,
                     const_cast<MoveContext*>(&context)) ||
        !buffer.hasBlock)
        return false;
    hit = buffer.block;
    return true;
}

void KitCapsuleController::Slide(MoveContext& context, PxVec3& pos, const PxVec3& motion, bool sideways,
                                 float wallAbove) const
{
    const float skin = m_Desc.contactOffset;
    PxVec3 remaining = motion;
    for (int i = 0; i < kSlideIterations; ++i)
    {
        const float length = remaining.magnitude();
        if (length < kTinyMotion)
            return;
        const PxVec3 dir = remaining * (1.0f / length);
        PxSweepHit hit;
        // The sweep looks a skin further than the motion, so the capsule stops short of surfaces.
        // With motion 0.1, skin 0.01 and a hit at 0.06, travel is 0.05 and 0.05 remains.
        if (!Sweep(context, pos, dir, length + skin, hit))
        {
            pos += remaining;
            return;
        }
        const float travel = std::max(hit.distance - skin, 0.0f);
        pos += dir * std::min(travel, length);
        context.touches.push_back({hit, dir, travel});
        // Up and down passes end at the first touch, so a capsule put down on a slope does not
        // slide along it.
        if (!sideways)
            return;
        PxVec3 normal = hit.normal;
        // A slope too steep to walk is a wall: sliding along it never lifts;
        // so is an edge higher than the step offset.
        if ((m_Desc.slopeLimit > 0.0f && normal.y < m_Desc.slopeLimit) || hit.position.y > wallAbove)
        {
            normal.y = 0.0f;
            const float flat = normal.magnitude();
            // The surface faces straight up or down, leaving no sideways direction to slide along.
            if (flat < kTinyMotion)
                return;
            // The projection below needs unit length: under a limit of 0.707 the normal (-0.8,
            // 0.6, 0) becomes (-1, 0, 0).
            normal = normal * (1.0f / flat);
        }
        remaining = remaining - dir * std::min(travel, length);
        // Takes out only the part heading into the surface. Motion (0.1, 0, 0) against a walkable
        // normal (-0.6, 0.8, 0) has into -0.06 and becomes (0.064, 0.048, 0), so the capsule
        // climbs.
        const float into = remaining.dot(normal);
        if (into < 0.0f)
            remaining = remaining - normal * into;
        // Once the leftover no longer leads forward, stopping here keeps the capsule from bouncing
        // back and forth in a corner.
        if (remaining.dot(motion) <= 0.0f)
            return;
    }
}

// Pushes pos out of each overlap found by its penetration depth. Leaving one shape may mean
// entering another, so the search repeats up to kRecoveryIterations times; an overlap can remain
// after the last.
void KitCapsuleController::Recover(const MoveContext& context, PxVec3& pos) const
{
    PxScene& scene = m_Manager.getScene();
    for (int i = 0; i < kRecoveryIterations; ++i)
    {
        PxOverlapHit hits[16];
        PxOverlapBuffer buffer(hits, 16);
        PxQueryFilterData data = context.data;
        // Makes blocking shapes come back as touches, so that the buffer lists the overlaps found.
        // The flag goes on a copy because the sweeps still need blocks.
        data.flags = PxQueryFlags(data.flags | PxQueryFlag::eNO_BLOCK);
        scene.overlap(Geometry(), PxTransform(pos, kUpright), buffer, data, const_cast<MoveContext*>(&context));
        bool moved = false;
        for (uint32_t h = 0; h < buffer.nbTouches; ++h)
        {
            const PxOverlapHit& overlap = buffer.touches[h];
            PxVec3 direction;
            float depth = 0.0f;
            if (overlap.shape == nullptr || overlap.actor == nullptr)
                continue;
            // Measured from the current pos, which earlier pushes in this loop have moved, so two
            // shapes forming one floor do not push twice the depth.
            if (PxGeometryQuery::computePenetration(direction, depth, Geometry(), PxTransform(pos, kUpright),
                                                    overlap.shape->getGeometry().any(),
                                                    PxShapeExt::getGlobalPose(*overlap.shape, *overlap.actor)) &&
                depth > 0.0f)
            {
                pos += direction * depth;
                moved = true;
            }
        }
        if (!moved)
            return;
    }
}

// Goes up, sideways, then down by the same lift, which carries the capsule over low steps. With
// disp (0.1, -0.05, 0) and lift 0.3 it rises up to 0.3, goes 0.1 sideways and drops up to 0.35.
uint8_t KitCapsuleController::MovePasses(MoveContext& context, PxVec3& pos, const PxVec3& disp, float lift,
                                         bool& tooHigh) const
{
    tooHigh = false;
    uint8_t flags = 0;
    const PxVec3 side(disp.x, 0.0f, disp.z);
    const float up = std::max(disp.y, 0.0f) + lift;
    const float down = std::max(-disp.y, 0.0f) + lift;
    size_t before = context.touches.size();
    // The ground the character stands on is a skin below its capsule.
    const float bottom = pos.y - (m_Desc.height * 0.5f + m_Desc.radius) - m_Desc.contactOffset;
    // Highest point a sideways touch may have and still be climbed: bottom 0 and step offset 0.3
    // give 0.3, raised by any upward motion. Outside constrained climbing, PX_MAX_F32 turns the
    // height test off.
    const float wallAbove = m_Desc.climbingMode == PxCapsuleClimbingMode::eCONSTRAINED
                                ? bottom + m_Desc.stepOffset + std::max(disp.y, 0.0f)
                                : PX_MAX_F32;
    if (up > 0.0f)
    {
        const float startY = pos.y;
        Slide(context, pos, PxVec3(0.0f, up, 0.0f), false, PX_MAX_F32);
        // Flags a ceiling only when it cut short the rise the caller asked for, not when it merely
        // cut the step lift.
        if (context.touches.size() > before && disp.y > 0.0f && pos.y - startY < disp.y)
            flags |= PxControllerCollisionFlag::eCOLLISION_UP;
    }
    before = context.touches.size();
    Slide(context, pos, side, true, wallAbove);
    if (context.touches.size() > before)
        flags |= PxControllerCollisionFlag::eCOLLISION_SIDES;
    before = context.touches.size();
    if (down > 0.0f)
    {
        Slide(context, pos, PxVec3(0.0f, -down, 0.0f), false, PX_MAX_F32);
        if (context.touches.size() > before && context.touches.back().hit.normal.y > 0.0f)
        {
            flags |= PxControllerCollisionFlag::eCOLLISION_DOWN;
            tooHigh = lift > 0.0f && context.touches.back().hit.position.y > wallAbove;
        }
    }
    return flags;
}

PxControllerCollisionFlags KitCapsuleController::move(const PxVec3& disp, float minDist, float elapsedTime,
                                                      const PxControllerFilters& filters, const void* obstacles)
{
    (void)obstacles;
    m_LastElapsed = elapsedTime;
    if (!disp.isFinite())
    {
        KIT_INVALID("PxController::move: displacement is not finite");
        return 0;
    }
    // Short moves are dropped, not saved up: no recovery, no flags, no report.
    if (disp.magnitude() < minDist)
        return 0;
    MoveContext context(*this, filters);
    PxVec3 pos = ToFloat(m_Position);
    if (m_Manager.getOverlapRecoveryModule())
        Recover(context, pos);
    // Taken after recovery, so being pushed up out of the ground does not count as climbing.
    const PxVec3 start = pos;
    // The step lift applies to walking, not to jumping.
    const bool walking = (disp.x != 0.0f || disp.z != 0.0f) && disp.y <= 0.0f;
    const float lift = walking ? m_Desc.stepOffset : 0.0f;
    bool tooHigh = false;
    uint8_t flags = MovePasses(context, pos, disp, lift, tooHigh);
    // Climbing more than the step offset (an edge the lift got over) is undone.
    if (tooHigh || (lift > 0.0f && pos.y - start.y > m_Desc.stepOffset + 1e-4f))
    {
        // Touches of the abandoned try must not be reported.
        context.touches.clear();
        pos = start;
        flags = MovePasses(context, pos, disp, 0.0f, tooHigh);
    }
    m_Position = PxExtendedVec3(pos.x, pos.y, pos.z);
    PlaceActor();
    // Runs after the actor is placed, so callbacks see the final position. There is one report per
    // blocked sweep, so a shape can appear more than once. The controller must stay alive until
    // the loop ends, since each round reads its members.
    if (m_Desc.reportCallback != nullptr)
        for (const Touch& touch : context.touches)
        {
            const PxExtendedVec3 world(touch.hit.position.x, touch.hit.position.y, touch.hit.position.z);
            if (KitCapsuleController* other = m_Manager.ControllerOf(touch.hit.actor))
            {
                PxControllersHit hit;
                hit.controller = this, hit.other = other;
                hit.worldPos = world, hit.worldNormal = touch.hit.normal, hit.dir = touch.dir;
                hit.length = touch.length;
                m_Desc.reportCallback->onControllerHit(hit);
            }
            else
            {
                PxControllerShapeHit hit;
                hit.controller = this, hit.shape = touch.hit.shape, hit.actor = touch.hit.actor;
                hit.triangleIndex = touch.hit.faceIndex;
                hit.worldPos = world, hit.worldNormal = touch.hit.normal, hit.dir = touch.dir;
                hit.length = touch.length;
                m_Desc.reportCallback->onShapeHit(hit);
            }
        }
    return flags;
}

void KitCapsuleController::release()
{
    // Leaves the list first, so that ControllerOf cannot return a controller being destroyed;
    // delete comes last because the other steps use members.
    m_Manager.Forget(this);
    m_Actor.release();
    delete this;
}

PxScene* KitCapsuleController::getScene()
{
    return &m_Manager.getScene();
}

PxControllerManager* KitCapsuleController::getControllerManager() const
{
    return &m_Manager;
}
} // namespace

bool PxCapsuleControllerDesc::isValid() const
{
    // The up direction must be of unit length, with its square within 0.001 of 1: length 1.0002
    // passes, while 1.01 (1.0201 squared) fails.
    const bool finiteUp = upDirection.isFinite() && std::fabs(upDirection.magnitudeSquared() - 1.0f) < 1e-3f;
    return FiniteDouble(position) && finiteUp && slopeLimit >= 0.0f && stepOffset >= 0.0f && contactOffset > 0.0f &&
           radius > 0.0f && height > 0.0f && material != nullptr && std::isfinite(radius) && std::isfinite(height) &&
           std::isfinite(stepOffset);
}

// The caller ends the manager's life with release(), which releases its controllers first.
PxControllerManager* PxCreateControllerManager(PxScene& scene)
{
    return new KitControllerManager(scene);
}
