#pragma once

#include <cstdint>
#include <vector>

// The GPU-skinning vertex programs (shader model 5.0, no output signature):
// one point per vertex reads "POSITION", "NORMAL" and "TANGENT" as its format
// has them, "SV_VertexID", and "BONEINDEX" (one bone) or "BLENDWEIGHT" with
// "BLENDINDICES" (two or four bones); the bones are a structured buffer t0
// of 48-byte records (the first three rows of each bone's matrix), and the
// skinned vertex goes to the structured buffer u0 at the vertex's index:
// position, then normal, then tangent (its w passed through).

// Vertex formats by index: position; position and normal; position, normal
// and tangent; position and tangent.
constexpr int kSkinningFormatCount = 4;
// Bone variants by index: one, two and four bones per vertex.
constexpr int kSkinningBoneVariantCount = 3;
constexpr int kSkinningProgramCount = kSkinningFormatCount * kSkinningBoneVariantCount;

bool SkinningFormatHasNormal(int format);
bool SkinningFormatHasTangent(int format);
// Bytes of one skinned vertex: 12 for the position, 12 more with a normal,
// 16 more with a tangent.
uint32_t SkinningOutputStride(int format);
int SkinningBonesPerVertex(int variant);

// Program number 3 * format + variant of the built-in set.
std::vector<uint8_t> WriteSkinningVertexProgram(int format, int variant);

// The same transform for stream output (no vertex id, no UAV; the bones a
// float4 buffer t0 of three elements a bone): "POSITION"
// xyz in o0, the normal as "TEXCOORD" 0 xyz, the tangent as the next
// "TEXCOORD" (1 after a normal, else 0) xyzw, in consecutive registers; the
// geometry stage made from it streams them in that order.
std::vector<uint8_t> WriteStreamOutSkinningProgram(int format, int variant);
