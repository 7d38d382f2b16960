#include "Runtime/Rendering/Camera/Camera.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void Camera::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Camera>(registry, {20, "Camera"});
}

namespace
{
[[maybe_unused]] const int s_Provided = (ProvideCoreClassRegistration(kCoreClassCamera, &Camera::RegisterClass), 0);
} // namespace
