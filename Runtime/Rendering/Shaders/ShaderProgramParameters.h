#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/Rendering/Shaders/SerializedShader.h"

class Shader;

// Vertex channels in a variant's channel table.
constexpr int kVertexChannelTableSize = 8;

// Expected sizes of the constant buffers the device fills itself.
constexpr int32_t kStereoGlobalsSize = 1088;
constexpr int32_t kStereoEyeIndexSize = 16;
constexpr int32_t kDrawCallInfoSize = 16;

// Adds every vector record, then every matrix record (4 columns) to the loose
// list (cbIndex -1) or a constant buffer's list.
void AddSerializedValueParams(const TransferVector<VectorParameter>& vectors,
                              const TransferVector<MatrixParameter>& matrices, GpuProgramParameters& parameters,
                              int32_t cbIndex, PropertyNameSet* names);

// True for a known stereo or draw-call buffer of its expected size; another
// size is a warning naming the shader. Other buffers answer false quietly.
bool CheckStereoConstantBufferSize(const ConstantBufferParameters& buffer, const Shader* shader, int32_t size);

// The channel table and mask a variant feeds its vertex inputs from.
struct VariantChannels
{
    int32_t table[kVertexChannelTableSize] = {-1, -1, -1, -1, -1, -1, -1, -1};
    uint32_t mask = 1;
};

// Fills a new variant's parameters from its serialized record. False (after a
// warning logged once) when the variant uses more textures or random-write
// targets than the device supports: the variant is then refused.
bool FillGpuProgramParameters(const SerializedSubProgram& record, const Shader* shader,
                              GpuProgramParameters& parameters, VariantChannels& channels, PropertyNameSet* names);
