/*
 * Appends the arguments of each draw to public vectors before passing the call on to
 * NullGfxDevice. Nothing clears the vectors, so they cover every draw since construction unless a
 * test empties them.
 */
#pragma once

#include <vector>

#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"

// A null device that keeps the ranges its draws were given and the stride of
// each draw's first stream.
class DrawRangeDevice : public NullGfxDevice
{
public:
    DrawRangeDevice() : NullGfxDevice(kMemGfxDevice) {}
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override
    {
        // The parameter hides the member of the same name, so this-> is needed to reach the
        // vector.
        for (int32_t i = 0; i < rangeCount; ++i)
            this->ranges.push_back(ranges[i]);
        // One entry per call, 0 without streams, while ranges grows by rangeCount. The two vectors
        // only line up when each draw has exactly one range.
        strides.push_back(streamCount > 0 ? streams[0].stride : 0);
        NullGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channelMask);
    }
    std::vector<uint32_t> IndexCounts() const
    {
        std::vector<uint32_t> counts;
        for (const DrawBuffersRange& range : ranges)
            counts.push_back(range.indexCount);
        return counts;
    }

    std::vector<DrawBuffersRange> ranges;
    std::vector<uint32_t> strides;
};
