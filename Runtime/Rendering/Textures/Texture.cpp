#include "Runtime/Rendering/Textures/Texture.h"

Texture::Texture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

void Texture::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Texture>(registry, {27, "Texture", "", true});
}
