#include "Runtime/Rendering/Camera/FlareLayer.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void FlareLayer::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<FlareLayer>(registry, {124, "FlareLayer"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassFlareLayer, &FlareLayer::RegisterClass), 0);
} // namespace
