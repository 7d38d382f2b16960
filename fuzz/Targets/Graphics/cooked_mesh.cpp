// The kit's cooked collision mesh bytes, read as a convex hull and as a
// triangle mesh.

#include <string>

#include "Runtime/Physics3D/Kit/KitCookedBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    CookedConvex convex;
    CookedTriangles triangles;
    (void)ReadCookedConvex(data, size, convex, error);
    if (ReadCookedTriangles(data, size, triangles, error))
        for (uint32_t index : triangles.indices)
            if (index >= triangles.vertices.size())
                __builtin_trap();
    return 0;
}
