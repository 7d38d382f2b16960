#include "Runtime/Physics2D/Physics2DClasses.h"

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics2D/Physics2DManager.h"

void RegisterPhysics2DModuleClasses(TypeRegistry& registry)
{
    constexpr bool kAbstract = true;
    Physics2DSettings::RegisterClass(registry);
    Rigidbody2D::RegisterClass(registry);
    PhysicsMaterial2D::RegisterClass(registry);
    RegisterCollider2DClasses(registry); // Collider2D, Circle, Capsule, Polygon, Box, Edge, Composite
    Joint2D::RegisterClass(registry);    // Joint2D, AnchoredJoint2D
    ObjectClassInfo distanceJoint2DInfo{232, "DistanceJoint2D"};
    distanceJoint2DInfo.facts.allowMultiple = true;
    distanceJoint2DInfo.facts.requiredComponents[0] = TypeOf<Transform>();
    distanceJoint2DInfo.facts.requiredComponents[1] = TypeOf<Rigidbody2D>();
    RegisterObjectClass<DistanceJoint2D>(registry, distanceJoint2DInfo);
    ObjectClassInfo frictionJoint2DInfo{256, "FrictionJoint2D"};
    frictionJoint2DInfo.facts.allowMultiple = true;
    frictionJoint2DInfo.facts.requiredComponents[0] = TypeOf<Transform>();
    frictionJoint2DInfo.facts.requiredComponents[1] = TypeOf<Rigidbody2D>();
    RegisterObjectClass<FrictionJoint2D>(registry, frictionJoint2DInfo);
    ObjectClassInfo hingeJoint2DInfo{233, "HingeJoint2D"};
    hingeJoint2DInfo.facts.allowMultiple = true;
    hingeJoint2DInfo.facts.requiredComponents[0] = TypeOf<Transform>();
    hingeJoint2DInfo.facts.requiredComponents[1] = TypeOf<Rigidbody2D>();
    RegisterObjectClass<HingeJoint2D>(registry, hingeJoint2DInfo);
    ObjectClassInfo relativeJoint2DInfo{254, "RelativeJoint2D"};
    relativeJoint2DInfo.facts.allowMultiple = true;
    relativeJoint2DInfo.facts.requiredComponents[0] = TypeOf<Transform>();
    relativeJoint2DInfo.facts.requiredComponents[1] = TypeOf<Rigidbody2D>();
    RegisterObjectClass<RelativeJoint2D>(registry, relativeJoint2DInfo);
    ObjectClassInfo sliderJoint2DInfo{234, "SliderJoint2D"};
    sliderJoint2DInfo.facts.allowMultiple = true;
    sliderJoint2DInfo.facts.requiredComponents[0] = TypeOf<Transform>();
    sliderJoint2DInfo.facts.requiredComponents[1] = TypeOf<Rigidbody2D>();
    RegisterObjectClass<SliderJoint2D>(registry, sliderJoint2DInfo);
    ObjectClassInfo springJoint2DInfo{231, "SpringJoint2D"};
    springJoint2DInfo.facts.allowMultiple = true;
    springJoint2DInfo.facts.requiredComponents[0] = TypeOf<Transform>();
    springJoint2DInfo.facts.requiredComponents[1] = TypeOf<Rigidbody2D>();
    RegisterObjectClass<SpringJoint2D>(registry, springJoint2DInfo);
    ObjectClassInfo targetJoint2DInfo{257, "TargetJoint2D"};
    targetJoint2DInfo.facts.allowMultiple = true;
    targetJoint2DInfo.facts.requiredComponents[0] = TypeOf<Transform>();
    targetJoint2DInfo.facts.requiredComponents[1] = TypeOf<Rigidbody2D>();
    RegisterObjectClass<TargetJoint2D>(registry, targetJoint2DInfo);
    ObjectClassInfo fixedJoint2DInfo{255, "FixedJoint2D"};
    fixedJoint2DInfo.facts.allowMultiple = true;
    fixedJoint2DInfo.facts.requiredComponents[0] = TypeOf<Transform>();
    fixedJoint2DInfo.facts.requiredComponents[1] = TypeOf<Rigidbody2D>();
    RegisterObjectClass<FixedJoint2D>(registry, fixedJoint2DInfo);
    ObjectClassInfo wheelJoint2DInfo{235, "WheelJoint2D"};
    wheelJoint2DInfo.facts.allowMultiple = true;
    wheelJoint2DInfo.facts.requiredComponents[0] = TypeOf<Transform>();
    wheelJoint2DInfo.facts.requiredComponents[1] = TypeOf<Rigidbody2D>();
    RegisterObjectClass<WheelJoint2D>(registry, wheelJoint2DInfo);
    ObjectClassInfo physicsUpdateBehaviour2DInfo{246, "PhysicsUpdateBehaviour2D", "", kAbstract};
    physicsUpdateBehaviour2DInfo.facts.conflictsWith = kFamilyBodies3D | kFamilyJoints3D;
    RegisterObjectClass<PhysicsUpdateBehaviour2D>(registry, physicsUpdateBehaviour2DInfo);
    ObjectClassInfo info{247, "ConstantForce2D"};
    info.facts.allowMultiple = true;
    info.facts.requiredComponents[0] = TypeOf<Rigidbody2D>();
    RegisterObjectClass<ConstantForce2D>(registry, info);
    RegisterEffector2DClasses(registry); // Effector2D, Area, Buoyancy, Point, Platform, Surface
}

void RegisterPhysics2DModule(TypeRegistry& registry)
{
    RegisterPhysics2DModuleClasses(registry);
    ModuleCallbacks& callbacks = GetModuleCallbacks();
    AddModuleInitializeStep(&InstallPhysics2DManager);
    callbacks.cleanup.Register(&RemovePhysics2DManager);
}
