#pragma once

// A hashed grid of the boxes agents and obstacles sweep over the prediction
// time: one item per covered cell, queried nearest cells first.
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"

using CrowdHandle = uint64_t;

class NeighbourGrid
{
public:
    void Init(int32_t itemCapacity);
    void Clear(float cellSizeX, float cellSizeZ);
    void AddItem(CrowdHandle handle, float minX, float minZ, float maxX, float maxZ);
    // Handles of the cells the box covers, nearer cells first, each once
    // (items of a single covered cell come in chain order).
    int32_t QueryItems(float minX, float minZ, float maxX, float maxZ, CrowdHandle* out, int32_t maximum) const;

    int32_t GetItemCapacity() const { return int32_t(m_Items.Size()); }
    int32_t GetBucketCount() const { return int32_t(m_Buckets.Size()); }
    int32_t GetItemCount() const { return m_ItemCount; }

private:
    struct Item
    {
        CrowdHandle handle;
        int32_t next;
        int16_t x;
        int16_t y;
    };
    int32_t Bucket(int32_t x, int32_t y) const;
    int32_t CellX(float x) const;
    int32_t CellY(float z) const;
    bool AppendCell(int32_t x, int32_t y, CrowdHandle* out, int32_t& count, int32_t maximum, bool unique) const;

    int32_t m_ItemCount = 0;
    DynamicArray<Item> m_Items{kMemAI};
    DynamicArray<int32_t> m_Buckets{kMemAI};
    float m_InverseCellX = 1.0f;
    float m_InverseCellY = 1.0f;
    int32_t m_MinX = 0xFFFF, m_MinY = 0xFFFF, m_MaxX = -0xFFFF, m_MaxY = -0xFFFF;
};
