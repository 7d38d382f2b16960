/*
 * Owns the terrain and tree wind singletons and registers the create and destroy functions that
 * fill and empty them. Registration happens during static initialisation, and the pools and
 * property ids are set up later, when their rows run. The order argument of a row decides that
 * sequence, so the tree wind comes after the quad-tree pool. The getters hand out the same
 * file-level objects without building anything.
 */
#include "Runtime/Landscape/LandscapeStartupObjects.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

const char* const TreeWindSharedState::kPropertyNames[kPropertyCount] = {
    "_ST_WindVector",      "_ST_WindGlobal",       "_ST_WindBranch",           "_ST_WindBranchTwitch",
    "_ST_WindBranchWhip",  "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
    "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble",  "_ST_WindLeaf1Twitch",      "_ST_WindLeaf2Ripple",
    "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch",  "_ST_WindFrondRipple",      "_ST_WindAnimation",
    "_WindEnabled"};

namespace
{
constexpr size_t kPoolChunkSize = 65536;
constexpr size_t kPoolAlignment = 16;

DeferredStaticRecord s_WindZones = MakeDeferredStaticRecord(kMemPhysics);
TreeWindSharedState s_TreeWind;
FixedBlockPool s_QuadTreeNodeRenderers;
TerrainRecordArray* s_TerrainRecords = nullptr;

void CreateTreeWind(void*)
{
    // An initialised pool is left as it is, so a repeated create pass does not set it up twice.
    if (!s_TreeWind.localWinds.IsInitialized())
        s_TreeWind.localWinds.Init(kMemTerrain, sizeof(SpeedTreeLocalWind), kPoolChunkSize, kPoolAlignment,
                                   "SpeedTreeLocalWind");
    for (int i = 0; i < TreeWindSharedState::kPropertyCount; ++i)
        s_TreeWind.propertyIds[i].Init(TreeWindSharedState::kPropertyNames[i]);
}

void DestroyTreeWind(void*)
{
    // The list holds plain void pointers, so clearing it forgets the wind objects without deleting
    // them.
    s_TreeWind.windObjects.clear();
    s_TreeWind.localWinds.Reset();
    // Ids go back to their default state, and the next create pass resolves them again by name.
    for (FastPropertyName& id : s_TreeWind.propertyIds)
        id = FastPropertyName();
}

void CreateQuadTreePool(void*)
{
    if (!s_QuadTreeNodeRenderers.IsInitialized())
        s_QuadTreeNodeRenderers.Init(kMemTerrain, sizeof(QuadTreeNodeRendererRecord), kPoolChunkSize, kPoolAlignment,
                                     "QuadTreeNodeRenderer");
}

void DestroyQuadTreePool(void*)
{
    s_QuadTreeNodeRenderers.Reset();
}

int RegisterRows()
{
    RegisterDeferredStaticRecord<TreeWindZoneList>(s_WindZones);
    RegisterDeferredStaticFunction(&CreateQuadTreePool, &DestroyQuadTreePool, kDeferredOrderEarly, nullptr);
    RegisterLabelledGlobalRow<TerrainRecordArray, s_TerrainRecords, kMemDefault>();
    RegisterDeferredStaticFunction(&CreateTreeWind, &DestroyTreeWind, kDeferredOrderLate, nullptr);
    return 0;
}

// The initialiser exists for its side effect. It stands below the objects above because statics of
// one source file are initialised from top to bottom, so the rows refer to objects already
// constructed.
[[maybe_unused]] const int s_Rows = RegisterRows();
} // namespace

TreeWindSharedState& GetTreeWindSharedState()
{
    return s_TreeWind;
}

FixedBlockPool& GetQuadTreeNodeRendererPool()
{
    return s_QuadTreeNodeRenderers;
}

TerrainRecordArray* GetTerrainRecordArray()
{
    return s_TerrainRecords;
}
