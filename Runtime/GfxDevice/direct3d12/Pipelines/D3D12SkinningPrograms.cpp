/*
 * Assembles the skinning vertex programs up front and looks them up by channel mask and bone
 * count.
 */
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12SkinningPrograms.h"

#include "Runtime/Foundation/Logging/LogAssert.h"

GpuSkinningPrograms::GpuSkinningPrograms()
{
    for (int format = 0; format < kSkinningFormatCount; ++format)
        for (int variant = 0; variant < kSkinningBoneVariantCount; ++variant)
        {
            std::vector<uint8_t>& bytes = m_Bytecode[3 * format + variant];
            bytes = WriteSkinningVertexProgram(format, variant);
            // The entry borrows the vector's bytes, so the vectors must not change afterwards.
            // Format 2 with variant 1 is stored as program 7 but found at entry 6.
            m_Entries[4 * variant + format] = {bytes.data(), bytes.size(), SkinningOutputStride(format)};
        }
}

const GpuSkinningProgram& GpuSkinningPrograms::Get(uint32_t channelMask, int bonesPerVertex) const
{
    const int variant = bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : 2;
    return m_Entries[4 * variant + GetGpuSkinningFormatIndex(channelMask)];
}

int GetGpuSkinningFormatIndex(uint32_t channelMask)
{
    struct FormatRow
    {
        uint32_t mask;
        int index;
    };
    // Masks must match exactly: 131 is 1 + 2 + 128, and an extra channel bit makes the lookup
    // fail.
    static constexpr FormatRow kFormats[] = {{1, 0}, {3, 1}, {131, 2}, {129, 3}};
    for (const FormatRow& row : kFormats)
        if (row.mask == channelMask)
            return row.index;
    ErrorString("Unsupported vertex format for GPU skinning.");
    return 0;
}
