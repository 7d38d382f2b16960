#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Landscape/Terrain/TerrainDatabases.h"

class Material;
class Renderer;
class TerrainData;

// What the tree renderer draws one tree prototype from, built from its
// prefab: a mesh tree (kind 1, with a private copy of each material and a
// billboard copy of each) or a level-of-detail tree (kind 2); kind 0 when the
// prefab cannot be used as a terrain tree.
struct TreePrototypeData
{
    enum Kind
    {
        kUnusable = 0,
        kMeshTree = 1,
        kLODTree = 2
    };

    int32_t prefab = 0;
    int32_t kind = kUnusable;
    int32_t lodGroup = 0;
    int32_t billboardRenderer = 0;
    int32_t mesh = 0;
    AABB bounds;
    Vector3f scale{1.0f, 1.0f, 1.0f};
    std::vector<float> halfOverCutoff;
    std::vector<Material*> materialCopies;
    std::vector<ColorRGBA> colors;
    std::vector<Material*> billboardMaterials;
    float height = 1.0f;
    float top = 1.0f;
    float billboardWidth = 1.0f;
    float billboardAspect = 1.0f;
    float bendFactor = 0.0f;

    void Build(GameObject& prefab, float bendFactor, bool ignorePrefabScale);
    // The height, top and billboard size of a mesh tree from its mesh bounds.
    void SetMeshTreeExtents(const AABB& meshBounds);
    bool SetupBillboardMaterial(size_t index, Material& source);
    void DestroyMaterialCopies();
};

// False, with the warning, when a renderer's material list cannot draw a tree.
bool CheckTreeMaterials(Renderer& renderer, GameObject& prefab);

// The trees of a terrain data asset: their kinds (prototypes), the placed
// trees (positions as fractions of the terrain's size) and one render record
// per prototype. Stored inline in the detail database's node.
class TreeDatabase
{
public:
    explicit TreeDatabase(TerrainData* owner) : m_Owner(owner) {}
    ~TreeDatabase();
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;

    TransferVector<TreePrototype>& GetPrototypes() { return m_Prototypes; }
    TransferVector<TreeInstance>& GetInstances() { return m_Instances; }
    const TransferVector<TreeInstance>& GetInstances() const { return m_Instances; }
    const std::vector<TreePrototypeData>& GetPrototypeData() const { return m_PrototypeData; }
    bool GetIgnorePrefabScale() const { return m_IgnorePrefabScale; }
    void SetIgnorePrefabScale(bool ignore) { m_IgnorePrefabScale = ignore; }

    // Positions clamped into [0, 1]; instances of unknown prototypes
    // dropped, each distinct index reported once, in ascending order.
    void ValidateTrees();
    void SetTreeInstances(const std::vector<TreeInstance>& instances);
    void SetTreePrototypes(const std::vector<TreePrototype>& prototypes);
    bool AddTree(const TreeInstance& instance);
    int RemoveTrees(const Vector2f& centre, float radius, int prototypeIndex);
    void SetTreeInstance(int index, const TreeInstance& instance);
    void RecalculateTreePositions();
    // Rebuilds the render records and tells the users (flag 8).
    void RefreshPrototypes();
    void DestroyPrototypeData();
    bool NeedUpgradeScaledTreePrototypes() const;

private:
    float GroundHeight(const Vector3f& position) const;

    TerrainData* m_Owner;
    TransferVector<TreePrototype> m_Prototypes;
    TransferVector<TreeInstance> m_Instances;
    std::vector<TreePrototypeData> m_PrototypeData;
    bool m_IgnorePrefabScale = false;
};
