#include "Runtime/Rendering/Camera/GUIElement.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void GUIElement::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<GUIElement>(registry, {133, "GUIElement", "", true});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassGUIElement, &GUIElement::RegisterClass), 0);
} // namespace
