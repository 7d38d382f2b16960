#include "Runtime/Rendering/Textures/Cubemap.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void Cubemap::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Cubemap>(registry, {89, "Cubemap"});
}

namespace
{
[[maybe_unused]] const int s_Provided = (ProvideCoreClassRegistration(kCoreClassCubemap, &Cubemap::RegisterClass), 0);
} // namespace
