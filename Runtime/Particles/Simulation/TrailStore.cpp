#include "Runtime/Particles/Simulation/TrailStore.h"

void TrailStore::SetRingSize(int ringSize)
{
    m_RingSize = ringSize > 0 ? ringSize : 0;
    m_Points.ClearDealloc();
    m_Points.Resize(m_Head.Size() * size_t(m_RingSize), TrailPoint{0.0f, 0.0f, 0.0f, 0.0f});
    for (int32_t& count : m_Count)
        count = 0;
}

void TrailStore::Resize(size_t n, int32_t fill)
{
    m_Head.Resize(n, fill);
    m_Start.Resize(n, fill);
    m_Count.Resize(n, fill);
    m_Points.Resize(n * size_t(m_RingSize), TrailPoint{0.0f, 0.0f, 0.0f, 0.0f});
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
