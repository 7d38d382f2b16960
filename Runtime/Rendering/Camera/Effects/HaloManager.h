#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Shader;
struct ShaderGlobalState;
struct SpriteVertex;

// One halo: a glow billboard around a point.
struct HaloEntry
{
    Vector3f position;
    // In the view space of the camera drawn last.
    Vector3f viewPosition;
    ColorRGBA32 color{0, 0, 0, 255};
    float size = 1.0f;
    int32_t handle = 0;
    uint32_t layerMask = 1;
};

// Every halo of the process (halo components and lights), ordered by handle;
// each camera draws the ones in front of it in one draw. Main thread only.
class HaloManager
{
public:
    // Appends an entry; its handle is the last entry's plus 1 (1 when empty).
    int32_t AddHalo();
    // Nothing for a handle no entry has.
    void UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layerMask);
    void RemoveHalo(int32_t handle);
    // Null for a handle no entry has.
    const HaloEntry* FindHalo(int32_t handle) const;
    size_t GetHaloCount() const { return m_Halos.size(); }

    // Draws the halos for the current camera with the eye's world-to-camera
    // matrix; none with a replacement shader.
    void RenderHalos(const Shader* replacementShader, ShaderGlobalState& context, const Matrix4x4f& worldToCamera);

private:
    std::vector<HaloEntry> m_Halos;
};

// The process's list: made by the graphics settings' class initialisation
// (or on first use before it) and freed by their class clean-up.
HaloManager& GetHaloManager();
void CreateHaloManager();
void DestroyHaloManager();

// The 21 strip vertices of one halo (exposed for the tests): its colour faded
// by view depth, in view space, or in world space around the camera position
// when stereo.
void BuildHaloVertices(const HaloEntry& entry, const Vector3f& cameraPosition, bool stereo, SpriteVertex* out);
