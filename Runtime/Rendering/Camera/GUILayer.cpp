/*
 * Registers the GUILayer behaviour in the type registry under ID 92.
 */
#include "Runtime/Rendering/Camera/GUILayer.h"

#include "Runtime/Objects/TypeRegistry.h"

void GUILayer::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<GUILayer>(registry, {92, "GUILayer"});
}
