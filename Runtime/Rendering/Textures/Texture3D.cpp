#include "Runtime/Rendering/Textures/Texture3D.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void Texture3D::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Texture3D>(registry, {117, "Texture3D"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassTexture3D, &Texture3D::RegisterClass), 0);
} // namespace
