#include "Runtime/Rendering/Renderers/QualitySettings.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void QualitySettings::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<QualitySettings>(registry, {47, "QualitySettings"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassQualitySettings, &QualitySettings::RegisterClass), 0);
} // namespace
