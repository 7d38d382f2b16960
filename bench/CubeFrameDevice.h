#pragma once

// The cube frames' mesh and camera on a graphics device: the cube's vertex
// and index buffers, its position-only declaration, and the camera's view and
// projection set on the device.

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "bench/CubeFrameGeometry.h"

namespace CubeFrame
{
struct CubeMesh
{
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
};

// False when a buffer or the declaration could not be made.
inline bool MakeCubeMeshAndCamera(GfxDevice& device, float aspect, CubeMesh& mesh)
{
    GfxBufferDesc desc;
    desc.size = sizeof(kCorners);
    desc.target = 1;
    mesh.vertices = device.CreateBuffer(desc, kCorners, 0);
    desc.size = sizeof(kTriangles);
    desc.target = 2;
    mesh.indices = device.CreateBuffer(desc, kTriangles, 0);
    // Float positions in stream 0, three components.
    const uint8_t channels[32] = {0, 0, 0, 3};
    mesh.declaration = device.GetVertexDeclaration(*reinterpret_cast<const VertexChannelLayout*>(channels));
    Matrix4x4f view, proj;
    view.SetIdentity();
    CameraProjection(aspect, proj.m_Data);
    device.SetProjectionMatrix(&proj);
    device.SetViewMatrix(&view);
    return mesh.vertices != nullptr && mesh.indices != nullptr && mesh.declaration != nullptr;
}
} // namespace CubeFrame
