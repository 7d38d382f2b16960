// The text form of a material curve's attribute.
#include "Runtime/Animation/Legacy/LegacyMaterialAttribute.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr uint32_t kKindFloat = 10;
constexpr uint32_t kKindComponent = 11;
constexpr uint32_t kKindScaleOffset = 12;
} // namespace

// Writes the result only on success, so a failed parse leaves it untouched. "[2]._Color.g" gives
// index 2, name "_Color", kind 11 and component 1.
bool ParseLegacyMaterialAttribute(const char* attribute, LegacyMaterialAttribute& result)
{
    const size_t length = std::strlen(attribute);
    if (length == 0)
        return false;
    const char last = attribute[length - 1];
    const char* property = attribute;
    int32_t materialIndex = 0;
    if (attribute[0] == '[')
    {
        const char* dot = std::strchr(attribute, '.');
        if (dot == nullptr)
            return false;
        // Out-of-range indices clamp; the writer skips indices past the renderer's materials.
        const long index = std::strtol(attribute + 1, nullptr, 10);
        materialIndex = static_cast<int32_t>(index < INT32_MIN ? INT32_MIN : index > INT32_MAX ? INT32_MAX : index);
        property = dot + 1;
    }
    const char* dot = std::strchr(property, '.');
    uint32_t kind = kKindFloat;
    uint32_t component = 0;
    String name(kMemAnimation);
    if (dot == nullptr)
        name = property;
    else
    {
        name.Assign(property, static_cast<size_t>(dot - property));
        // Apart from "r", only the first letter after the dot is examined, so "_Color.green" also
        // selects component 1.
        switch (dot[1])
        {
        case 'a':
        case 'w':
            kind = kKindComponent, component = 3;
            break;
        case 'b':
        case 'z':
            kind = kKindComponent, component = 2;
            break;
        case 'g':
        case 'y':
            kind = kKindComponent, component = 1;
            break;
        case 'x':
            kind = kKindComponent, component = 0;
            break;
        case 'r':
            // "_Color.r" passes, while "_Color.rgb" is rejected instead of being taken as the red
            // component.
            if (last != 'r')
                return false;
            kind = kKindComponent, component = 0;
            break;
        case 'o':
            // The last character of the whole attribute tells the pair apart: "_MainTex.offset.x"
            // gives 2, and any other ending gives 3.
            kind = kKindScaleOffset, component = last == 'x' ? 2 : 3;
            break;
        case 's':
            kind = kKindScaleOffset, component = last == 'x' ? 0 : 1;
            break;
        default:
            return false;
        }
    }
    // Catches text such as ".x", where a component is given but no property.
    if (name.Empty())
        return false;
    result.name = name;
    result.materialIndex = materialIndex;
    result.kind = kind;
    result.component = component;
    return true;
}
