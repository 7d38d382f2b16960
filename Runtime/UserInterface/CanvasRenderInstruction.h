#pragma once

#include <xmmintrin.h>

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

// The most submesh and material pairs one renderer contributes.
constexpr int kMaxCanvasSubMeshes = 8;

inline Matrix4x4f IdentityMatrix4x4()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// Canvas dirty flags.
enum : uint16_t
{
    kCanvasDirtyBatches = 2,
    kCanvasDirtyOrder = 4,
};

// A canvas-space rectangle in two forms for four-lane compares:
// a = (min.x, min.y, -max.x, -max.y), b = (max.x, max.y, -min.x, -min.y).
// Rectangles r and s overlap when every lane of r.a is below that of s.b.
struct CanvasRectForms
{
    alignas(16) float a[4];
    alignas(16) float b[4];
};

CanvasRectForms MakeCanvasRectForms(const MinMaxAABB& box);
// Strict lane compares: touching edges do not overlap. Inline, as the sorting
// grid tests every pair of records that share a cell.
inline bool CanvasRectsOverlap(const CanvasRectForms& r, const CanvasRectForms& s)
{
    const __m128 less = _mm_cmplt_ps(_mm_load_ps(r.a), _mm_load_ps(s.b));
    return _mm_movemask_ps(less) == 0xF;
}

// What a canvas draws for one renderer (or stands for one nested canvas).
struct CanvasRenderInstruction
{
    int32_t materials[kMaxCanvasSubMeshes] = {};
    SubMesh subMeshes[kMaxCanvasSubMeshes] = {};
    int32_t pairCount = 0;
    int32_t mainTexture = 0;
    int32_t alphaTexture = 0;
    float textureParams[4] = {};
    // A counted reference to the renderer's mesh data.
    MeshSharedState* meshData = nullptr;
    int32_t instructionIndex = 0;
    Matrix4x4f matrix = IdentityMatrix4x4();
    MinMaxAABB localBounds;
    MinMaxAABB canvasBounds;
    CanvasRectForms rect = {{kInfinity, kInfinity, kInfinity, kInfinity},
                            {-kInfinity, -kInfinity, -kInfinity, -kInfinity}};
    ColorRGBA color{1, 1, 1, 1};
    float inheritedAlpha = 1.0f;
    float clipRect[4] = {};
    uint8_t alphaFormat = 0;
    uint8_t clipping = 0;
    uint8_t nestedCanvas = 0;
    uint8_t flat = 1;
    uint8_t cull = 0;

    // Canvas-space bounds, rectangle forms and flat flag from the local bounds and the matrix.
    void UpdateCanvasBounds();
    void ReleaseMeshData();
};

// Where a renderer's instruction lives.
struct CanvasData;
struct InstructionHandle
{
    CanvasData* canvasData = nullptr;
    int32_t instructionIndex = -1;
    int32_t handleIndex = -1;
    int32_t absoluteDepth = -1;
};

// The instructions of one canvas, in hierarchy order.
struct CanvasData
{
    Matrix4x4f worldToCanvas = IdentityMatrix4x4();
    DynamicArray<InstructionHandle*> handles{kMemDynamicArray};
    DynamicArray<CanvasRenderInstruction> instructions{kMemDynamicArray};
    int32_t vertexTotal = 0;
    int32_t indexTotal = 0;
    uint16_t dirtyFlags = 0;
};

// Appends a fresh instruction for the handle and marks batches and order dirty.
void AddInstruction(InstructionHandle& handle, CanvasData& data);
// Drops the instruction's mesh data and detaches the handle; the record stays until the next order rebuild.
void ReleaseInstruction(InstructionHandle& handle, CanvasData& data);
// Detaches every handle and empties the instructions and totals; freeStorage also gives the arrays' memory back.
void ReleaseAllInstructions(CanvasData& data, bool freeStorage);
