#include "Runtime/Rendering/Camera/GUITexture.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void GUITexture::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<GUITexture>(registry, {131, "GUITexture"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassGUITexture, &GUITexture::RegisterClass), 0);
} // namespace
