#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

void Mesh::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Mesh>(registry, {43, "Mesh"});
}

namespace
{
[[maybe_unused]] const int s_Provided = (ProvideCoreClassRegistration(kCoreClassMesh, &Mesh::RegisterClass), 0);
} // namespace
