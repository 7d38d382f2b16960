#pragma once

#include <atomic>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/Rendering/Renderers/Lines/LineParameters.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

class Camera;
struct RenderNodeBatch;
struct RenderNodeListContext;
class TypeRegistry;

// What the last geometry built for a view was: its chunk, where the line's
// vertices start in it and the view it was built for.
struct LineGeometryCache
{
    DynamicGeometryChunkHandle chunk;
    uint32_t byteOffset = 0;
    Matrix4x4f worldToCamera;
    Matrix4x4f worldToClip;
    uint32_t cullingMask = 0;
};

// A trail's recorded world points and their times, shared with the
// geometry jobs like the line points.
struct TrailPoint
{
    Vector3f position;
    float time;
};
struct TrailPointRing
{
    std::atomic<int32_t> refCount{1};
    MemoryLabel label = kMemDefault;
    std::vector<TrailPoint> points;

    explicit TrailPointRing(MemoryLabel memoryLabel) : label(memoryLabel) {}
    TrailPointRing(const TrailPointRing& other) : label(other.label), points(other.points) {}
    TrailPointRing& operator=(const TrailPointRing&) = delete;
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
};
TrailPointRing* UnshareTrailPointRing(TrailPointRing*& p);

// One ribbon to build for a view: a line's points (in world or the
// renderer's space) or a trail's ring laid out from the current position
// back through the live points.
struct RibbonRequest
{
    LineGeometryCache* cache = nullptr;
    LineParameters* parameters = nullptr;
    LinePositions* positions = nullptr;
    TrailPointRing* ring = nullptr;
    int32_t oldest = 0;
    int32_t live = 0;
    Vector3f current;
    int32_t pointCount = 0;
    bool pointsInWorld = true;
    Matrix4x4f rendererWorld;
};
// Takes references on the requests' data, schedules one builder job each
// into one chunk of the device's dynamic buffer, and writes every request's
// cache (offset, view and chunk).
void ScheduleRibbonJobs(const RibbonRequest* requests, int count, const Matrix4x4f& worldToCamera,
                        const Matrix4x4f& worldToClip, uint32_t cullingMask);
// The view of the camera being rendered; false when there is none.
bool GetCurrentRibbonView(Matrix4x4f& worldToCamera, Matrix4x4f& worldToClip, uint32_t& cullingMask);

// The node add of a ribbon kind, on the main thread: prepares the run of
// the kind's renderers for the current view, then adds their nodes.
using RibbonPrepare = void (*)(Renderer* const* renderers, int count, const Matrix4x4f& worldToCamera,
                               const Matrix4x4f& worldToClip, uint32_t cullingMask);
using RibbonAddNode = int32_t (*)(Renderer& renderer, RenderNodeQueue& queue, const RenderNodeAddRequest& request,
                                  RenderNodeListContext* list);
void AddRibbonNodes(RenderNodeListContext& list, bool onJob, uint32_t kind, RibbonPrepare prepare, RibbonAddNode add);

// The custom data of a line or trail render node.
struct LineNodeData
{
    LineGeometryCache cache;
    int32_t vertexCount = 0;
};

// The renderer of a strip through a list of points. Registered as "LineRenderer", 120.
class LineRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(LineRenderer, Renderer)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    LineRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~LineRenderer() override;

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request) override;
    // The node fill, with memory from the list's pages when given.
    int32_t AddNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request, RenderNodeListContext* list);

    // Points.
    // False (the positions unchanged) when the count cannot be allocated.
    bool SetVertexCount(int count);
    int GetVertexCount() const { return int(m_Positions->points.size()); }
    void SetPosition(int index, const Vector3f& position);
    Vector3f GetPosition(int index) const;
    void SetPositions(const Vector3f* positions, int length);
    int GetPositions(Vector3f* positions, int length) const;
    void SetUseWorldSpace(bool value);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }

    // Parameters; the writable form copies them first when a job holds them.
    const LineParameters& GetParameters() const { return *m_Parameters; }
    LineParameters& GetWritableParameters() { return *UnshareLineParameters(m_Parameters); }
    float GetWidthMultiplier() const { return m_Parameters->widthMultiplier; }
    void SetWidthMultiplier(float value) { GetWritableParameters().widthMultiplier = value; }

    int32_t GetGeometryVertexCount() const;

    // Builds (on jobs) the geometry of the lines for a view, skipping those
    // whose cached geometry is still that view's.
    static void PrepareLineGeometry(LineRenderer* const* lines, int count, const Matrix4x4f& worldToCamera,
                                    const Matrix4x4f& worldToClip, uint32_t cullingMask);
    // PrepareLineGeometry for one line and a camera.
    void PrepareForCamera(const Camera& camera);

    static void RegisterClass(TypeRegistry& registry);

protected:
    AABB ComputeLocalAABB() const override;

private:
    static void InitializeClass();
    static void CleanupClass();

    bool m_UseWorldSpace = true;
    LineParameters* m_Parameters;
    LinePositions* m_Positions;
    LineGeometryCache m_Cache;
};

// The draw callbacks of line and trail nodes: identity world matrix, the
// node's property block, and the node's 24-byte vertices from its chunk.
void DrawDynamicGeometryNode(RenderNodeQueue& queue, int32_t nodeIndex, int32_t subMesh, void* passArgs);
void DrawDynamicGeometryNodes(RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask);
// True while a cache still holds the geometry of this view in this frame.
bool IsLineGeometryCacheValid(const LineGeometryCache& cache, const Matrix4x4f& worldToCamera,
                              const Matrix4x4f& worldToClip, uint32_t cullingMask);
// Fills a node with the line's geometry cache (the renderer's default fill first).
int32_t AddLineGeometryNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request, RenderNodeListContext* list,
                            const LineGeometryCache& cache, int32_t vertexCount, int32_t batchKey);
