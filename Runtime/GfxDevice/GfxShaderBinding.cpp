#include "Runtime/GfxDevice/GfxShaderBinding.h"

#include <atomic>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"

namespace
{
std::atomic<FallbackPropertySheetGetter> s_FallbackGetter{nullptr};
SharedPropertyValuesHooks s_SharedHooks;
} // namespace

void SetSharedPropertyValuesHooks(const SharedPropertyValuesHooks& hooks)
{
    s_SharedHooks = hooks;
}

const SharedPropertyValuesHooks& GetSharedPropertyValuesHooks()
{
    return s_SharedHooks;
}

void SetFallbackPropertySheetGetter(FallbackPropertySheetGetter getter)
{
    s_FallbackGetter.store(getter, std::memory_order_release);
}

const PropertySheetData* GetFallbackPropertySheet()
{
    FallbackPropertySheetGetter getter = s_FallbackGetter.load(std::memory_order_acquire);
    return getter != nullptr ? getter() : nullptr;
}

void SetShadersWithPreparedValues(GfxDevice& device, GpuProgram* const* programs, const PropertyValueSheet* sheet,
                                  const void* parameters)
{
    auto* const* stageParameters = static_cast<GpuProgramParameters* const*>(parameters);
    GpuProgram* stagePrograms[kShaderStageCount] = {};
    GpuProgramParameters* usedParameters[kShaderStageCount] = {};
    const uint8_t* values[kShaderStageCount] = {};
    DynamicArray<uint8_t> buffers[kShaderStageCount] = {
        DynamicArray<uint8_t>(kMemTempAlloc), DynamicArray<uint8_t>(kMemTempAlloc),
        DynamicArray<uint8_t>(kMemTempAlloc), DynamicArray<uint8_t>(kMemTempAlloc),
        DynamicArray<uint8_t>(kMemTempAlloc), DynamicArray<uint8_t>(kMemTempAlloc)};
    const PropertySheetData* fallback = GetFallbackPropertySheet();
    for (int32_t stage = 0; stage < kShaderStageCount && programs != nullptr; ++stage)
    {
        stagePrograms[stage] = programs[stage];
        if (programs[stage] == nullptr || stageParameters == nullptr || stageParameters[stage] == nullptr)
            continue;
        usedParameters[stage] = stageParameters[stage];
        usedParameters[stage]->PrepareValuesFromSources(AsPropertySheetData(sheet), fallback, buffers[stage], 0,
                                                        nullptr, nullptr);
        values[stage] = buffers[stage].Data();
    }
    device.SetShaders(stagePrograms, usedParameters, values);
}
