#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

class RenderNodeQueue;
class Shader;
struct RenderNode;

// Queues up to this one are opaque; above it transparent.
constexpr int32_t kLastOpaqueRenderQueue = 2500;
constexpr int32_t kMinItemsPerGraphicsJob = 128;

// One render object of a camera's opaque or transparent list: a visible
// render node with one of its material slots.
struct VisibleObjectEntry
{
    Shader* shader = nullptr;
    // Material instance id << 20 | low 20 bits of the node's property block hash.
    uint32_t materialKey = 0;
    int32_t nodeIndex = 0;
    int16_t renderQueue = 0;
    int16_t subMeshIndex = 0;
    int16_t subShaderIndex = -1;
    int16_t materialIndex = 0;
    // Larger is nearer.
    float sortDistance = 0.0f;
    // Positive in front of the camera.
    float viewDepth = 0.0f;
    // Mesh id << 16 | submesh index.
    uint32_t batchKey = 0;
    uint32_t sortingKey = 0;
    uint32_t sortingGroup = 0;
};

// Where a sorting group sorts all of its nodes.
struct SortingGroupSortEntry
{
    Vector3f position;
    uint32_t sortingKey;
};

// The camera inputs of the list building.
struct ObjectListInput
{
    const RenderNodeQueue* queue = nullptr;
    Vector3f cameraPosition{0, 0, 0};
    Matrix4x4f worldToCamera;
    // 1 perspective (squared distance), 2 orthographic (view z), 3 along sortAxis.
    int transparencySortMode = 1;
    Vector3f sortAxis{0, 0, 1};
    const SortingGroupSortEntry* sortingGroups = nullptr;
    int32_t sortingGroupCount = 0;
    // Every object takes this shader's subshader (chosen by the tag) and its queue.
    Shader* replacementShader = nullptr;
    int32_t replacementTagID = -1;
};

// Splits every visible node's material slots at queue 2500 into the opaque
// and the transparent list, in node order. Shadow-only nodes are skipped, and
// so are slots that the replacement shader has no subshader for.
void BuildOpaqueAndTransparentLists(const ObjectListInput& input, DynamicArray<VisibleObjectEntry>& opaque,
                                    DynamicArray<VisibleObjectEntry>& transparent);

// Whether opaque objects are drawn front to back for the camera's opaque
// sort mode (0 default, 1 front to back, 2 none).
bool SortOpaqueFrontToBack(int opaqueSortMode, bool distanceSortBringsNoGain);

// Static batches first, then by key (or mesh and first submesh); undecided
// when neither node is statically batched.
bool CompareStaticBatches(const RenderNode& a, const RenderNode& b, uint32_t keyA, uint32_t keyB, bool& result);
// Lower group word first; equal when neither node is in a group.
int CompareSortingGroups(uint32_t a, uint32_t b);
// The opaque object order of the forward and legacy pre-pass loops.
bool CompareOpaqueObjects(const VisibleObjectEntry& a, const VisibleObjectEntry& b, const RenderNode& na,
                          const RenderNode& nb, bool frontToBack);
// The same order for deferred shading (no batch-order tie-break).
bool CompareOpaqueObjectsDeferred(const VisibleObjectEntry& a, const VisibleObjectEntry& b, const RenderNode& na,
                                  const RenderNode& nb, bool frontToBack);
// Motion vector objects: keys, queue, coarse distance always, batch key,
// distance, then the record index.
bool CompareMotionVectorObjects(const VisibleObjectEntry& a, const VisibleObjectEntry& b, int32_t indexA,
                                int32_t indexB);

class ShaderPass;
// One pass of one forward render object.
struct ForwardPassEntry
{
    ShaderPass* pass = nullptr;
    // Index into the forward copy of the object list.
    int32_t objectIndex = 0;
    // Bits 0-7 pass index, 8-15 pass type, 24 first pass, 25 several passes,
    // 26 grab pass, 27 lightmapped or probe-lit.
    uint32_t flags = 0;
};
constexpr uint32_t kForwardPassFirst = 1u << 24;
constexpr uint32_t kForwardPassSeveral = 1u << 25;
constexpr uint32_t kForwardPassGrab = 1u << 26;
constexpr uint32_t kForwardPassLit = 1u << 27;

// What the pass comparators read.
struct ForwardPassSortData
{
    const VisibleObjectEntry* objects = nullptr;
    const RenderNodeQueue* queue = nullptr;
    bool frontToBack = false;
};
bool CompareForwardOpaquePasses(const ForwardPassEntry& a, const ForwardPassEntry& b, const ForwardPassSortData& data);
bool CompareForwardTransparentPasses(const ForwardPassEntry& a, const ForwardPassEntry& b,
                                     const ForwardPassSortData& data);
void SortForwardPasses(ForwardPassEntry* entries, int32_t count, const ForwardPassSortData& data, bool opaque);

// The data of a forward pass sort job, from temporary job memory; the job
// sorts [first, last), calls done (when set) with its owner and frees it.
struct ForwardPassSortJobData
{
    ForwardPassEntry* first;
    ForwardPassEntry* last;
    int32_t count;
    ForwardPassSortData data;
    void (*done)(void* owner);
    void* owner;
};
ForwardPassSortJobData* CreateForwardPassSortJobData(ForwardPassEntry* entries, int32_t count,
                                                     const ForwardPassSortData& data, void (*done)(void*), void* owner);
void SortForwardOpaqueJob(void* jobData);
void SortForwardTransparentJob(void* jobData);
// Depth entries: lower second key word, then lower first.
bool CompareDepthOnlyEntries(const uint32_t a[2], const uint32_t b[2]);
// Depth-normals entries: sorting key, then with equal key words the higher
// batch order, else the depth-entry order.
bool CompareDepthNormalsEntries(uint32_t sortingKeyA, const uint32_t a[2], int32_t batchOrderA, uint32_t sortingKeyB,
                                const uint32_t b[2], int32_t batchOrderB);

// Sorts an object list in place by CompareOpaqueObjects.
void SortOpaqueObjects(DynamicArray<VisibleObjectEntry>& list, const RenderNodeQueue& queue, bool frontToBack);

// One job's part of the draw items.
struct GraphicsJobRange
{
    int32_t first;
    int32_t count;
};
// Forward drawing: one job with a grab pass, else jobs of
// max(128, n / jobCount + 1) items until n is covered.
void SplitForwardDrawJobs(int32_t itemCount, int32_t jobCount, bool anyGrabPass, DynamicArray<GraphicsJobRange>& jobs);
// Depth-only and depth-normals drawing: min(jobCount, n / 256 + 1) jobs of
// n / count items, the last taking the rest.
void SplitDepthDrawJobs(int32_t itemCount, int32_t jobCount, DynamicArray<GraphicsJobRange>& jobs);
