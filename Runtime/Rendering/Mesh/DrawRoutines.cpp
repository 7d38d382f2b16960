/*
 * Sends meshes and bufferless geometry to the current graphics device; without a device nothing is
 * drawn. DrawMeshWithMatrix and DrawMeshRaw go through DrawMeshBuffersAndSubset, which asks the
 * mesh for its buffers and passes them to DrawMeshSubset, where the device call is made. The
 * procedural draws call the device directly and then add themselves to the frame statistics.
 */
#include "Runtime/Rendering/Mesh/DrawRoutines.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshRenderingData.h"

namespace
{
void CountProceduralDraw(GfxDevice& device, int vertices)
{
    GfxDeviceStats& stats = device.GetFrameStats();
    // While the stats timer is stopped the counters stay as they are.
    if (!stats.IsTimerRunning())
        return;
    GfxDeviceStats::Counters& c = stats.GetCounters();
    c.vertices += vertices;
    c.triangles += vertices;
    c.batchedVertices += vertices;
    ++c.drawCalls;
    ++c.batches;
}
} // namespace

void DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // Zero or one instance passes without the instancing capability.
    if (instanceCount >= 2 && !GetGraphicsCaps().hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    device->DrawNullGeometry(topology, vertexCount, instanceCount);
    CountProceduralDraw(*device, vertexCount * instanceCount);
}

void DrawProceduralIndirect(int topology, ComputeBufferHandle argumentBuffer, uint32_t argumentOffset)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasInstancing || !caps.hasComputeShaders)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (argumentBuffer.object == nullptr)
    {
        ErrorString("Graphics.DrawProceduralIndirect with invalid buffer");
        return;
    }
    device->DrawNullGeometryIndirect(topology, argumentBuffer, argumentOffset);
    // The real vertex count sits in the argument buffer, which is not read here, so the draw
    // counts as one vertex.
    CountProceduralDraw(*device, 1);
}

void DrawMeshSubset(const MeshDrawBuffers& buffers, uint32_t channelMask, const Mesh& mesh, int subset)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The unsigned compare also catches negative subsets: with 3 submeshes, 7 becomes 2, and -1,
    // as the largest uint32_t, becomes 2 too. An empty mesh gives last = 0 and leaves at the next
    // check, before a range is looked up.
    const uint32_t last = uint32_t(std::max(int(mesh.GetSubMeshCount()) - 1, 0));
    subset = int(std::min(uint32_t(subset), last));
    if (mesh.GetSubMeshCount() == 0 || buffers.indexBuffer == nullptr)
        return;
    // Hull (4) or domain (5) programs draw as patches.
    const bool tessellation = device->IsShaderActive(4) || device->IsShaderActive(5);
    const DrawBuffersRange range = GetSubMeshDrawRange(mesh.GetSubMeshRange(size_t(subset), tessellation));
    device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration,
                        channelMask);
}

void DrawMeshBuffersAndSubset(uint32_t channelMask, Mesh& mesh, int subset, Mesh* extraStream)
{
    MeshDrawBuffers buffers;
    if (mesh.GetMeshBuffers(buffers, channelMask, extraStream, false))
        DrawMeshSubset(buffers, channelMask, mesh, subset);
}

void DrawMeshRaw(uint32_t channelMask, Mesh& mesh)
{
    DrawMeshBuffersAndSubset(channelMask, mesh, 0, nullptr);
}

void DrawMeshWithMatrix(uint32_t channelMask, Mesh& mesh, int subset, const Matrix4x4f& matrix, uint32_t flags)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // Copied by value, since the device's matrix is replaced on the next line and the old one is
    // needed at the end.
    const Matrix4x4f saved = *device->GetWorldMatrix();
    device->SetWorldMatrixAndType(&matrix, flags);
    // -1 has to be resolved here: DrawMeshSubset would clamp it to the last submesh.
    if (subset == -1)
        for (int s = 0; s < int(mesh.GetSubMeshCount()); ++s)
            DrawMeshBuffersAndSubset(channelMask, mesh, s, nullptr);
    else
        DrawMeshBuffersAndSubset(channelMask, mesh, subset, nullptr);
    device->SetWorldMatrix(&saved);
}
