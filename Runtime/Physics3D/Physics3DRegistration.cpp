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
    rigidbody.initCallback = &Rigidbody::InitializeClass;
    RegisterObjectClass<Rigidbody>(registry, rigidbody);
    PhysicsManager::RegisterClass(registry);
    ObjectClassInfo collider{56, "Collider", "", kAbstract};
    collider.initCallback = &Collider::InitializeClass;
    RegisterObjectClass<Collider>(registry, collider);
    RegisterObjectClass<Joint>(registry, {57, "Joint", "", kAbstract});
    RegisterObjectClass<HingeJoint>(registry, {59, "HingeJoint"});
    ObjectClassInfo meshCollider{64, "MeshCollider"};
    meshCollider.initCallback = &MeshCollider::InitializeClass;
    RegisterObjectClass<MeshCollider>(registry, meshCollider);
    RegisterObjectClass<BoxCollider>(registry, {65, "BoxCollider"});
    RegisterObjectClass<ConstantForce>(registry, {75, "ConstantForce"});
    PhysicMaterial::RegisterClass(registry);
    RegisterObjectClass<SphereCollider>(registry, {135, "SphereCollider"});
    RegisterObjectClass<CapsuleCollider>(registry, {136, "CapsuleCollider"});
    RegisterObjectClass<FixedJoint>(registry, {138, "FixedJoint"});
    ObjectClassInfo characterController{143, "CharacterController"};
    characterController.initCallback = &CharacterController::InitializeClass;
    RegisterObjectClass<CharacterController>(registry, characterController);
    RegisterObjectClass<CharacterJoint>(registry, {144, "CharacterJoint"});
    RegisterObjectClass<SpringJoint>(registry, {145, "SpringJoint"});
    ObjectClassInfo wheelCollider{146, "WheelCollider"};
    wheelCollider.initCallback = &WheelCollider::InitializeClass;
    RegisterObjectClass<WheelCollider>(registry, wheelCollider);
    RegisterObjectClass<ConfigurableJoint>(registry, {153, "ConfigurableJoint"});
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
