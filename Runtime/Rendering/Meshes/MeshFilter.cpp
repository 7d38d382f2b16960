/*
 * Registers MeshFilter under type number 33, handing the registration function to the core class
 * table during static initialisation.
 */
#include "Runtime/Rendering/Meshes/MeshFilter.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void MeshFilter::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<MeshFilter>(registry, {33, "MeshFilter"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassMeshFilter, &MeshFilter::RegisterClass), 0);
} // namespace
