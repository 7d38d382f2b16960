#include "Runtime/Rendering/Textures/SparseTexture.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void SparseTexture::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<SparseTexture>(registry, {171, "SparseTexture"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassSparseTexture, &SparseTexture::RegisterClass), 0);
} // namespace
