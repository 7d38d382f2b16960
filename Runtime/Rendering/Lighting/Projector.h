#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class Material;
class RenderNodeQueue;
class TypeRegistry;

// A layer mask stored as "BitField" (version 2) with one field m_Bits.
struct BitField
{
    uint32_t m_Bits = 0;

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

// The custom data of a projector's render node, in the queue's memory.
struct ProjectorRenderData
{
    Matrix4x4f projector;
    Matrix4x4f distance;
    Matrix4x4f clip;
    Matrix4x4f cullingViewProjection;
    PPtr<Material> material;
    int32_t subShaderIndex;
    int32_t passCount;
    int32_t receiverCount;
    int32_t* receivers;
};

// Projects a material onto the objects inside its frustum. Registered as
// "Projector", 119. While enabled and active it is in the camera registry's
// projector list under its material's render queue.
// STAND-IN: Projector: no material passes are drawn; the draw sets the receivers' matrices only
class Projector : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Projector, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int kSerializedVersion = 2;

    Projector(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void Reset() override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The list key: the material's render queue with 2000 read as 2501;
    // 2501 without a material.
    int32_t ComputeRenderQueueKey() const;

    // The four matrices of the node data for the current transform.
    void CalculateMatrices(ProjectorRenderData& data) const;
    // One extra node at the index when some queue node receives the projection.
    bool AddRenderNode(int32_t renderQueueKey, int32_t nodeIndex, RenderNodeQueue& queue);
    static void DrawRenderNode(RenderNodeQueue& queue, int32_t nodeIndex, int32_t subMesh, void* passContext);
    static void ReleaseRenderNodeData(RenderNodeQueue& queue, int32_t nodeIndex);

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value) { m_NearClipPlane = value; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value) { m_FarClipPlane = value; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value) { m_FieldOfView = value; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float value) { m_AspectRatio = value; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }
    Material* GetMaterial() const;
    void SetMaterial(Material* material);

    static void RegisterClass(TypeRegistry& registry);

private:
    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 10.0f;
    BitField m_IgnoreLayers;
    PPtr<Material> m_Material;
};
