#include "Runtime/GfxDevice/direct3d/D3DGfxDeviceBase.h"

#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"

namespace
{
constexpr int32_t kDynamicGeometryMode = 2;
constexpr int32_t kDynamicVertexBytes = 4 * 1024 * 1024;
constexpr int32_t kDynamicIndexBytes = 64 * 1024;
} // namespace

DynamicGeometryBuffer* D3DGfxDeviceBase::CreateDynamicGeometryBuffer()
{
    return CreateGenericDynamicGeometryBuffer(this, kDynamicGeometryMode, kDynamicVertexBytes, kDynamicIndexBytes);
}
