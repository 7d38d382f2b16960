// The vertex layouts dynamic batching can copy: the mesh code evaluates the
// rule whenever a layout is set.
#include "Runtime/GfxDevice/Core/MeshNodeBatch.h"

int32_t GetMeshChannelFormatSize(uint8_t format)
{
    static const int32_t sizes[5] = {4, 2, 1, 1, 4};
    return format < 5 ? sizes[format] : 0;
}

bool IsBatchableVertexLayout(const MeshChannel channels[8])
{
    for (int c : {0, 1, 7})
        if (channels[c].dimension != 0 && channels[c].format != 0)
            return false;
    int texCoordBytes = 0;
    for (int c = 3; c <= 6; ++c)
        texCoordBytes += GetMeshChannelFormatSize(channels[c].format) * channels[c].dimension;
    return texCoordBytes % 4 == 0;
}
