#pragma once

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Rendering/Renderers/Lines/LineRenderer.h"

class TypeRegistry;

// The renderer of a ribbon behind its moving game object: world points
// recorded as the transform moves, dropped after m_Time seconds. Registered
// as "TrailRenderer", 96.
class TrailRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(TrailRenderer, Renderer)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    TrailRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    void CheckConsistency() override;
    void Reset() override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request) override;
    int32_t AddNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request, RenderNodeListContext* list);

    // Records a point at the current time unless the newest one is within the
    // minimum distance.
    void AddPosition(const Vector3f& position);
    // Drops the points older than m_Time.
    void RemoveOldPoints();
    void Clear();

    float GetTime() const { return m_Time; }
    void SetTime(float value) { m_Time = value; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float value) { m_MinVertexDistance = value; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool value) { m_Autodestruct = value; }

    const LineParameters& GetParameters() const { return *m_Parameters; }
    LineParameters& GetWritableParameters() { return *UnshareLineParameters(m_Parameters); }
    float GetWidthMultiplier() const { return m_Parameters->widthMultiplier; }
    void SetWidthMultiplier(float value) { GetWritableParameters().widthMultiplier = value; }

    // The ring as it stands (length = its size), for inspection.
    const std::vector<TrailPoint>& GetRing() const { return m_Ring->points; }
    int32_t GetLiveCount() const { return m_LiveCount; }
    int32_t GetOldestIndex() const { return m_OldestIndex; }
    int32_t GetNewestIndex() const { return m_NewestIndex; }

    static void PrepareTrailGeometry(TrailRenderer* const* trails, int count, const Matrix4x4f& worldToCamera,
                                     const Matrix4x4f& worldToClip, uint32_t cullingMask);

    static void RegisterClass(TypeRegistry& registry);

protected:
    AABB ComputeLocalAABB() const override;
    void OnTransformInfoUpdate(const Matrix4x4f& world) override;

private:
    static void InitializeClass();
    static void CleanupClass();
    double CurrentTime() const;
    void UpdatePointBox();

    bool m_PointsChanged = true;
    bool m_HadPoints = false;
    TrailPointRing* m_Ring;
    int32_t m_NewestIndex = 0;
    int32_t m_OldestIndex = 0;
    int32_t m_LiveCount = 0;
    MinMaxAABB m_PointBox;
    LineParameters* m_Parameters;
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;
    LineGeometryCache m_Cache;
    // The translation of the last world matrix seen.
    Vector3f m_CurrentPosition{0, 0, 0};
};
