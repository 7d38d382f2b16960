#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/PropertySheetData.h"

// A flat sheet of shader property values in the layout the device layer reads.
// STAND-IN: PropertyValueSheet: value setters only; no flattened form, shared copies or colour conversion
class PropertyValueSheet : public PropertySheetData
{
public:
    // Replaces the value of the first property of the kind with the name, or adds one.
    void SetFloat(int32_t nameId, float value) { Set(kShaderPropFloat, nameId, &value); }
    void SetVector(int32_t nameId, const Vector4f& value) { Set(kShaderPropVector, nameId, &value); }
    void SetMatrix(int32_t nameId, const Matrix4x4f& value) { Set(kShaderPropMatrix, nameId, &value); }
    void SetTexture(int32_t nameId, const PropertyTextureValue& value) { Set(kShaderPropTexture, nameId, &value); }

private:
    void Set(int32_t kind, int32_t nameId, const void* value);
};

// The process-wide sheet of global shader properties.
PropertyValueSheet& GetGlobalProperties();

// The global shader property setters of the script bindings. A vector (matrix)
// id that carries the built-in vector (matrix) flag writes the calling
// thread's device's built-in value instead; floats and textures always go to
// the global sheet.
void SetGlobalShaderFloat(int32_t nameId, float value);
void SetGlobalShaderVector(int32_t nameId, const Vector4f& value);
void SetGlobalShaderMatrix(int32_t nameId, const Matrix4x4f& value);
void SetGlobalShaderTexture(int32_t nameId, const PropertyTextureValue& value);
