#pragma once

// The record the guided-transfer target reads, and an older layout of it the
// seed writer stores: renamed types, reordered, added and removed fields,
// arrays of plain and of compound elements, a string.

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"

struct GuidedPoint
{
    float x = 0;
    float y = 0;
    static const char* GetTypeString() { return "Point"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct GuidedRecord
{
    int32_t count = 0;
    float ratio = 0;
    String name{kMemSerialization};
    DynamicArray<int32_t> values{kMemSerialization};
    DynamicArray<GuidedPoint> points{kMemSerialization};
    int16_t small = 0;
    uint64_t big = 0;
    bool flag = false;
    static const char* GetTypeString() { return "GuidedRecord"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(name, "name");
        transfer.Transfer(values, "values");
        transfer.Transfer(points, "points");
        transfer.Transfer(small, "small");
        transfer.Transfer(big, "big");
        transfer.Transfer(flag, "flag");
        transfer.Align();
    }
};

// The same record as an older version stored it.
struct OldGuidedRecord
{
    float count = 3.5f;  // now an int
    int32_t ratio = 2;   // now a float
    int32_t removed = 9; // no longer read
    DynamicArray<float> values{kMemSerialization};
    String name{kMemSerialization};
    DynamicArray<GuidedPoint> points{kMemSerialization};
    uint8_t flag = 1;
    static const char* GetTypeString() { return "GuidedRecord"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(removed, "removed");
        transfer.Transfer(values, "values");
        transfer.Transfer(name, "name");
        transfer.Transfer(points, "points");
        transfer.Transfer(flag, "flag");
        transfer.Align();
    }
};
