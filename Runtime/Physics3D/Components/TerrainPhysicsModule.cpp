/*
 * Registers the terrain collider class and supplies the object through which other code adds such
 * colliders. Registration only records the callbacks; the initialize step later fills the
 * interface slot and the cleanup callback empties it.
 */
#include "Runtime/Physics3D/Components/TerrainPhysicsModule.h"

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Physics3D/Components/TerrainCollider.h"
#include "Runtime/Shell/Objects/AddComponent.h"

namespace
{
class TerrainPhysics final : public TerrainPhysicsInterface
{
public:
    Component* AddTerrainCollider(GameObject& gameObject, Object* terrainData) override
    {
        Component* added = AddComponentByName(gameObject, "TerrainCollider", nullptr);
        TerrainCollider* collider = ObjectCast<TerrainCollider>(added);
        // SetTerrainData builds the collision at once; with null data the component is still
        // added, just without a shape.
        if (collider != nullptr && terrainData != nullptr)
            collider->SetTerrainData(terrainData->GetInstanceID());
        return added;
    }
};

// The slot owns the module's object from start to stop.
void InitializeTerrainPhysicsModule()
{
    SetTerrainPhysicsInterface(new TerrainPhysics());
}

void CleanupTerrainPhysicsModule()
{
    TerrainPhysicsInterface* installed = GetTerrainPhysicsInterface();
    // The slot is cleared before the delete, so it never holds a dangling pointer.
    SetTerrainPhysicsInterface(nullptr);
    delete installed;
}
} // namespace

void RegisterTerrainPhysicsModule(TypeRegistry& registry)
{
    ObjectClassInfo terrainCollider{154, "TerrainCollider"};
    terrainCollider.facts.requiredComponents[0] = TypeOf<Transform>();
    // Hooks up the handler that reacts to removed terrain data.
    terrainCollider.initCallback = &TerrainCollider::InitializeClass;
    RegisterObjectClass<TerrainCollider>(registry, terrainCollider);
    AddModuleInitializeStep(&InitializeTerrainPhysicsModule);
    GetModuleCallbacks().cleanup.Register(&CleanupTerrainPhysicsModule);
}
