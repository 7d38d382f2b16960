#include "Runtime/Rendering/Shaders/ScriptMapper.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void ScriptMapper::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<ScriptMapper>(registry, {94, "ScriptMapper"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassScriptMapper, &ScriptMapper::RegisterClass), 0);
} // namespace
