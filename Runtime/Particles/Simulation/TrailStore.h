#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"

// A point of a particle's trail.
struct TrailPoint
{
    float x, y, z, time;
};
static_assert(sizeof(TrailPoint) == 16);

// The per-particle ring store of trail points: a fixed number of ring slots
// per particle and, per particle, the ring's head, start and point count. The
// trails pass owns its use; the particle buffer resizes it and moves a
// particle's ring when the particle moves to another slot.
class TrailStore
{
public:
    int GetRingSize() const { return m_RingSize; }
    // Sets the slots per particle; the points are dropped and every ring emptied.
    void SetRingSize(int ringSize);

    size_t GetParticleCount() const { return m_Head.Size(); }
    // Room for n particles; the words of new particles take fill.
    void Resize(size_t n, int32_t fill);
    // dst's three words, then each of src's points in ring order from its head.
    void CopyParticle(size_t dst, size_t src);
    void FreeStorage();

    TrailPoint& Point(size_t particle, int slot) { return m_Points[particle * size_t(m_RingSize) + size_t(slot)]; }
    int32_t& Head(size_t particle) { return m_Head[particle]; }
    int32_t& Start(size_t particle) { return m_Start[particle]; }
    int32_t& Count(size_t particle) { return m_Count[particle]; }

private:
    int m_RingSize = 0;
    DynamicArray<TrailPoint> m_Points{kMemParticles};
    DynamicArray<int32_t> m_Head{kMemParticles};
    DynamicArray<int32_t> m_Start{kMemParticles};
    DynamicArray<int32_t> m_Count{kMemParticles};
};
