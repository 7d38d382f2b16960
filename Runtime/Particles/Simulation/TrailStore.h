#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"

// A point of a particle's trail: where it was and the trail clock then.
struct TrailPoint
{
    float x, y, z, time;
};
static_assert(sizeof(TrailPoint) == 16);

// The per-particle ring store of trail points: one points array with a fixed
// number of ring slots per particle (the maximum, at least 4 once in use,
// doubled when a ring fills) and, per particle, the ring's head (newest
// point), start (oldest point) and point count. An empty ring has count 0,
// start 0 and head max - 1. The trails pass records into it; the particle
// buffer grows it and moves a particle's ring when the particle moves.
class TrailStore
{
public:
    int GetRingSize() const { return m_RingSize; }
    int GetMax() const { return m_RingSize; }
    // Sets the slots per particle; the points are dropped and every ring emptied.
    void SetRingSize(int ringSize);

    size_t GetParticleCount() const { return m_Head.Size(); }
    // Room for n particles with max points each; max -1 keeps the current
    // maximum (at least 4). The rings keep their points, oldest first.
    void Resize(size_t n, int32_t max);
    // Every ring empty.
    void Clear();
    // dst's three words, then each of src's points in ring order from its head.
    void CopyParticle(size_t dst, size_t src);
    void FreeStorage();

    // Appends a point as the ring's newest, doubling the maximum first when
    // the ring is full.
    void Record(size_t particle, const TrailPoint& point);
    // Drops the oldest point of a ring that has one.
    void DropOldest(size_t particle);
    const TrailPoint& Oldest(size_t particle) const { return Point(particle, m_Start[particle]); }
    const TrailPoint& Newest(size_t particle) const { return Point(particle, m_Head[particle]); }

    TrailPoint& Point(size_t particle, int slot) { return m_Points[particle * size_t(m_RingSize) + size_t(slot)]; }
    const TrailPoint& Point(size_t particle, int slot) const
    {
        return m_Points[particle * size_t(m_RingSize) + size_t(slot)];
    }
    int32_t& Head(size_t particle) { return m_Head[particle]; }
    int32_t& Start(size_t particle) { return m_Start[particle]; }
    int32_t& Count(size_t particle) { return m_Count[particle]; }
    int32_t Count(size_t particle) const { return m_Count[particle]; }
    // The ring of a particle as a new particle has it.
    void EmptyRing(size_t particle)
    {
        m_Head[particle] = m_RingSize - 1;
        m_Start[particle] = 0;
        m_Count[particle] = 0;
    }

private:
    int m_RingSize = 0;
    DynamicArray<TrailPoint> m_Points{kMemParticles};
    DynamicArray<int32_t> m_Head{kMemParticles};
    DynamicArray<int32_t> m_Start{kMemParticles};
    DynamicArray<int32_t> m_Count{kMemParticles};
};
