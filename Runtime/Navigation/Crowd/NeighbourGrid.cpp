// The crowd's proximity grid.
#include "Runtime/Navigation/Crowd/NeighbourGrid.h"

#include <algorithm>
#include <cmath>

namespace
{
// Files a handle under each cell its box covers, then answers box queries by walking cells
// outwards from the middle. A bucket holds the index of its newest item, and items link to older
// ones until -1. Clear empties the chains and sets the cell size, so it must precede each refill,
// and adding and querying then share one scale.
uint32_t NextPowerOfTwo(uint32_t v)
{
    if (v == 0)
        return 0;
    // Decrementing first keeps exact powers: 8 stays 8, while 9 becomes 16.
    --v;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}
} // namespace

void NeighbourGrid::Init(int32_t itemCapacity)
{
    m_Items.Resize(size_t(std::max(itemCapacity, 0)));
    // A capacity of 100 gives 128 / 2 = 64 buckets. The count stays a power of two, which the mask
    // in Bucket needs.
    m_Buckets.Resize(size_t(std::max(NextPowerOfTwo(uint32_t(std::max(itemCapacity, 0))) / 2, 4u)));
    Clear(1.0f, 1.0f);
}

void NeighbourGrid::Clear(float cellSizeX, float cellSizeZ)
{
    for (int32_t& bucket : m_Buckets)
        bucket = -1;
    // Inverted bounds make the first item set them, and make a query on an empty grid return 0.
    m_MinX = m_MinY = 0xFFFF;
    m_MaxX = m_MaxY = -0xFFFF;
    m_ItemCount = 0;
    m_InverseCellX = 1.0f / cellSizeX;
    m_InverseCellY = 1.0f / cellSizeZ;
}

int32_t NeighbourGrid::Bucket(int32_t x, int32_t y) const
{
    const uint32_t hash = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
    return int32_t(hash & uint32_t(m_Buckets.Size() - 1));
}

int32_t NeighbourGrid::CellX(float x) const
{
    // Floor, not truncation, puts -0.5 in cell -1 instead of widening cell 0.
    return int32_t(std::floor(x * m_InverseCellX));
}

int32_t NeighbourGrid::CellY(float z) const
{
    return int32_t(std::floor(z * m_InverseCellY));
}

void NeighbourGrid::AddItem(CrowdHandle handle, float minX, float minZ, float maxX, float maxZ)
{
    const int32_t x0 = CellX(minX), y0 = CellY(minZ), x1 = CellX(maxX), y1 = CellY(maxZ);
    m_MinX = std::min(m_MinX, x0);
    m_MinY = std::min(m_MinY, y0);
    m_MaxX = std::max(m_MaxX, x1);
    m_MaxY = std::max(m_MaxY, y1);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
        {
            if (m_ItemCount >= int32_t(m_Items.Size()))
                return;
            const int32_t bucket = Bucket(x, y);
            m_Items[size_t(m_ItemCount)] = Item{handle, m_Buckets[size_t(bucket)], int16_t(x), int16_t(y)};
            m_Buckets[size_t(bucket)] = m_ItemCount++;
        }
}

// False once the output is full.
bool NeighbourGrid::AppendCell(int32_t x, int32_t y, CrowdHandle* out, int32_t& count, int32_t maximum,
                               bool unique) const
{
    for (int32_t i = m_Buckets[size_t(Bucket(x, y))]; i != -1; i = m_Items[size_t(i)].next)
    {
        const Item& item = m_Items[size_t(i)];
        // Different cells can share a bucket, so the coordinates decide.
        if (item.x != int16_t(x) || item.y != int16_t(y))
            continue;
        // A box spanning several cells is met once in each, so repeats are dropped before the full
        // check.
        if (unique && std::find(out, out + count, item.handle) != out + count)
            continue;
        if (count >= maximum)
            return false;
        out[count++] = item.handle;
    }
    return count < maximum;
}

int32_t NeighbourGrid::QueryItems(float minX, float minZ, float maxX, float maxZ, CrowdHandle* out,
                                  int32_t maximum) const
{
    int32_t count = 0;
    if (m_Buckets.Empty() || maximum <= 0)
        return 0;
    const int32_t x0 = std::max(CellX(minX), m_MinX), y0 = std::max(CellY(minZ), m_MinY);
    const int32_t x1 = std::min(CellX(maxX), m_MaxX), y1 = std::min(CellY(maxZ), m_MaxY);
    if (x0 > x1 || y0 > y1)
        return 0;
    if (x0 == x1 && y0 == y1)
    {
        AppendCell(x0, y0, out, count, maximum, false);
        return count;
    }
    const int32_t centreX = (x0 + x1) / 2, centreY = (y0 + y1) / 2;
    // An odd side lets the spiral reach both edges: cells 0 to 3 have centre 1 and side 5,
    // reaching -1 to 3.
    const int32_t side = std::max((x1 - x0 + 1) | 1, (y1 - y0 + 1) | 1);
    int32_t dx = 0, dy = 0, sx = 0, sy = -1;
    for (int32_t step = 0; step < side * side; ++step)
    {
        const int32_t x = centreX + dx, y = centreY + dy;
        if (x >= x0 && x <= x1 && y >= y0 && y <= y1 && !AppendCell(x, y, out, count, maximum, true))
            return count;
        // Turns at the ring corners: (0,0), (1,0), (1,1), (0,1), (-1,1) and so on. Steps outside
        // the box are skipped but still walked.
        if (dx == dy || (dx < 0 && dx == -dy) || (dx > 0 && dx == 1 - dy))
        {
            const int32_t turned = -sy;
            sy = sx;
            sx = turned;
        }
        dx += sx;
        dy += sy;
    }
    return count;
}
