#pragma once

#include "Runtime/Landscape/Terrain/Heightmap.h"
#include "Runtime/Landscape/Terrain/TerrainDatabases.h"
#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// A terrain asset: its texture layers, its detail layers and trees, and its
// height field. Registered as "TerrainData", 156.
// STAND-IN: TerrainData: stored data, height field and trees only; no users list, change notification or rendering data
class TerrainData : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(TerrainData, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    TerrainData(MemoryLabel label, ObjectCreationMode mode);
    ~TerrainData() override;

    static void RegisterClass(TypeRegistry& registry);

    void CheckConsistency() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;

    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }
    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    TransferVector<TreePrototype>& GetTreePrototypes() { return m_DetailDatabase.m_TreePrototypes; }
    TransferVector<TreeInstance>& GetTreeInstances() { return m_DetailDatabase.m_TreeInstances; }

private:
    SplatDatabase m_SplatDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
};
