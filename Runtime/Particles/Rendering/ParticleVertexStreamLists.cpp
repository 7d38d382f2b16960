// The particle renderer's vertex stream lists: the kinds' sizes, the list's
// length and the old stream mask's conversion.
#include <cstring>

#include "Runtime/Particles/Rendering/ParticleSystemRenderer.h"

namespace
{
struct StreamKindInfo
{
    uint8_t components;
    uint8_t recordBytes;
};
constexpr StreamKindInfo kStreamKinds[kMaxVertexStreamKinds] = {
#define PARTICLE_VERTEX_STREAM(name, value, components, recordBytes) {components, recordBytes},
#include "Runtime/Particles/System/ParticleVertexStreams.def"
#undef PARTICLE_VERTEX_STREAM
};

// The kinds each bit of the old stream mask stands for, in bit order.
constexpr uint8_t kMaskKinds[14][3] = {
    {kVertexStreamPosition, kVertexStreamEnd, kVertexStreamEnd},
    {kVertexStreamNormal, kVertexStreamEnd, kVertexStreamEnd},
    {kVertexStreamTangent, kVertexStreamEnd, kVertexStreamEnd},
    {kVertexStreamColor, kVertexStreamEnd, kVertexStreamEnd},
    {kVertexStreamUV0, kVertexStreamUV1, kVertexStreamEnd},
    {kVertexStreamUV1, kVertexStreamSheetBlend, kVertexStreamSheetFrame},
    {kVertexStreamCenter, kVertexStreamCornerIndex, kVertexStreamEnd},
    {kVertexStreamSize3, kVertexStreamSize1, kVertexStreamEnd},
    {kVertexStreamRotation3, kVertexStreamRotation1, kVertexStreamEnd},
    {kVertexStreamVelocity, kVertexStreamCustomA1, kVertexStreamEnd},
    {kVertexStreamAge, kVertexStreamInverseLifetime, kVertexStreamEnd},
    {kVertexStreamCustomA4, kVertexStreamEnd, kVertexStreamEnd},
    {kVertexStreamCustomB4, kVertexStreamEnd, kVertexStreamEnd},
    {kVertexStreamFixedRandom3, kVertexStreamChangingRandom1, kVertexStreamEnd},
};

} // namespace

void VertexStreamsFromMask(uint32_t mask, uint8_t* streams)
{
    int n = 0;
    for (int bit = 0; bit < 14; ++bit)
        if (mask & (1u << bit))
            for (uint8_t kind : kMaskKinds[bit])
                if (kind != kVertexStreamEnd && n < kMaxVertexStreamKinds)
                    streams[n++] = kind;
    std::memset(streams + n, kVertexStreamEnd, size_t(kVertexStreamListBytes - n));
}

int VertexStreamListLength(const uint8_t* streams)
{
    for (int i = 0; i < kMaxVertexStreamKinds; ++i)
        if (streams[i] == kVertexStreamEnd)
            return i;
    return kMaxVertexStreamKinds;
}

int GetVertexStreamComponents(int kind)
{
    return kind >= 0 && kind < kMaxVertexStreamKinds ? kStreamKinds[kind].components : 0;
}

int GetVertexStreamRecordBytes(int kind)
{
    return kind >= 0 && kind < kMaxVertexStreamKinds ? kStreamKinds[kind].recordBytes : 0;
}
