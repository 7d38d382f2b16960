/*
 * Gathers, for each shader stage, the program, its parameter set and a byte buffer of values
 * prepared from the sheet and the fallback sheet, then hands all stages to the device in one
 * SetShaders call.
 */
#include "Runtime/GfxDevice/GfxShaderBinding.h"

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"

// No shader code of this build counts shared values yet.
SORVI_DEFINE_SEAM(SharedPropertyValuesSeam, SharedPropertyValuesInterface, NullSharedPropertyValuesInterface, GfxDevice,
                  kOptional)

void SetShadersWithPreparedValues(GfxDevice& device, GpuProgram* const* programs, const PropertyValueSheet* sheet,
                                  const void* fallbackSheet)
{
    GpuProgram* stagePrograms[kShaderStageCount] = {};
    GpuProgramParameters* usedParameters[kShaderStageCount] = {};
    const uint8_t* values[kShaderStageCount] = {};
    // Declared outside the loop because values[] points into these buffers: their memory has to
    // live until SetShaders has returned.
    DynamicArray<uint8_t> buffers[kShaderStageCount] = {
        DynamicArray<uint8_t>(kMemTempAlloc), DynamicArray<uint8_t>(kMemTempAlloc),
        DynamicArray<uint8_t>(kMemTempAlloc), DynamicArray<uint8_t>(kMemTempAlloc),
        DynamicArray<uint8_t>(kMemTempAlloc), DynamicArray<uint8_t>(kMemTempAlloc)};
    const PropertySheetData* fallback = AsPropertySheetData(static_cast<const PropertyValueSheet*>(fallbackSheet));
    for (int32_t stage = 0; stage < kShaderStageCount && programs != nullptr; ++stage)
    {
        stagePrograms[stage] = programs[stage];
        // A program without parameters is still bound, with null parameters and values; an empty
        // stage passes null for all three.
        if (programs[stage] == nullptr || programs[stage]->parameters == nullptr)
            continue;
        usedParameters[stage] = programs[stage]->parameters;
        usedParameters[stage]->PrepareValuesFromSources(AsPropertySheetData(sheet), fallback, buffers[stage], 0,
                                                        nullptr, nullptr);
        // Taken only after the values are prepared, since filling the buffer may move its storage.
        values[stage] = buffers[stage].Data();
    }
    device.SetShaders(stagePrograms, usedParameters, values);
}
