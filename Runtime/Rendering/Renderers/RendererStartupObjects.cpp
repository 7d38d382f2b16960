/*
 * Holds the renderer module's global objects and registers the rows that build and destroy them.
 * Registration happens during static initialisation, through the initialiser of s_Rows; the create
 * functions run later and fill the pointers, and the destroy functions release the objects again.
 * The accessors hand out the current state without building anything, except
 * GetRendererOnDemandState when asked to create.
 */
#include "Runtime/Rendering/Renderers/RendererStartupObjects.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/ModuleSlots/TerrainInterface.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Mesh/MeshVertexFormatManager.h"

namespace
{
// Static initialisers.
HandlePool s_LODGroupHandles(kMemRenderer);
RendererHashMap s_RendererHashMap(1);

RendererModuleState* s_RendererModule = nullptr;
DeferredStaticRecord s_OnDemand = MakeDeferredStaticRecord(kMemRenderer);
BillboardSharedState s_Billboard;
LODGroupManager* s_LODGroups = nullptr;

void CreateBillboardState(void*)
{
    // Each part is built just when it is missing, so a repeated call keeps what exists. The
    // allocation option turns lack of memory into a null block instead of a failure here.
    if (s_Billboard.block == nullptr)
        s_Billboard.block = static_cast<uint8_t*>(
            LabelAlloc(1, 16, kMemTerrain, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    // Without a manager the format stays null, and readers of the state must allow for that.
    if (s_Billboard.vertexFormat == nullptr)
        if (MeshVertexFormatManager* manager = GetMeshVertexFormatManager())
            s_Billboard.vertexFormat = manager->GetVertexFormat(
                MeshVertexFormatManager::BuildChannelLayout(BillboardSharedState::kChannelMask));
    s_Billboard.faceCameraKeyword = BillboardSharedState::kFaceCameraKeyword;
}

void DestroyBillboardState(void*)
{
    // The whole state is reset after the free, so no stale pointer remains and a later create
    // starts afresh.
    if (s_Billboard.block != nullptr)
        LabelFree(s_Billboard.block, kMemTerrain);
    // The vertex format belongs to the manager.
    s_Billboard = BillboardSharedState();
}

void CreateLODGroups(void*)
{
    CreateLabelledGlobal(s_LODGroups, kMemRenderer);
}

void DestroyLODGroups(void*)
{
    // The manager goes first, so its destructor still runs with the groups' handles allocated.
    DeleteLabelledObject(s_LODGroups, kMemRenderer);
    s_LODGroupHandles.FreeAll();
}

int RegisterRows()
{
    RegisterDeferredStaticRecordOnDemand<RendererOnDemandState>(s_OnDemand);
    RegisterLabelledGlobalRow<RendererModuleState, s_RendererModule, kMemRenderer>();
    RegisterDeferredStaticFunction(&CreateBillboardState, &DestroyBillboardState, kDeferredOrderLate, nullptr);
    RegisterDeferredStaticFunction(&CreateLODGroups, &DestroyLODGroups, kDeferredOrderNormal, nullptr);
    return 0;
}

// Exists for the call in its initialiser. It must stay below s_OnDemand, since statics of one file
// are initialised from top to bottom and RegisterRows uses that record.
[[maybe_unused]] const int s_Rows = RegisterRows();
} // namespace

RendererModuleState* GetRendererModuleState()
{
    return s_RendererModule;
}

RendererOnDemandState* GetRendererOnDemandState(bool create)
{
    if (create)
        CreateDeferredStaticRecord<RendererOnDemandState>(&s_OnDemand);
    return GetDeferredStaticInstance<RendererOnDemandState>(s_OnDemand);
}

const BillboardSharedState& GetBillboardSharedState()
{
    return s_Billboard;
}

LODGroupManager* GetLODGroupManager()
{
    return s_LODGroups;
}

HandlePool& GetLODGroupHandlePool()
{
    return s_LODGroupHandles;
}

RendererHashMap& GetRendererHashMap()
{
    return s_RendererHashMap;
}

std::vector<LODGroupManager*> GetCameraLODManagers()
{
    // The global manager takes index 0 even when null, so callers must test the entries before
    // use.
    std::vector<LODGroupManager*> managers{GetLODGroupManager()};
    if (TerrainInterface* terrains = GetTerrainInterface())
        terrains->AppendLODManagers(managers);
    // Entries beyond the table count are cut from the end, which drops the terrain managers
    // appended last.
    if (managers.size() > size_t(kLODStateTableCount))
        managers.resize(size_t(kLODStateTableCount));
    return managers;
}
