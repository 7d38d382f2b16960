#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"

class GfxDevice;
class GpuProgram;
class GpuProgramParameters;
class PropertySheetData;

// SetShadersMainThread (programs, sheet, further argument) binds the six
// stage programs of a pass (index = shader stage, 0 unused or the whole
// OpenGL program), each with the parameters it carries. The further argument
// is the fallback sheet (the global shader properties, a PropertyValueSheet,
// may be null): values the sheet lacks come from it, the device's built-ins
// or the defaults.

// The device layer's view of a shader property sheet: its flat sheet data
// (the sheet class derives from it first).
inline const PropertySheetData* AsPropertySheetData(const PropertyValueSheet* sheet)
{
    return reinterpret_cast<const PropertySheetData*>(sheet);
}

// The reference count of shared property values (ApplyShaderPropertiesShared),
// installed by the shader code. A recording client takes one reference per
// recorded use and the worker drops it once applied; a display list holds
// its own until it is destroyed. While none is installed the client applies
// the values on the real device at once.
class SharedPropertyValuesInterface
{
public:
    virtual void AddRef(SharedPropertyValues* values) = 0;
    virtual void Release(SharedPropertyValues* values) = 0;

protected:
    ~SharedPropertyValuesInterface() = default;
};

class NullSharedPropertyValuesInterface final : public SharedPropertyValuesInterface
{
public:
    void AddRef(SharedPropertyValues*) override {}
    void Release(SharedPropertyValues*) override {}
};

Seam<SharedPropertyValuesInterface>& SharedPropertyValuesSeam();

// The shared SetShadersMainThread of the devices that take prepared values
// through SetShaders: packs the stages' values from the sheet and the
// fallback into one temporary buffer (PrepareStageParameterValues) and calls
// device.SetShaders.
void SetShadersWithPreparedValues(GfxDevice& device, GpuProgram* const* programs, const PropertyValueSheet* sheet,
                                  const void* fallback);

// The parameter values of a draw's six shader stages, packed one after the
// other into buffer, which grows (what it held stays in front): for each
// stage with an entry, the entry's program and parameters, and its values
// for the properties (missing ones from the context sheet, the global shader
// properties, then the device's built-ins and the defaults); the three
// outputs of a stage without one are null. The value pointers are taken only
// once every stage is written, since the buffer may move while it grows.
// Returns buffer.
DynamicArray<uint8_t>& PrepareStageParameterValues(DynamicArray<uint8_t>& buffer,
                                                   GpuProgram* outPrograms[kShaderStageCount],
                                                   GpuProgramParameters* outParameters[kShaderStageCount],
                                                   const uint8_t* outValues[kShaderStageCount],
                                                   GpuProgram* const stageEntries[kShaderStageCount],
                                                   const PropertyValueSheet* properties, const void* context);
