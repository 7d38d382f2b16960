#pragma once

#include <vector>

#include "Runtime/Physics3D/Components/PhysicsClasses.h"

class Heightmap;
class TerrainCollider;

// A terrain collider's place in its heightmap's list of colliders.
struct TerrainColliderLink : ListNode
{
    TerrainCollider* collider = nullptr;
};

// The stored reference to the terrain data (a class of the terrain module).
struct TerrainDataReference
{
    int32_t instanceID = 0;
    static const char* GetTypeString() { return "PPtr<TerrainData>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
};

// The collision of a terrain: one height-field shape from its terrain data's
// heightmap on a static actor at the transform's position (rotation and
// scale are not used), and optionally static actors for its trees, each
// holding the primitive colliders of the trees' prefabs in one cell of a grid
// of about 64 trees. Never a trigger.
class TerrainCollider : public Collider
{
    SORVI_DECLARE_OBJECT_CLASS(TerrainCollider, Collider)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    TerrainCollider(MemoryLabel label, ObjectCreationMode mode);
    ~TerrainCollider() override;

    static void InitializeClass();

    void BeforeDestroy() override;
    bool SupportsTrigger() const override { return false; }
    // Logs and stores nothing.
    void SetIsTrigger(bool trigger) override;
    bool GetIsTrigger() const override { return false; }
    void Create(const Rigidbody* skip) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void TransformChanged(uint32_t changeMask) override;
    void UpdateStaticPose() override;
    PxTransform GetShapeWorldPose(const Transform& transform) const override;
    // The heightmap changed its samples: contacts with the shape are found anew.
    virtual void OnHeightsChanged();

    Object* GetTerrainData() const;
    // The same object does nothing; another one recreates the shape.
    void SetTerrainData(int32_t instanceID);
    bool GetEnableTreeColliders() const { return m_EnableTreeColliders; }
    void SetEnableTreeColliders(bool enable) { m_EnableTreeColliders = enable; }
    const std::vector<PxRigidStatic*>& GetTreeActors() const { return m_TreeActors; }
    const Vector3f& GetInvTerrainSize() const { return m_InvTerrainSize; }
    bool IsLinkedToHeightmap() const { return m_HeightmapLink.IsInList(); }

    // The grid's cells per side for a tree count: about 64 trees per cell.
    static int TreeGridSide(size_t treeCount);
    // The cell of a normalised tree position in a grid of side cells per side.
    static int TreeCell(const Vector3f& position, int side);

private:
    struct TreeShapeRecord
    {
        Collider* collider;
        PxTransform pose;
        uint32_t layer;
    };
    std::vector<TreeShapeRecord> CollectTreePrototypeShapes(GameObject* prefab) const;
    void CreateTreeColliders(Object& terrainData, const Vector3f& size);
    bool CreateTreeShapes(PxRigidStatic& actor, const std::vector<TreeShapeRecord>& records, float width, float height,
                          const Vector3f& treePosition, PxMaterial& material) const;
    void ReleaseTreeColliders();

    TerrainDataReference m_TerrainData;
    bool m_EnableTreeColliders = true;
    TerrainColliderLink m_HeightmapLink;
    std::vector<PxRigidStatic*> m_TreeActors;
    uint32_t m_TreeSceneGeneration = 0;
    Vector3f m_InvTerrainSize{1.0f, 1.0f, 1.0f};
};
