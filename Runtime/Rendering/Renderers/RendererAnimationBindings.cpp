/*
 * Turns the text attributes of animation curves into reads and writes on a renderer.
 * GenerateBinding parses the text into a 32-bit word, BindValue checks the target and copies that
 * word into the bound curve, and the getters and setters decode it again at each call. What
 * belongs to one curve lives in its BoundCurve, so the handlers hold no state and one constant
 * object of each kind serves all curves. GetRendererAnimationBinding picks the handler by class
 * number.
 */
#include "Runtime/Rendering/Renderers/RendererAnimationBindings.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/Core/PropertySheetData.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

namespace
{
// The cast is repeated at each access. The handlers take null as a missing target: reads then give
// zero and writes do nothing.
Renderer* TargetOf(const BoundCurve& bind)
{
    return bind.targetObject != nullptr ? ObjectCast<Renderer>(bind.targetObject) : nullptr;
}

// What the handlers share: no float or pointer access unless they offer it.
class RendererBinding : public AnimationBindingInterface
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    // A null result refuses the binding and leaves outBind untouched. Otherwise the result is the
    // type of the curve's values, taken from the virtual ValueType, so a handler for another type
    // overrides just that.
    const TypeDescriptor* BindValue(Object* target, const CurveBinding& binding, BoundCurve& outBind) const override
    {
        if (target == nullptr || ObjectCast<Renderer>(target) == nullptr)
            return nullptr;
        outBind.targetObject = target;
        // The word keeps its bits but becomes signed. A float material property has the top bit
        // set and so turns negative here, which is why MaterialPropertyBinding casts back to
        // unsigned before it shifts.
        outBind.boundPropertyIndex = static_cast<int32_t>(binding.attribute);
        return ValueType();
    }
    String SerializedPropertyPathToCurveAttribute(Object&, const char* propertyPath) const override
    {
        return String(propertyPath);
    }
    String CurveAttributeToSerializedPath(const BoundCurve&) const override { return String(""); }

protected:
    virtual const TypeDescriptor* ValueType() const { return TypeOf<float>(); }
};

// "m_Materials.Array.data[<index>]": the material slot of that index.
class MaterialReferenceBinding : public RendererBinding
{
public:
    bool GenerateBinding(const String& attribute, bool, CurveBinding& outBinding) const override
    {
        static const char kPrefix[] = "m_Materials.Array.data[";
        const char* text = attribute.CStr();
        // sizeof counts the terminator, so one is taken off to compare the visible characters
        // alone.
        if (strncmp(text, kPrefix, sizeof(kPrefix) - 1) != 0)
            return false;
        const char* open = strchr(text, '[');
        const char* close = strchr(text, ']');
        if (open == nullptr || close == nullptr || close < open)
            return false;
        // strtoul stops at the closing bracket: "m_Materials.Array.data[2]" gives attribute 2.
        outBinding.attribute = static_cast<uint32_t>(strtoul(open + 1, nullptr, 10));
        return true;
    }
    int32_t GetPPtrValue(const BoundCurve& bind) const override
    {
        Renderer* renderer = TargetOf(bind);
        // BindValue accepts any index, so the range is checked here against the current material
        // count. An index too large for int32_t arrives negative and is caught by the first test.
        if (renderer == nullptr || bind.boundPropertyIndex < 0 ||
            bind.boundPropertyIndex >= renderer->GetMaterialCount())
            return 0;
        return renderer->GetMaterial(bind.boundPropertyIndex).GetInstanceID();
    }
    void SetPPtrValue(const BoundCurve& bind, int32_t value) const override
    {
        Renderer* renderer = TargetOf(bind);
        // A write outside the current slots is dropped, so a curve replaces materials but does not
        // add slots.
        if (renderer != nullptr && bind.boundPropertyIndex >= 0 &&
            bind.boundPropertyIndex < renderer->GetMaterialCount())
            renderer->SetMaterialAtIndex(value, bind.boundPropertyIndex);
    }

protected:
    const TypeDescriptor* ValueType() const override { return TypeOf<Material>(); }
};

// "material.<name>" (a float) or "material.<name>.<r|g|b|a|x|y|z|w>" (a
// colour or vector component), written into the renderer's property block.
class MaterialPropertyBinding : public RendererBinding
{
public:
    // Packs hash, component and kind into one word. "material._Color.g" is found at position 1,
    // giving kind 1 and component 1, so the bits above the hash are 0x50000000. "material._Size.z"
    // is at position 6, giving kind 0 and component 2, so 0x20000000. A plain "material._Gloss"
    // has kind 2 and gives 0x80000000.
    bool GenerateBinding(const String& attribute, bool, CurveBinding& outBinding) const override
    {
        using namespace MaterialBindingWord;
        static const char kPrefix[] = "material.";
        const char* text = attribute.CStr();
        if (strncmp(text, kPrefix, sizeof(kPrefix) - 1) != 0)
            return false;
        String name(text + sizeof(kPrefix) - 1);
        uint32_t kind = kKindFloat;
        uint32_t component = 0;
        const char* dot = strchr(name.CStr(), '.');
        if (dot != nullptr)
        {
            // Exactly one character must follow the dot. Testing dot[1] first keeps dot[2] inside
            // the string, and it also keeps the terminator away from strchr below, which would
            // match the end of kComponents.
            if (dot[1] == '\0' || dot[2] != '\0')
                return false;
            static const char kComponents[] = "rgbaxyzw";
            const char* found = strchr(kComponents, dot[1]);
            if (found == nullptr)
                return false;
            const int position = static_cast<int>(found - kComponents);
            kind = position < 4 ? kKindColor : kKindVector;
            component = static_cast<uint32_t>(position % 4);
            // dot points into the old text of name, so the length is taken before the assignment
            // and dot must not be used after it.
            name = String(name.CStr(), static_cast<size_t>(dot - name.CStr()), kMemString);
        }
        // The name becomes a shader property name so that its hash resolves.
        FastPropertyName id;
        id.Init(name.CStr());
        // The hash is cut to its low 28 bits to make room for the component in bits 28 and 29 and
        // the kind in bits 30 and 31. The accessors look the property up by this shortened hash.
        outBinding.attribute =
            (GetPropertyNameHash(name.CStr()) & kHashMask) | (component << kComponentShift) | (kind << kKindShift);
        return true;
    }

    // Reads from the renderer's property block alone. A missing renderer, block, property or entry
    // gives 0.
    float GetFloatValue(const BoundCurve& bind) const override
    {
        using namespace MaterialBindingWord;
        Renderer* renderer = TargetOf(bind);
        const uint32_t word = static_cast<uint32_t>(bind.boundPropertyIndex);
        FastPropertyName id;
        id.index = GetPropertyIDFromNameHash(word & kHashMask);
        const PropertyValueSheet* block = renderer != nullptr ? renderer->GetPropertyBlockPointer() : nullptr;
        if (block == nullptr || !id.IsValid())
            return 0.0f; // materials hold no values of their own yet
        const uint32_t kind = word >> kKindShift;
        if (kind == kKindFloat)
        {
            const int32_t entry = block->Find(kShaderPropFloat, id);
            return entry >= 0 ? block->GetFloat(entry) : 0.0f;
        }
        // Colours and vectors are stored alike as vector entries, so from here on the two kinds
        // need no telling apart.
        const int32_t entry = block->Find(kShaderPropVector, id);
        if (entry < 0)
            return 0.0f;
        const Vector4f value = block->GetVector(entry);
        const float components[4] = {value.x, value.y, value.z, value.w};
        // After the shift the kind bits still sit above the component, and the mask removes them:
        // 0x50000000 shifts to 5, and 5 & 3 picks component 1, the y or green value.
        return components[(word >> kComponentShift) & 3u];
    }

    void SetFloatValue(const BoundCurve& bind, float value) const override
    {
        using namespace MaterialBindingWord;
        Renderer* renderer = TargetOf(bind);
        const uint32_t word = static_cast<uint32_t>(bind.boundPropertyIndex);
        FastPropertyName id;
        id.index = GetPropertyIDFromNameHash(word & kHashMask);
        // Tested before the writable block is requested, so a curve whose property does not
        // resolve leaves the renderer's block alone.
        if (renderer == nullptr || !id.IsValid())
            return;
        PropertyValueSheet& block = renderer->GetWritablePropertyBlock();
        if ((word >> kKindShift) == kKindFloat)
            block.SetFloat(id, value);
        else
            block.SetVectorComponent(id, static_cast<int>((word >> kComponentShift) & 3u), value, Vector4f());
        // Must follow the write, whichever branch made it, so that the block's hash covers the new
        // value.
        block.ComputeHash();
    }
};

// m_ReceiveShadows as 1 or 0.
class ReceiveShadowsBinding : public RendererBinding
{
public:
    // There is a single setting to address, so the match is the whole result and outBinding is
    // left as it came.
    bool GenerateBinding(const String& attribute, bool, CurveBinding&) const override
    {
        return strcmp(attribute.CStr(), "m_ReceiveShadows") == 0;
    }
    float GetFloatValue(const BoundCurve& bind) const override
    {
        Renderer* renderer = TargetOf(bind);
        return renderer != nullptr && renderer->GetReceiveShadows() ? 1.0f : 0.0f;
    }
    void SetFloatValue(const BoundCurve& bind, float value) const override
    {
        // Values within 0.001 of zero count as off, on either side: 0.0005 turns shadows off,
        // while 0.5 and -1 turn them on.
        if (Renderer* renderer = TargetOf(bind))
            renderer->SetReceiveShadows(value > 0.001f || value < -0.001f);
    }
};

const MaterialReferenceBinding s_MaterialReferences;
const MaterialPropertyBinding s_MaterialProperties;
const ReceiveShadowsBinding s_ReceiveShadows;
} // namespace

// The result points to a static object of this file, so callers share it and must not delete it.
const AnimationBindingInterface* GetRendererAnimationBinding(int handlerClass)
{
    switch (handlerClass)
    {
    case kRendererBindingMaterialReference:
        return &s_MaterialReferences;
    case kRendererBindingMaterialProperty:
        return &s_MaterialProperties;
    case kRendererBindingReceiveShadows:
        return &s_ReceiveShadows;
    default:
        return nullptr;
    }
}
