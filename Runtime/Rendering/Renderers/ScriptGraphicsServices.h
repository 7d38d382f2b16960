#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

class GfxDevice;
class Mesh;
struct RenderSurface;

// What the scripts' graphics calls reach: render targets bound from script,
// immediate mesh drawing, the static-batching combines and the index getters.

// The script value type RenderBuffer: the render texture's instance id (0
// none) and its surface (null: the back buffer's).
struct ScriptRenderBuffer
{
    int32_t renderTextureInstanceID = 0;
    RenderSurface* surface = nullptr;
};

// Binds up to 8 colour buffers (more are ignored) and the depth buffer with
// the given load and store actions, activating the buffers' render textures.
// Null action arrays mean "load" and "store" (0). False without a device.
bool SetRenderTargetFull(int colorCount, const ScriptRenderBuffer* colors, ScriptRenderBuffer depth, int mipLevel,
                         int cubeFace, int depthSlice, const int32_t* colorLoadActions,
                         const int32_t* colorStoreActions, int32_t depthLoadAction, int32_t depthStoreAction);
// The same with the actions scripts left pending on the surfaces; they are
// reset to 0 once taken.
bool SetRenderTargetSimple(int colorCount, const ScriptRenderBuffer* colors, ScriptRenderBuffer depth, int mipLevel,
                           int cubeFace, int depthSlice);

// Draws the submesh (every submesh for -1, a larger index the last) with the
// buffers of the channels a pass asked for.
void DrawSubMeshes(GfxDevice& device, Mesh& mesh, int submesh, uint32_t channels);
// Draws the submesh (every submesh for -1) with the pass the last
// Material::SetPass bound, at the matrix (generalMatrix is the transform type
// for the winding), in the current camera's view when one renders. Logs
// "DrawMesh requires material.SetPass before!" when that material is gone.
void DrawMeshNow(Mesh* mesh, int submesh, const Matrix4x4f& matrix, int32_t generalMatrix);
// The matrix of Internal_DrawMeshNow1: translation then rotation (x, y, z, w).
Matrix4x4f DrawMeshNowMatrix(const float position[3], const float rotation[4]);

// Script CombineInstance elements of the vertex half (108 bytes each) and of
// the index half (80 bytes each), read as stored in the managed array.
constexpr size_t kScriptVertexCombineElementSize = 108;
constexpr size_t kScriptIndexCombineElementSize = 80;
// A new mesh holding the instances' vertices, or null when they are refused.
Mesh* CombineVerticesForStaticBatching(const uint8_t* elements, size_t count);
// One submesh per instance in the target, each shifted by its vertex offset;
// the target then keeps its indices and is no longer readable.
void CombineIndicesForStaticBatching(const uint8_t* elements, size_t count, Mesh& target);

// The getters the mesh index bindings pass to their common routine: each
// clears the output and appends the triangles of all submeshes, the triangles
// of one, or the indices of one.
using MeshIndexAdapter = void (*)(const Mesh& mesh, int submesh, DynamicArray<uint32_t>& output);
void MeshAllTrianglesAdapter(const Mesh& mesh, int submesh, DynamicArray<uint32_t>& output);
void MeshSubMeshTrianglesAdapter(const Mesh& mesh, int submesh, DynamicArray<uint32_t>& output);
void MeshSubMeshIndicesAdapter(const Mesh& mesh, int submesh, DynamicArray<uint32_t>& output);
