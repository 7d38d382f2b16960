#include "Runtime/Rendering/Shaders/Shader.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void Shader::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Shader>(registry, {48, "Shader"});
}

namespace
{
[[maybe_unused]] const int s_Provided = (ProvideCoreClassRegistration(kCoreClassShader, &Shader::RegisterClass), 0);
} // namespace
