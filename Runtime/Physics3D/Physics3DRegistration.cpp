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
    InstallPhysicsInterface();
}

void RemovePhysicsInterfaceCallback()
{
    RemovePhysicsInterface();
}

// The module's registration: its classes, then its lifecycle steps.
void RegisterPhysicsModule(TypeRegistry& registry)
{
    RegisterPhysicsModuleClasses(registry);
    AddModuleInitializeStep(&InstallPhysicsInterfaceCallback);
    GetModuleCallbacks().cleanup.Register(&RemovePhysicsInterfaceCallback);
}
} // namespace

void RegisterPhysicsModuleClasses(TypeRegistry& registry)
{
    constexpr bool kAbstract = true;
    ObjectClassInfo rigidbody{54, "Rigidbody"};
    rigidbody.facts.families = kFamilyBodies3D;
    rigidbody.facts.conflictsWith = kFamilyPhysics2D;
    rigidbody.facts.requiredComponents[0] = TypeOf<Transform>();
    rigidbody.facts.awakeBucket = kAwakeBucketBodies;
    rigidbody.facts.awakeBucketExact = true;
    rigidbody.initCallback = &Rigidbody::InitializeClass;
    RegisterObjectClass<Rigidbody>(registry, rigidbody);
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
    jointInfo.facts.requiredComponents[0] = TypeOf<Rigidbody>();
    RegisterObjectClass<Joint>(registry, jointInfo);
    ObjectClassInfo hingeJointInfo{59, "HingeJoint"};
    hingeJointInfo.facts.allowMultiple = true;
    RegisterObjectClass<HingeJoint>(registry, hingeJointInfo);
    ObjectClassInfo meshCollider{64, "MeshCollider"};
    meshCollider.facts.allowMultiple = true;
    meshCollider.facts.requiredComponents[0] = TypeOf<Transform>();
    meshCollider.initCallback = &MeshCollider::InitializeClass;
    RegisterObjectClass<MeshCollider>(registry, meshCollider);
    ObjectClassInfo info{65, "BoxCollider"};
    info.facts.allowMultiple = true;
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    RegisterObjectClass<BoxCollider>(registry, info);
    ObjectClassInfo constantForceInfo{75, "ConstantForce"};
    constantForceInfo.facts.families = kFamilyForces3D;
    constantForceInfo.facts.conflictsWith = kFamilyPhysics2D;
    constantForceInfo.facts.requiredComponents[0] = TypeOf<Rigidbody>();
    RegisterObjectClass<ConstantForce>(registry, constantForceInfo);
    PhysicMaterial::RegisterClass(registry);
    ObjectClassInfo sphereColliderInfo{135, "SphereCollider"};
    sphereColliderInfo.facts.allowMultiple = true;
    sphereColliderInfo.facts.requiredComponents[0] = TypeOf<Transform>();
    RegisterObjectClass<SphereCollider>(registry, sphereColliderInfo);
    ObjectClassInfo capsuleColliderInfo{136, "CapsuleCollider"};
    capsuleColliderInfo.facts.allowMultiple = true;
    capsuleColliderInfo.facts.requiredComponents[0] = TypeOf<Transform>();
    RegisterObjectClass<CapsuleCollider>(registry, capsuleColliderInfo);
    ObjectClassInfo fixedJointInfo{138, "FixedJoint"};
    fixedJointInfo.facts.allowMultiple = true;
    RegisterObjectClass<FixedJoint>(registry, fixedJointInfo);
    ObjectClassInfo characterController{143, "CharacterController"};
    characterController.facts.requiredComponents[0] = TypeOf<Transform>();
    characterController.initCallback = &CharacterController::InitializeClass;
    RegisterObjectClass<CharacterController>(registry, characterController);
    ObjectClassInfo characterJointInfo{144, "CharacterJoint"};
    characterJointInfo.facts.allowMultiple = true;
    RegisterObjectClass<CharacterJoint>(registry, characterJointInfo);
    ObjectClassInfo springJointInfo{145, "SpringJoint"};
    springJointInfo.facts.allowMultiple = true;
    RegisterObjectClass<SpringJoint>(registry, springJointInfo);
    ObjectClassInfo wheelCollider{146, "WheelCollider"};
    wheelCollider.facts.requiredComponents[0] = TypeOf<Transform>();
    wheelCollider.initCallback = &WheelCollider::InitializeClass;
    RegisterObjectClass<WheelCollider>(registry, wheelCollider);
    ObjectClassInfo configurableJointInfo{153, "ConfigurableJoint"};
    configurableJointInfo.facts.allowMultiple = true;
    RegisterObjectClass<ConfigurableJoint>(registry, configurableJointInfo);
}

void RegisterPhysics3DArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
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
