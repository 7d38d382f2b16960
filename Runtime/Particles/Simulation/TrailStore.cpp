/*
 * Keeps every particle's trail as a ring of slots inside one shared points array, particle i
 * owning the slots from i * m_RingSize on. Record moves the head on and DropOldest moves the start
 * on, so while a ring has points its head sits count - 1 slots after its start, modulo the ring
 * size. Resize rebuilds the array whenever the stride between rings changes, moving each start
 * back to slot 0.
 */
#include "Runtime/Particles/Simulation/TrailStore.h"

#include <algorithm>

namespace
{
constexpr int kMinimumRingSize = 4;
} // namespace

void TrailStore::SetRingSize(int ringSize)
{
    m_RingSize = ringSize > 0 ? ringSize : 0;
    m_Points.ClearDealloc();
    m_Points.Resize(m_Head.Size() * size_t(m_RingSize), TrailPoint{0.0f, 0.0f, 0.0f, 0.0f});
    Clear();
}

void TrailStore::Resize(size_t n, int32_t max)
{
    const int m = max < 0 ? std::max(m_RingSize, kMinimumRingSize) : max;
    const size_t old = m_Head.Size();
    if (n > old)
    {
        m_Head.Resize(n, m - 1);
        m_Start.Resize(n, 0);
        m_Count.Resize(n, 0);
    }
    else if (m == m_RingSize)
    {
        return;
    }
    // The rings never shrink below the particles they already hold.
    const size_t capacity = std::max(n, old);
    DynamicArray<TrailPoint> points(kMemParticles);
    points.Resize(capacity * size_t(m), TrailPoint{0.0f, 0.0f, 0.0f, 0.0f});
    for (size_t i = 0; i < old; ++i)
    {
        const int count = std::min(m_Count[i], m);
        for (int k = 0; k < count && m_RingSize > 0; ++k)
            points[i * size_t(m) + size_t(k)] = Point(i, (m_Start[i] + k) % m_RingSize);
        m_Count[i] = count;
        m_Start[i] = 0;
        m_Head[i] = int32_t((uint32_t(count) - 1u) % uint32_t(m));
    }
    // The new array and size go in only after the loop, because Point() reads the old array with
    // the old stride.
    m_Points.Swap(points);
    m_RingSize = m;
}

void TrailStore::Clear()
{
    for (size_t i = 0; i < m_Head.Size(); ++i)
        EmptyRing(i);
}

void TrailStore::Record(size_t particle, const TrailPoint& point)
{
    // A ring size of 0 also counts as full, so the first record gives every ring 4 slots and the
    // modulo below never divides by zero. A full ring of 4 grows to 8, with its points moved to
    // slots 0 to 3 and the new one going to slot 4.
    if (m_Count[particle] >= m_RingSize)
        Resize(m_Head.Size(), std::max(m_RingSize * 2, kMinimumRingSize));
    m_Head[particle] = (m_Head[particle] + 1) % m_RingSize;
    Point(particle, m_Head[particle]) = point;
    ++m_Count[particle];
}

void TrailStore::DropOldest(size_t particle)
{
    if (m_Count[particle] <= 0)
        return;
    m_Start[particle] = (m_Start[particle] + 1) % m_RingSize;
    --m_Count[particle];
}

void TrailStore::CopyParticle(size_t dst, size_t src)
{
    if (dst == src || src >= m_Head.Size() || dst >= m_Head.Size())
        return;
    m_Head[dst] = m_Head[src];
    m_Start[dst] = m_Start[src];
    m_Count[dst] = m_Count[src];
    if (m_RingSize == 0)
        return;
    const int head = m_Head[src] >= 0 ? m_Head[src] % m_RingSize : 0;
    for (int k = 0; k < m_RingSize; ++k)
    {
        const int slot = (head + k) % m_RingSize;
        Point(dst, slot) = Point(src, slot);
    }
}

void TrailStore::FreeStorage()
{
    m_Points.ClearDealloc();
    m_Head.ClearDealloc();
    m_Start.ClearDealloc();
    m_Count.ClearDealloc();
}
