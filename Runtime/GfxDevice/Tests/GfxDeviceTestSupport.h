#pragma once

#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/LoggingGfxDevice.h"

// A logging device that reports a chosen graphics API.
class ApiLoggingGfxDevice : public LoggingGfxDevice
{
public:
    explicit ApiLoggingGfxDevice(GraphicsApiKind api) { m_Renderer = api; }
};

// A small stand-in for the property name registry of the shader code: the
// built-in names with their flag bits, a fixed list of others, -1 for the rest.
inline const char* const* TestPropertyNames()
{
    static const char* const names[] = {"",        "_Float",  "_Color", "_Matrix",  "_MainTex", "_Buffer",
                                        "_Floats", "_Vector", "_Other", "_BumpMap", "_Cube",    nullptr};
    return names;
}

inline int32_t TestPropertyId(const char* name)
{
    int32_t index = -1;
    if (FindBuiltinVector(name, &index))
        return int32_t(0x40000000u | uint32_t(index));
    if (FindBuiltinMatrix(name, &index))
        return int32_t(0x80000000u | uint32_t(index));
    if (FindBuiltinTexture(name, &index))
        return int32_t(0xC0000000u | uint32_t(index));
    const char* const* names = TestPropertyNames();
    for (int32_t i = 0; names[i] != nullptr; ++i)
        if (strcmp(names[i], name) == 0)
            return i;
    return -1;
}

inline void InstallTestPropertyNames()
{
    BuildBuiltinShaderParamNames();
    SetShaderPropertyNameResolver(&TestPropertyId);
}
