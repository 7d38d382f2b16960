/*
 * Fills a property sheet with the default values a shader declares, going through its properties
 * in order and choosing the setter by type.
 */
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/SerializedShader.h"

void SerializedProperties::BuildDefaultSheet(PropertyValueSheet& sheet) const
{
    for (const SerializedProperty& prop : m_Props)
    {
        FastPropertyName id;
        id.Init(prop.m_Name.CStr());
        // Only this one bit counts: flags 0x21 give kSetGamma, flags 0x01 give 0.
        const uint32_t gamma = (prop.m_Flags & SerializedProperty::kFlagGamma) != 0 ? PropertyValueSheet::kSetGamma : 0;
        const Vector4f value(prop.m_DefValue[0], prop.m_DefValue[1], prop.m_DefValue[2], prop.m_DefValue[3]);
        switch (prop.m_Type)
        {
        // Colours pass kSetGamma whatever their flags say.
        case kSerializedPropColor:
            sheet.SetVector(id, value, PropertyValueSheet::kSetGamma);
            break;
        case kSerializedPropVector:
            sheet.SetVector(id, value, gamma);
            break;
        // Both scalar types use just the first of the four stored numbers.
        case kSerializedPropFloat:
        case kSerializedPropRange:
            sheet.SetFloat(id, prop.m_DefValue[0], gamma);
            break;
        case kSerializedPropTexture:
            sheet.AddTextureFromDeclaration(id, prop.m_DefTexture.m_TexDim, prop.m_DefTexture.m_DefaultName.CStr());
            break;
        // An unknown type adds nothing.
        default:
            break;
        }
    }
}
