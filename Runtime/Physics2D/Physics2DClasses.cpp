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
    RegisterObjectClass<DistanceJoint2D>(registry, {232, "DistanceJoint2D"});
    RegisterObjectClass<FrictionJoint2D>(registry, {256, "FrictionJoint2D"});
    RegisterObjectClass<HingeJoint2D>(registry, {233, "HingeJoint2D"});
    RegisterObjectClass<RelativeJoint2D>(registry, {254, "RelativeJoint2D"});
    RegisterObjectClass<SliderJoint2D>(registry, {234, "SliderJoint2D"});
    RegisterObjectClass<SpringJoint2D>(registry, {231, "SpringJoint2D"});
    RegisterObjectClass<TargetJoint2D>(registry, {257, "TargetJoint2D"});
    RegisterObjectClass<FixedJoint2D>(registry, {255, "FixedJoint2D"});
    RegisterObjectClass<WheelJoint2D>(registry, {235, "WheelJoint2D"});
    RegisterObjectClass<PhysicsUpdateBehaviour2D>(registry, {246, "PhysicsUpdateBehaviour2D", "", kAbstract});
    RegisterObjectClass<ConstantForce2D>(registry, {247, "ConstantForce2D"});
    RegisterEffector2DClasses(registry); // Effector2D, Area, Buoyancy, Point, Platform, Surface
}

void RegisterPhysics2DModule(TypeRegistry& registry)
{
    RegisterPhysics2DModuleClasses(registry);
    ModuleCallbacks& callbacks = GetModuleCallbacks();
    AddModuleInitializeStep(&InstallPhysics2DManager);
    callbacks.cleanup.Register(&RemovePhysics2DManager);
}
