/*
 * Registers GUIElement in the type registry as abstract, under ID 133.
 */
#include "Runtime/Rendering/Camera/GUIElement.h"

#include "Runtime/Objects/TypeRegistry.h"

void GUIElement::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<GUIElement>(registry, {133, "GUIElement", "", true});
}
