#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Landscape/Terrain/DetailDatabase.h"
#include "Runtime/Landscape/Terrain/Heightmap.h"
#include "Runtime/Landscape/Terrain/SplatDatabase.h"
#include "Runtime/Landscape/Terrain/TreeDatabase.h"
#include "Runtime/Objects/NamedObject.h"

class Component;
class TypeRegistry;

// What changed in a terrain data asset, as its users hear it (the argument
// of "OnTerrainChanged"); values combine.
enum TerrainChangedFlags : int
{
    kTerrainChangedHeightmap = 1,
    kTerrainChangedTreeInstances = 2,
    kTerrainChangedDelayedHeightmapUpdate = 4,
    kTerrainChangedEverything = 8,
    kTerrainChangedDetailDensities = 16,
    kTerrainChangedWillBeDestroyed = 256
};

// How a user's terrain component hears of changes before its game object's
// components get "OnTerrainChanged": the component type the notification
// looks for on each user and its two handlers. The terrain module answers
// them once it starts; without a type, users get the message alone.
class TerrainComponentHooksInterface
{
public:
    virtual const TypeDescriptor* GetTerrainType() = 0;
    virtual void HandleFlags(Component& terrain, int flags) = 0;
    virtual void TreeInstanceChanged(Component& terrain, int index) = 0;

protected:
    ~TerrainComponentHooksInterface() = default;
};

class NullTerrainComponentHooksInterface final : public TerrainComponentHooksInterface
{
public:
    const TypeDescriptor* GetTerrainType() override { return nullptr; }
    void HandleFlags(Component&, int) override {}
    void TreeInstanceChanged(Component&, int) override {}
};

Seam<TerrainComponentHooksInterface>& TerrainComponentHooksSeam();

// A terrain asset: its height field, texture layers with their alpha and
// base maps, detail layers and trees, and the game objects that use it
// (told of every change). Registered as "TerrainData", 156.
class TerrainData : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(TerrainData, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    TerrainData(MemoryLabel label, ObjectCreationMode mode);
    ~TerrainData() override;

    static void RegisterClass(TypeRegistry& registry);

    // Users told 256, then the generated textures and materials destroyed.
    void BeforeDestroy() override;
    // Alpha textures, base map, prototypes, users told 8, physics.
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    // On the loading thread: the base maps and the detail atlas, unregistered.
    void OnLoadedThreaded() override;
    void CheckConsistency() override;

    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }
    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    TransferVector<TreePrototype>& GetTreePrototypes() { return m_TreeDatabase.GetPrototypes(); }
    TransferVector<TreeInstance>& GetTreeInstances() { return m_TreeDatabase.GetInstances(); }

    // The users: game object instance ids, ascending, without duplicates.
    void AddUser(Object* user);
    void RemoveUser(Object* user);
    bool HasUser(Object* user) const;
    const DynamicArray<int32_t>& GetUsers() const { return m_Users; }
    // Each user's terrain handles the flags, then its game object gets
    // "OnTerrainChanged"; ids that resolve to nothing are skipped and kept.
    void NotifyUsers(int flags);
    void NotifyTreeInstanceChanged(int index);

    // The script entries that forward to the databases.
    void RefreshPrototypes();
    bool AddTree(const TreeInstance& instance) { return m_TreeDatabase.AddTree(instance); }
    void RecalculateTreePositions() { m_TreeDatabase.RecalculateTreePositions(); }
    bool NeedUpgradeScaledTreePrototypes() const { return m_TreeDatabase.NeedUpgradeScaledTreePrototypes(); }
    void UpgradeScaledTreePrototype() { m_TreeDatabase.SetIgnorePrefabScale(false); }
    void RemoveTreePrototype(int index);

private:
    // Calls visit(gameObject, terrainOrNull) for every user that resolves.
    template <class Visit> void ForEachUser(Visit visit);

    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    DynamicArray<int32_t> m_Users{kMemTerrain};
};
