#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"

// One object of the depth-only loop. The two key words carry the sort order
// (second word first): material, static-batch submesh and mesh in the first;
// subshader, static-batch mesh and coarse view depth in the second.
struct DepthOnlyEntry
{
    uint32_t key0 = 0;
    uint32_t key1 = 0;
    int32_t nodeIndex = 0;
    int32_t subShaderIndex = 0;
    Shader* shader = nullptr;
    int32_t materialIndex = 0;
};

// One object of the depth-normals loop.
struct DepthNormalsEntry
{
    uint32_t key0 = 0;
    uint32_t key1 = 0;
    int32_t nodeIndex = 0;
    int32_t subShaderIndex = 0;
    Shader* shader = nullptr;
    int32_t materialIndex = 0;
    float lodFade = 0.0f;
    uint32_t sortingKey = 0;
    uint32_t sortingGroup = 0;
    uint16_t batchOrder = 0;
};

// Draws every visible node of the camera into the bound depth target with
// its "SHADOWCASTER" pass; transparent queues are left out.
void RenderCameraDepthOnly(CameraFrameShared& shared, const ReplacementShaderRecord& replacement, bool disableBatching,
                           ShaderGlobalState& passContext);
// The same for the objects of a list (one entry per object).
void RenderDepthOnlyObjects(const DynamicArray<VisibleObjectEntry>& objects, CameraFrameShared& shared,
                            const ReplacementShaderRecord& replacement, bool disableBatching,
                            ShaderGlobalState& passContext);

// Draws every visible node with the replacement shader, the subshader chosen
// by the tag (empty: the replacement shader's first subshader for all).
void RenderCameraDepthNormals(CameraFrameShared& shared, Shader* replacement, const char* tagName,
                              ShaderGlobalState& passContext);
void RenderDepthNormalsObjects(const DynamicArray<VisibleObjectEntry>& objects, CameraFrameShared& shared,
                               Shader* replacement, const char* tagName, ShaderGlobalState& passContext);

// The entries of the depth-only loop: every material slot of the visible
// nodes (null objects; shadow-only nodes are skipped) or of the listed
// objects, without queues above 2500 and slots whose subshader has no
// "SHADOWCASTER" pass.
void BuildDepthOnlyEntries(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera,
                           const DynamicArray<VisibleObjectEntry>* objects, const ReplacementShaderRecord& replacement,
                           DynamicArray<DepthOnlyEntry>& entries);
// The same for the depth-normals loop, without the queue limit and the pass test.
void BuildDepthNormalsEntries(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera,
                              const DynamicArray<VisibleObjectEntry>* objects,
                              const ReplacementShaderRecord& replacement, DynamicArray<DepthNormalsEntry>& entries);
// Lower sorting key; equal keys by higher batch order; else lower second,
// then lower first key word.
bool CompareDepthNormalsEntries(const DepthNormalsEntry& a, const DepthNormalsEntry& b);
