/*
 * Registers the 2D physics classes in a TypeRegistry and hooks the 2D physics manager into module
 * start-up and shutdown. RegisterPhysics2DModule is the entry point: it registers the classes
 * first, then hands over the functions that install and remove the manager. Most classes register
 * themselves through their own functions; the concrete joints share one template, and two
 * behaviours are described in place.
 */
#include "Runtime/Physics2D/Physics2DClasses.h"

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics2D/Physics2DManager.h"

namespace
{
// A joint needs a body on its game object, which may hold any number of joints.
template <class T> void RegisterJointClass(TypeRegistry& registry, int32_t persistentId, const char* className)
{
    ObjectClassInfo info{persistentId, className};
    info.facts.allowMultiple = true;
    // Both slots are filled for each joint class, so one registered through this template needs a
    // Transform as well as a Rigidbody2D.
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.facts.requiredComponents[1] = TypeOf<Rigidbody2D>();
    RegisterObjectClass<T>(registry, info);
}
} // namespace

void RegisterPhysics2DModuleClasses(TypeRegistry& registry)
{
    constexpr bool kAbstract = true;
    Physics2DSettings::RegisterClass(registry);
    Rigidbody2D::RegisterClass(registry);
    PhysicsMaterial2D::RegisterClass(registry);
    RegisterCollider2DClasses(registry); // Collider2D, Circle, Capsule, Polygon, Box, Edge, Composite
    Joint2D::RegisterClass(registry);    // Joint2D, AnchoredJoint2D
    RegisterJointClass<DistanceJoint2D>(registry, 232, "DistanceJoint2D");
    RegisterJointClass<FrictionJoint2D>(registry, 256, "FrictionJoint2D");
    RegisterJointClass<HingeJoint2D>(registry, 233, "HingeJoint2D");
    RegisterJointClass<RelativeJoint2D>(registry, 254, "RelativeJoint2D");
    RegisterJointClass<SliderJoint2D>(registry, 234, "SliderJoint2D");
    RegisterJointClass<SpringJoint2D>(registry, 231, "SpringJoint2D");
    RegisterJointClass<TargetJoint2D>(registry, 257, "TargetJoint2D");
    RegisterJointClass<FixedJoint2D>(registry, 255, "FixedJoint2D");
    RegisterJointClass<WheelJoint2D>(registry, 235, "WheelJoint2D");
    // Passed as the last constructor argument, kAbstract marks this class alone among those
    // described here as abstract.
    ObjectClassInfo physicsUpdateBehaviour2DInfo{246, "PhysicsUpdateBehaviour2D", "", kAbstract};
    // The two family flags are combined, so the class conflicts with 3D bodies and with 3D joints
    // alike.
    physicsUpdateBehaviour2DInfo.facts.conflictsWith = kFamilyBodies3D | kFamilyJoints3D;
    RegisterObjectClass<PhysicsUpdateBehaviour2D>(registry, physicsUpdateBehaviour2DInfo);
    ObjectClassInfo info{247, "ConstantForce2D"};
    info.facts.allowMultiple = true;
    // Unlike the joints, this class lists the rigidbody alone and leaves the other slots at their
    // defaults.
    info.facts.requiredComponents[0] = TypeOf<Rigidbody2D>();
    RegisterObjectClass<ConstantForce2D>(registry, info);
    RegisterEffector2DClasses(registry); // Effector2D, Area, Buoyancy, Point, Platform, Surface
}

void RegisterPhysics2DModule(TypeRegistry& registry)
{
    RegisterPhysics2DModuleClasses(registry);
    ModuleCallbacks& callbacks = GetModuleCallbacks();
    // Only function addresses are handed over here. Installation goes through
    // AddModuleInitializeStep, while removal is registered on the shared callbacks object.
    AddModuleInitializeStep(&InstallPhysics2DManager);
    callbacks.cleanup.Register(&RemovePhysics2DManager);
}
