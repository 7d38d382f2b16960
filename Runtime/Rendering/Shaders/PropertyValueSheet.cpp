#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
PropertyValueSheet s_GlobalProperties;

constexpr uint32_t kFlagMask = 0xC0000000u;
constexpr uint32_t kVectorFlag = 0x40000000u;
constexpr uint32_t kMatrixFlag = 0x80000000u;

// The built-in index of an id with exactly the flag, -1 otherwise.
int32_t BuiltinIndex(int32_t nameId, uint32_t flag, int32_t count)
{
    const uint32_t id = static_cast<uint32_t>(nameId);
    if ((id & kFlagMask) != flag)
        return -1;
    const int32_t index = static_cast<int32_t>(id & ~kFlagMask);
    return index < count ? index : -1;
}
} // namespace

void PropertyValueSheet::Set(int32_t kind, int32_t nameId, const void* value)
{
    const int32_t position = Find(kind, nameId);
    if (position < 0)
    {
        AddProperty(kind, nameId, value, 0);
        return;
    }
    memcpy(GetMutableValue(position), value, size_t(ElementSize(kind)));
}

PropertyValueSheet& GetGlobalProperties()
{
    return s_GlobalProperties;
}

void SetGlobalShaderFloat(int32_t nameId, float value)
{
    s_GlobalProperties.SetFloat(nameId, value);
}

void SetGlobalShaderVector(int32_t nameId, const Vector4f& value)
{
    GfxDevice* device = GetGfxDevice();
    const int32_t index = BuiltinIndex(nameId, kVectorFlag, kBuiltinShaderVectorParamCount);
    if (index >= 0 && device != nullptr)
        device->GetBuiltinParamValues().vectors[index] = value;
    else if (index < 0)
        s_GlobalProperties.SetVector(nameId, value);
}

void SetGlobalShaderMatrix(int32_t nameId, const Matrix4x4f& value)
{
    GfxDevice* device = GetGfxDevice();
    const int32_t index = BuiltinIndex(nameId, kMatrixFlag, kBuiltinShaderMatrixParamCount);
    if (index >= 0 && device != nullptr)
        device->GetBuiltinParamValues().matrices[index] = value;
    else if (index < 0)
        s_GlobalProperties.SetMatrix(nameId, value);
}

void SetGlobalShaderTexture(int32_t nameId, const PropertyTextureValue& value)
{
    s_GlobalProperties.SetTexture(nameId, value);
}
