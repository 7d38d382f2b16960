// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Cloth/ClothModule.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Physics3D/Components/PhysicsModuleInterface.h"
#include "Runtime/Physics3D/Components/TerrainPhysicsModule.h"
#include "Runtime/Physics3D/Vehicles/VehicleModule.h"
#include "Runtime/Physics3D/Vehicles/WheelCollider.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Physics3D/PhysicsModuleClasses.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
void InstallPhysicsInterfaceCallback()
{
    // This extra function exists because the initialize step below takes the address of a callback
    // with no arguments.
    InstallPhysicsInterface();
}

void RemovePhysicsInterfaceCallback()
{
    // Counterpart of the install callback, registered for cleanup so that the interface does not
    // stay set after the module has gone.
    RemovePhysicsInterface();
}

// The module's registration: its classes, then its lifecycle steps.
void RegisterPhysicsModule(TypeRegistry& registry)
{
    // The class entries are made at once, while the two callbacks below are only handed over by
    // address and do not run here.
    RegisterPhysicsModuleClasses(registry);
    AddModuleInitializeStep(&InstallPhysicsInterfaceCallback);
    GetModuleCallbacks().cleanup.Register(&RemovePhysicsInterfaceCallback);
}

// A game object may hold any number of joints.
template <class T> void RegisterJointClass(TypeRegistry& registry, int32_t persistentId, const char* className)
{
    // The family, the 2D conflict and the required Rigidbody are set on the abstract Joint entry,
    // not here. A joint class that needs an initCallback or other facts can't use this helper as
    // it stands.
    ObjectClassInfo info{persistentId, className};
    info.facts.allowMultiple = true;
    RegisterObjectClass<T>(registry, info);
}

// A game object may hold any number of colliders of these shapes; each is
// the collider of the built-in primitives of its shapes.
template <class T>
void RegisterColliderClass(TypeRegistry& registry, int32_t persistentId, const char* className, uint8_t primitives)
{
    ObjectClassInfo info{persistentId, className};
    info.facts.allowMultiple = true;
    // Stated for each shape as well as on the abstract Collider entry.
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.facts.primitivePart = kPrimitivePartCollider;
    // A mask, so one collider class can serve several primitives: CapsuleCollider passes the
    // capsule and cylinder bits together.
    info.facts.primitiveShapes = primitives;
    RegisterObjectClass<T>(registry, info);
}
} // namespace

// Fills one ObjectClassInfo per class and registers it, with the abstract Collider and Joint
// entries ahead of the concrete colliders and joints. None of the ids written here occurs twice,
// and a new class must keep it so.
void RegisterPhysicsModuleClasses(TypeRegistry& registry)
{
    constexpr bool kAbstract = true;
    ObjectClassInfo rigidbody{54, "Rigidbody"};
    // Rigidbody and Collider share this family and both conflict with the 2D physics family, so
    // neither is meant to sit beside 2D physics components.
    rigidbody.facts.families = kFamilyBodies3D;
    rigidbody.facts.conflictsWith = kFamilyPhysics2D;
    rigidbody.facts.requiredComponents[0] = TypeOf<Transform>();
    // The body flag and the awake bucket are set for Rigidbody alone among these entries.
    rigidbody.facts.physicsBody3D = true;
    rigidbody.facts.awakeBucket = kAwakeBucketBodies;
    rigidbody.facts.awakeBucketExact = true;
    rigidbody.initCallback = &Rigidbody::InitializeClass;
    RegisterObjectClass<Rigidbody>(registry, rigidbody);
    // PhysicsManager, like PhysicMaterial below, builds its own entry, so its id and facts are not
    // found in this list.
    PhysicsManager::RegisterClass(registry);
    ObjectClassInfo collider{56, "Collider", "", kAbstract};
    collider.facts.families = kFamilyBodies3D;
    collider.facts.conflictsWith = kFamilyPhysics2D;
    collider.facts.requiredComponents[0] = TypeOf<Transform>();
    collider.initCallback = &Collider::InitializeClass;
    RegisterObjectClass<Collider>(registry, collider);
    ObjectClassInfo jointInfo{57, "Joint", "", kAbstract};
    jointInfo.facts.families = kFamilyJoints3D;
    jointInfo.facts.conflictsWith = kFamilyPhysics2D;
    // Joints depend on a Rigidbody, where the colliders ask just for a Transform.
    jointInfo.facts.requiredComponents[0] = TypeOf<Rigidbody>();
    RegisterObjectClass<Joint>(registry, jointInfo);
    RegisterJointClass<HingeJoint>(registry, 59, "HingeJoint");
    // Written out in full because it needs an initCallback, which RegisterColliderClass does not
    // set.
    ObjectClassInfo meshCollider{64, "MeshCollider"};
    meshCollider.facts.allowMultiple = true;
    meshCollider.facts.requiredComponents[0] = TypeOf<Transform>();
    meshCollider.facts.primitivePart = kPrimitivePartCollider;
    // Planes and quads both take a mesh collider.
    meshCollider.facts.primitiveShapes = kPrimitivePlaneBit | kPrimitiveQuadBit;
    meshCollider.initCallback = &MeshCollider::InitializeClass;
    RegisterObjectClass<MeshCollider>(registry, meshCollider);
    RegisterColliderClass<BoxCollider>(registry, 65, "BoxCollider", kPrimitiveCubeBit);
    ObjectClassInfo constantForceInfo{75, "ConstantForce"};
    constantForceInfo.facts.families = kFamilyForces3D;
    constantForceInfo.facts.conflictsWith = kFamilyPhysics2D;
    // ConstantForce::FixedUpdate looks for this body on its own game object and logs an error when
    // there is none.
    constantForceInfo.facts.requiredComponents[0] = TypeOf<Rigidbody>();
    RegisterObjectClass<ConstantForce>(registry, constantForceInfo);
    PhysicMaterial::RegisterClass(registry);
    RegisterColliderClass<SphereCollider>(registry, 135, "SphereCollider", kPrimitiveSphereBit);
    RegisterColliderClass<CapsuleCollider>(registry, 136, "CapsuleCollider",
                                           kPrimitiveCapsuleBit | kPrimitiveCylinderBit);
    RegisterJointClass<FixedJoint>(registry, 138, "FixedJoint");
    // Leaves allowMultiple and the primitive facts at their defaults, as WheelCollider does below,
    // so neither is offered as a primitive's collider.
    ObjectClassInfo characterController{143, "CharacterController"};
    characterController.facts.requiredComponents[0] = TypeOf<Transform>();
    characterController.initCallback = &CharacterController::InitializeClass;
    RegisterObjectClass<CharacterController>(registry, characterController);
    RegisterJointClass<CharacterJoint>(registry, 144, "CharacterJoint");
    RegisterJointClass<SpringJoint>(registry, 145, "SpringJoint");
    ObjectClassInfo wheelCollider{146, "WheelCollider"};
    wheelCollider.facts.requiredComponents[0] = TypeOf<Transform>();
    wheelCollider.initCallback = &WheelCollider::InitializeClass;
    RegisterObjectClass<WheelCollider>(registry, wheelCollider);
    RegisterJointClass<ConfigurableJoint>(registry, 153, "ConfigurableJoint");
}

// Does the work of one level per call, so it has to be called for each level in turn. Levels
// without a case pass through the default and install nothing.
void RegisterPhysics3DArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
        // Queues the three registration functions by address. The classes themselves are
        // registered when those functions are called with a TypeRegistry.
        AddModuleClassRegistration(&RegisterPhysicsModule);
        AddModuleClassRegistration(&RegisterClothModule);
        AddModuleClassRegistration(&RegisterTerrainPhysicsModule);
        break;
    case RegistrationLevel::kServices:
        InstallVehicleModuleLifetime();
        InstallClothSkinning();
        break;
    case RegistrationLevel::kScene:
        InstallPhysicsPlayerLoopPhases();
        break;
    default:
        break;
    }
}
