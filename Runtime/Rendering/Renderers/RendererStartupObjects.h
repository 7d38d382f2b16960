#pragma once

#include "Runtime/Rendering/Renderers/LODGroupManager.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/LabelledStlAllocator.h"
#include "Runtime/Foundation/Utilities/HandlePool.h"

class LODGroup;
class Renderer;
struct MeshVertexFormat;

// Renderer-side singletons: the objects of their deferred start-up rows (null
// before the first create pass and after the destroy pass) and the globals
// that static initialisers build. Their contents come with the renderer
// modules.

// The renderer module's object (label Renderer).
// STAND-IN: RendererModuleState: no renderer updates run; only the empty list
struct RendererModuleState
{
    DynamicArray<Renderer*> renderersToUpdate{kMemRenderer};
};
RendererModuleState* GetRendererModuleState();

// The renderers' record object (label Renderer): built on demand by the
// module, released by its row's destroy.
// STAND-IN: RendererOnDemandState: no bounds updates are queued; only the empty list
struct RendererOnDemandState
{
    DynamicArray<Renderer*> pendingBoundsUpdates{kMemRenderer};
};
RendererOnDemandState* GetRendererOnDemandState(bool create);

// The billboard renderer's shared state, built late (order 1) because it asks
// the vertex-format manager, which an order-0 row builds: a one-byte block
// (label Terrain), the vertex format of position and texture coordinates 0
// and 1, and the keyword that makes billboards face the camera position.
// STAND-IN: BillboardSharedState: no billboard drawing uses this state
struct BillboardSharedState
{
    static constexpr uint32_t kChannelMask = 25;
    static constexpr const char* kFaceCameraKeyword = "BILLBOARD_FACE_CAMERA_POS";

    uint8_t* block = nullptr;
    MeshVertexFormat* vertexFormat = nullptr;
    const char* faceCameraKeyword = nullptr;
};
// Every field null before the row has run.
const BillboardSharedState& GetBillboardSharedState();

// The LOD group module's object (label Renderer): the groups' entries and camera states.
LODGroupManager* GetLODGroupManager();
// Every LOD manager a camera consults, in table order: the global manager
// (null when it does not exist, so the terrain's keep their indices), then
// those the terrain module appends; at most kLODStateTableCount.
std::vector<LODGroupManager*> GetCameraLODManagers();
// The LOD groups' handles (label Renderer; entry 0 reserved), built by a
// static initialiser. The LOD group row's destroy frees every handle.
HandlePool& GetLODGroupHandlePool();

// The renderer module's map from instance id to renderer (label STL), built
// with its first bucket array by a static initialiser.
using RendererHashMap = std::unordered_map<int32_t, Renderer*, std::hash<int32_t>, std::equal_to<int32_t>,
                                           LabelledStlAllocator<std::pair<const int32_t, Renderer*>, kMemSTL>>;
RendererHashMap& GetRendererHashMap();
