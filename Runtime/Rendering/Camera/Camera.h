#pragma once

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class RenderTexture;
class Shader;
class TypeRegistry;

// A camera. Requires a Transform. Registered as "Camera", 20; its data and behaviour come
// with its subsystem.
// While enabled and active it is registered with the camera registry.
// STAND-IN: Camera: no culling, rendering or serialized data; only depth, targets, culling mask, depth texture mode and
// replacement shader
class Camera : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Camera, Behaviour)

    Camera(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override;
    void RemoveFromManager() override;

    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth) { m_Depth = depth; }
    RenderTexture* GetTargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    int GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int display) { m_TargetDisplay = display; }
    // Bit 0 depth, 1 depth and normals, 2 motion vectors.
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    Shader* GetReplacementShader() const;
    void SetReplacementShader(Shader* shader);

    static void RegisterClass(TypeRegistry& registry);

private:
    float m_Depth = 0.0f;
    PPtr<RenderTexture> m_TargetTexture;
    int m_TargetDisplay = 0;
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    int m_DepthTextureMode = 0;
    PPtr<Shader> m_ReplacementShader;
};

// The camera of the first game object tagged "MainCamera" whose camera is
// enabled, or null.
Camera* FindMainCamera();
