#include "Runtime/Rendering/Shaders/ComputeShader.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void ComputeShader::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<ComputeShader>(registry, {72, "ComputeShader"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassComputeShader, &ComputeShader::RegisterClass), 0);
} // namespace
