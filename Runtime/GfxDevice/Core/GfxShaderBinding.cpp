/*
 * Gathers the programs, parameters and packed property values of a draw's shader stages and hands
 * them to the device. SetShadersWithPreparedValues owns the temporary buffer and the three
 * per-stage arrays; PrepareStageParameterValues fills them in two passes, first appending values
 * and noting offsets, then turning the offsets into pointers.
 */
#include "Runtime/GfxDevice/Core/GfxShaderBinding.h"

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"

// The shader code's sheets count their references.
SORVI_DEFINE_SEAM(SharedPropertyValuesSeam, SharedPropertyValuesInterface, NullSharedPropertyValuesInterface, GfxDevice,
                  OptionalUntil(Rendering))

DynamicArray<uint8_t>& PrepareStageParameterValues(DynamicArray<uint8_t>& buffer,
                                                   GpuProgram* outPrograms[kShaderStageCount],
                                                   GpuProgramParameters* outParameters[kShaderStageCount],
                                                   const uint8_t* outValues[kShaderStageCount],
                                                   GpuProgram* const stageEntries[kShaderStageCount],
                                                   const PropertyValueSheet* properties, const void* context)
{
    size_t offsets[kShaderStageCount] = {};
    // The untyped context must really point to a PropertyValueSheet or be null, as the cast checks
    // nothing.
    const PropertySheetData* fallback = AsPropertySheetData(static_cast<const PropertyValueSheet*>(context));
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
    {
        outPrograms[stage] = nullptr;
        outParameters[stage] = nullptr;
        outValues[stage] = nullptr;
        GpuProgram* entry = stageEntries != nullptr ? stageEntries[stage] : nullptr;
        if (entry == nullptr)
            continue;
        // The offset is taken before the stage appends. If the buffer holds 100 bytes and the
        // first stage appends 40, the offsets are 100 and 140. A program without parameters
        // appends nothing, so its offset equals that of the next packed stage.
        offsets[stage] = buffer.Size();
        if (entry->parameters != nullptr)
            entry->parameters->PrepareValuesFromSources(AsPropertySheetData(properties), fallback, buffer, 0, nullptr,
                                                        nullptr);
        outPrograms[stage] = entry;
        outParameters[stage] = entry->parameters;
    }
    // Pointers only now: the buffer may have moved while it grew.
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
        if (outPrograms[stage] != nullptr)
            outValues[stage] = buffer.Data() + offsets[stage];
    return buffer;
}

void SetShadersWithPreparedValues(GfxDevice& device, GpuProgram* const* programs, const PropertyValueSheet* sheet,
                                  const void* fallbackSheet)
{
    GpuProgram* stagePrograms[kShaderStageCount];
    GpuProgramParameters* usedParameters[kShaderStageCount];
    const uint8_t* values[kShaderStageCount];
    // The value pointers lead into this buffer, which is freed on return, so they are good for the
    // SetShaders call and no longer.
    DynamicArray<uint8_t> buffer(kMemTempAlloc);
    PrepareStageParameterValues(buffer, stagePrograms, usedParameters, values, programs, sheet, fallbackSheet);
    device.SetShaders(stagePrograms, usedParameters, values);
}
