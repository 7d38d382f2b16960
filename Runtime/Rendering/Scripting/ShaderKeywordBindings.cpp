/*
 * Connects three managed shader keyword calls to the shader global state. A name table and a
 * function table run in parallel, and ProvideShaderKeywordBindings hands both over for
 * registration. The handlers fetch the state anew on each call, so they may run before it exists,
 * and they pass on a converted engine string that lives just until the call ends.
 */
#include "Runtime/Rendering/Scripting/ShaderKeywordBindings.h"

#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

namespace
{
// Entry i names the function at entry i of kBindingFunctions, so both tables change together and
// keep their closing null.
const char* const kBindingNames[] = {"SorviEngine.Shader::EnableKeyword", "SorviEngine.Shader::DisableKeyword",
                                     "SorviEngine.Shader::IsKeywordEnabled", nullptr};
const void* const kBindingFunctions[] = {reinterpret_cast<const void*>(&Shader_EnableKeyword),
                                         reinterpret_cast<const void*>(&Shader_DisableKeyword),
                                         reinterpret_cast<const void*>(&Shader_IsKeywordEnabled), nullptr};
} // namespace

void ProvideShaderKeywordBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}

void Shader_EnableKeyword(ScriptingStringPtr name)
{
    if (ShaderGlobalState* state = GetShaderGlobalState())
        state->EnableKeyword(ScriptingStringToEngineString(name).CStr());
}

void Shader_DisableKeyword(ScriptingStringPtr name)
{
    if (ShaderGlobalState* state = GetShaderGlobalState())
        state->DisableKeyword(ScriptingStringToEngineString(name).CStr());
}

bool Shader_IsKeywordEnabled(ScriptingStringPtr name)
{
    ShaderGlobalState* state = GetShaderGlobalState();
    return state != nullptr && state->IsKeywordEnabled(ScriptingStringToEngineString(name).CStr());
}

const char* const* GetShaderKeywordBindingNames()
{
    return kBindingNames;
}
