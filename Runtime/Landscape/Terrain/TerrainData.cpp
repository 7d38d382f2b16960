#include "Runtime/Landscape/Terrain/TerrainData.h"

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/CoreClassRegistration.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(TerrainData)

TerrainData::TerrainData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Heightmap(this) {}

TerrainData::~TerrainData() = default;

void TerrainData::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<TerrainData>(registry, {156, "TerrainData"});
}

template <class TransferFunction> void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase");
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase");
    transfer.Transfer(m_Heightmap, "m_Heightmap");
}

void TerrainData::CheckConsistency()
{
    Super::CheckConsistency();
    m_Heightmap.CheckConsistency();
}

void TerrainData::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // Loaded samples replace what a height field was built from.
    m_Heightmap.RecreatePhysicsHeightField();
    m_Heightmap.RebuildColliders();
}
