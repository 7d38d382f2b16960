// SorviEngine.ProceduralMaterial and ProceduralTexture: inputs by name, the
// output cache, rebuilds and loading, generated textures and their pixels.
// The material's own operations apply the frozen rule before they change
// anything.
#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/ProceduralMaterials/SubstanceTypes.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "modules/Core/CoreBindingFunctions.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
// Returns null after raising for a missing material, so the callers below test the result before
// they use it.
ProceduralMaterial* MaterialOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<ProceduralMaterial>(self);
}

// Same contract as MaterialOf, for textures.
ProceduralTexture* TextureOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<ProceduralTexture>(self);
}

// Calls the material's operation with the input name as an engine text.
template <class Result, class Call> Result WithName(ScriptingObjectPtr self, ScriptingStringPtr name, Call call)
{
    // With no material the call is not made and the result is the zero value of its type: false,
    // 0, 0.0f or a null pointer.
    ProceduralMaterial* material = MaterialOf(self);
    if (material == nullptr)
        return Result();
    // Kept in a named local because the call receives a pointer into it. That pointer is valid
    // until the call returns, so an operation must not hold on to it.
    const String text = ScriptingStringToUTF8(name);
    return call(*material, text.CStr());
}

// Keeps null away from GetScriptingWrapper: no native object means a null script reference.
ScriptingObjectPtr Wrapper(Object* object)
{
    return object != nullptr ? GetScriptingWrapper(object) : nullptr;
}
} // namespace

// Statics
void ProceduralMaterial_StopRebuilds()
{
    // Without a substance system there is nothing to stop, and the call does nothing.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->StopAll();
}
int32_t ProceduralMaterial_get_substanceProcessorUsage()
{
    SubstanceSystem* system = GetSubstanceSystem();
    // 0 stands for a missing system, so a caller cannot tell that case from a stored 0.
    return system != nullptr ? system->GetProcessorUsage() : 0;
}
void ProceduralMaterial_set_substanceProcessorUsage(int32_t usage)
{
    // The value is handed on unchecked; any limits are up to the system.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->SetProcessorUsage(usage);
}

// Inputs
bool ProceduralMaterial_HasProceduralProperty(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The pattern for the input functions: WithName resolves the material and converts the name,
    // and the lambda picks the operation.
    return WithName<bool>(self, name, [](ProceduralMaterial& m, const char* n) { return m.HasProceduralProperty(n); });
}
bool ProceduralMaterial_IsProceduralPropertyVisible(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return WithName<bool>(self, name,
                          [](ProceduralMaterial& m, const char* n) { return m.IsProceduralPropertyVisible(n); });
}
bool ProceduralMaterial_GetProceduralBoolean(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // False is also the result after the raise for a missing material.
    return WithName<bool>(self, name, [](ProceduralMaterial& m, const char* n) { return m.GetProceduralBoolean(n); });
}
float ProceduralMaterial_GetProceduralFloat(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return WithName<float>(self, name, [](ProceduralMaterial& m, const char* n) { return m.GetProceduralFloat(n); });
}
int32_t ProceduralMaterial_GetProceduralEnum(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return WithName<int32_t>(self, name, [](ProceduralMaterial& m, const char* n) { return m.GetProceduralEnum(n); });
}
void ProceduralMaterial_INTERNAL_CALL_GetProceduralVector(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                          float* value)
{
    // Operations without a result use WithName with int and drop the 0. The lambda runs before
    // WithName returns, so capturing the parameters by reference is valid.
    WithName<int>(self, name,
                  [&](ProceduralMaterial& m, const char* n)
                  {
                      m.GetProceduralVector(n, value);
                      return 0;
                  });
}
ScriptingObjectPtr ProceduralMaterial_GetProceduralTexture(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The native texture is wrapped inside the lambda, so an input without a texture gives scripts
    // null.
    return WithName<ScriptingObjectPtr>(
        self, name, [](ProceduralMaterial& m, const char* n) { return Wrapper(m.GetProceduralTexture(n)); });
}
void ProceduralMaterial_SetProceduralBoolean(ScriptingObjectPtr self, ScriptingStringPtr name, bool value)
{
    // There is no frozen test in the setters here: each call is forwarded, and the material
    // decides whether it takes effect.
    WithName<int>(self, name,
                  [&](ProceduralMaterial& m, const char* n)
                  {
                      m.SetProceduralBoolean(n, value);
                      return 0;
                  });
}
void ProceduralMaterial_SetProceduralFloat(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    WithName<int>(self, name,
                  [&](ProceduralMaterial& m, const char* n)
                  {
                      m.SetProceduralFloat(n, value);
                      return 0;
                  });
}
// The pointer is passed through as it is. Its length is not known here, so the caller must supply
// as many floats as the material reads.
void ProceduralMaterial_INTERNAL_CALL_SetProceduralVector(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                          const float* value)
{
    WithName<int>(self, name,
                  [&](ProceduralMaterial& m, const char* n)
                  {
                      m.SetProceduralVector(n, value);
                      return 0;
                  });
}
// Takes the same kind of float pointer as the vector setter but goes to the material's colour
// operation, so the two are not interchangeable.
void ProceduralMaterial_INTERNAL_CALL_SetProceduralColor(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                         const float* value)
{
    WithName<int>(self, name,
                  [&](ProceduralMaterial& m, const char* n)
                  {
                      m.SetProceduralColor(n, value);
                      return 0;
                  });
}
void ProceduralMaterial_SetProceduralEnum(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t value)
{
    WithName<int>(self, name,
                  [&](ProceduralMaterial& m, const char* n)
                  {
                      m.SetProceduralEnum(n, value);
                      return 0;
                  });
}
void ProceduralMaterial_SetProceduralTexture(ScriptingObjectPtr self, ScriptingStringPtr name,
                                             ScriptingObjectPtr texture)
{
    // A texture argument may be null, unlike self. A missing texture and one that is not a
    // Texture2D both become a null engine texture, which is passed on to the material without a
    // raise.
    Texture2D* engineTexture =
        texture != nullptr ? ObjectCast<Texture2D>(ScriptingObjectGetNativeObject(texture)) : nullptr;
    WithName<int>(self, name,
                  [&](ProceduralMaterial& m, const char* n)
                  {
                      m.SetProceduralTexture(n, engineTexture);
                      return 0;
                  });
}
bool ProceduralMaterial_IsProceduralPropertyCached(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return WithName<bool>(self, name,
                          [](ProceduralMaterial& m, const char* n) { return m.IsProceduralPropertyCached(n); });
}
void ProceduralMaterial_CacheProceduralProperty(ScriptingObjectPtr self, ScriptingStringPtr name, bool value)
{
    WithName<int>(self, name,
                  [&](ProceduralMaterial& m, const char* n)
                  {
                      // Switches caching for this one input by name; ClearCache below acts on the
                      // material as a whole.
                      m.CacheProceduralProperty(n, value);
                      return 0;
                  });
}
void ProceduralMaterial_ClearCache(ScriptingObjectPtr self)
{
    if (ProceduralMaterial* material = MaterialOf(self))
        material->ClearCache();
}

// One description per input, in input order: ten fields read by name.
ScriptingArrayPtr ProceduralMaterial_GetProceduralPropertyDescriptions(ScriptingObjectPtr self)
{
    ProceduralMaterial* material = MaterialOf(self);
    if (material == nullptr)
        return nullptr;
    // Held by reference, so the list must not change while the descriptions are built from it.
    const SubstanceInputs& inputs = material->GetInputs();
    ScriptingClassPtr klass = EngineClass("SorviEngine", "ProceduralPropertyDescription");
    ScriptingArrayPtr array = ScriptingArrayNew(klass, inputs.size());
    // The array is tested in the loop condition: if it could not be created, no entry is built and
    // null is returned.
    for (size_t i = 0; array != nullptr && i < inputs.size(); ++i)
    {
        const SubstanceInput& input = inputs[i];
        // Only the texts of the enum items go to scripts, in their stored order; the items' other
        // data is left out.
        std::vector<String> enumLabels;
        for (const SubstanceEnumItem& item : input.enumValues)
            enumLabels.push_back(item.text);
        // The range copy produces the vector of String that the array helper below is given.
        const std::vector<String> componentLabels(input.componentLabels.begin(), input.componentLabels.end());
        // The script class is a reference type, so every slot needs an object of its own; a new
        // array holds nothing but nulls.
        ScriptingObjectPtr entry = ScriptingObjectNew(klass);
        // Fields are found by name at run time. These strings must match the script class, and
        // renaming a field there has to be repeated here.
        SetManagedReferenceField(entry, "name", NewScriptingString(input.name));
        SetManagedReferenceField(entry, "label", NewScriptingString(input.label));
        SetManagedReferenceField(entry, "group", NewScriptingString(input.group));
        ScriptingObjectWriteField<int32_t>(entry, "type", input.type);
        // Bit 4 is the mask 16: flags of 0x10 or 0x13 give true, 0x0F gives false.
        ScriptingObjectWriteField<bool>(entry, "hasRange", (input.flags & (1u << 4)) != 0);
        // Minimum, maximum and step are written whether or not the range bit is set, so scripts
        // have to look at hasRange before relying on them.
        ScriptingObjectWriteField<float>(entry, "minimum", input.minimum);
        ScriptingObjectWriteField<float>(entry, "maximum", input.maximum);
        ScriptingObjectWriteField<float>(entry, "step", input.step);
        SetManagedReferenceField(entry, "enumOptions", ScriptingStringArrayFromVector(enumLabels));
        SetManagedReferenceField(entry, "componentLabels", ScriptingStringArrayFromVector(componentLabels));
        // Stored after all its fields are filled, at the input's own index.
        ScriptingArraySetRef(array, i, entry);
    }
    return array;
}

// State and generation
int32_t ProceduralMaterial_get_cacheSize(ScriptingObjectPtr self)
{
    ProceduralMaterial* material = MaterialOf(self);
    if (material == nullptr)
        return 0;
    const SubstanceLinkedData* linked = material->GetData().linked;
    // The level lives in the linked data. Before that exists the answer is 4, while 0 comes back
    // after the raise for a missing material.
    return linked != nullptr ? linked->budgetLevel : 4;
}
// Goes through the material's own operation instead of writing budgetLevel, and does not check the
// size.
void ProceduralMaterial_set_cacheSize(ScriptingObjectPtr self, int32_t size)
{
    if (ProceduralMaterial* material = MaterialOf(self))
        material->SetCacheSize(size);
}
int32_t ProceduralMaterial_get_animationUpdateRate(ScriptingObjectPtr self)
{
    ProceduralMaterial* material = MaterialOf(self);
    // 0 is the fallback after the raise, not a rate read from a material.
    return material != nullptr ? material->GetAnimationUpdateRate() : 0;
}
void ProceduralMaterial_set_animationUpdateRate(ScriptingObjectPtr self, int32_t rate)
{
    if (ProceduralMaterial* material = MaterialOf(self))
        material->SetAnimationUpdateRate(rate);
}
void ProceduralMaterial_RebuildTextures(ScriptingObjectPtr self)
{
    if (ProceduralMaterial* material = MaterialOf(self))
        material->RebuildTextures();
}
void ProceduralMaterial_RebuildTexturesImmediately(ScriptingObjectPtr self)
{
    if (ProceduralMaterial* material = MaterialOf(self))
        material->RebuildTexturesImmediately();
}
bool ProceduralMaterial_get_isProcessing(ScriptingObjectPtr self)
{
    ProceduralMaterial* material = MaterialOf(self);
    // The boolean getters share this form: after the raise for a missing material they answer
    // false.
    return material != nullptr && material->IsProcessing();
}
bool ProceduralMaterial_get_isCachedDataAvailable(ScriptingObjectPtr self)
{
    ProceduralMaterial* material = MaterialOf(self);
    return material != nullptr && material->IsCachedDataAvailable();
}
bool ProceduralMaterial_get_isLoadTimeGenerated(ScriptingObjectPtr self)
{
    ProceduralMaterial* material = MaterialOf(self);
    return material != nullptr && material->IsLoadTimeGenerated();
}
void ProceduralMaterial_set_isLoadTimeGenerated(ScriptingObjectPtr self, bool generated)
{
    if (ProceduralMaterial* material = MaterialOf(self))
        material->SetLoadTimeGenerated(generated);
}
int32_t ProceduralMaterial_get_loadingBehavior(ScriptingObjectPtr self)
{
    ProceduralMaterial* material = MaterialOf(self);
    // The 0 after a raise falls outside the values 2 and 3 that ProceduralTexture_get_format
    // singles out.
    return material != nullptr ? material->GetLoadingBehavior() : 0;
}
ScriptingStringPtr ProceduralMaterial_get_preset(ScriptingObjectPtr self)
{
    ProceduralMaterial* material = MaterialOf(self);
    // A missing material gives a null string, while an existing one gives a new script string made
    // from its preset text.
    return material != nullptr ? NewScriptingString(material->GetPreset()) : nullptr;
}
void ProceduralMaterial_set_preset(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    // The converted text is a temporary that lasts until SetPreset has returned, so the pointer
    // must not be kept beyond the call.
    if (ProceduralMaterial* material = MaterialOf(self))
        material->SetPreset(ScriptingStringToUTF8(text).CStr());
}
ScriptingObjectPtr ProceduralMaterial_GetGeneratedTexture(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The name is that of a generated texture, not of an input as in GetProceduralTexture. No
    // match gives null through Wrapper.
    return WithName<ScriptingObjectPtr>(
        self, name, [](ProceduralMaterial& m, const char* n) { return Wrapper(m.GetGeneratedTexture(n)); });
}
ScriptingArrayPtr ProceduralMaterial_GetGeneratedTextures(ScriptingObjectPtr self)
{
    ProceduralMaterial* material = MaterialOf(self);
    if (material == nullptr)
        return nullptr;
    const auto& textures = material->GetTextures();
    ScriptingArrayPtr array = ScriptingArrayNew(EngineClass("SorviEngine", "ProceduralTexture"), textures.size());
    // An entry that does not resolve is stored as null and not skipped, so index i in the script
    // array is always index i in the material's list.
    for (size_t i = 0; array != nullptr && i < textures.size(); ++i)
        ScriptingArraySetRef(array, i, Wrapper(textures[i].Resolve()));
    return array;
}
bool ProceduralMaterial_get_isReadable(ScriptingObjectPtr self)
{
    ProceduralMaterial* material = MaterialOf(self);
    return material != nullptr && material->IsReadable();
}
void ProceduralMaterial_set_isReadable(ScriptingObjectPtr self, bool readable)
{
    if (ProceduralMaterial* material = MaterialOf(self))
        material->SetReadable(readable);
}
void ProceduralMaterial_FreezeAndReleaseSourceData(ScriptingObjectPtr self)
{
    // Once the material is frozen, later changes through the functions above are subject to its
    // frozen rule; get_isFrozen reports that state.
    if (ProceduralMaterial* material = MaterialOf(self))
        material->FreezeAndReleaseSourceData();
}
bool ProceduralMaterial_get_isFrozen(ScriptingObjectPtr self)
{
    ProceduralMaterial* material = MaterialOf(self);
    return material != nullptr && material->IsFrozen();
}

// SorviEngine.ProceduralTexture
int32_t ProceduralTexture_GetProceduralOutputType(ScriptingObjectPtr self)
{
    ProceduralTexture* texture = TextureOf(self);
    // The fallback 0 follows a raise, so it should not be read as an output type.
    return texture != nullptr ? texture->GetOutputType() : 0;
}
bool ProceduralTexture_get_hasAlpha(ScriptingObjectPtr self)
{
    ProceduralTexture* texture = TextureOf(self);
    return texture != nullptr && texture->HasAlpha();
}
bool ProceduralTexture_HasBeenGenerated(ScriptingObjectPtr self)
{
    ProceduralTexture* texture = TextureOf(self);
    return texture != nullptr && texture->HasBeenGenerated();
}
ScriptingObjectPtr ProceduralTexture_GetProceduralMaterial(ScriptingObjectPtr self)
{
    ProceduralTexture* texture = TextureOf(self);
    // A texture without a material gives null and raises nothing; only a missing texture raises.
    return texture != nullptr ? Wrapper(texture->GetSubstanceMaterial()) : nullptr;
}
int32_t ProceduralTexture_get_format(ScriptingObjectPtr self)
{
    ProceduralTexture* texture = TextureOf(self);
    if (texture == nullptr)
        return 0;
    const ProceduralMaterial* material = texture->GetSubstanceMaterial();
    // -1 marks a texture without a material. It equals neither 2 nor 3, so such a texture reports
    // its current parameters.
    const int32_t behavior = material != nullptr ? material->GetLoadingBehavior() : -1;
    // The two comparisons are joined before the choice is made: behaviour 2 or 3 reads the format
    // from the baked parameters, while 0, 1 or -1 reads it from the texture parameters.
    return behavior == 2 || behavior == 3 ? texture->GetBakedParameters().textureFormat
                                          : texture->GetTextureParameters().textureFormat;
}
ScriptingArrayPtr ProceduralTexture_GetPixels32(ScriptingObjectPtr self)
{
    ProceduralTexture* texture = TextureOf(self);
    if (texture == nullptr)
        return nullptr;
    // Clamped while still signed, so a size of 0 or less becomes 1 and does not turn into a huge
    // unsigned number. A 0 by 0 texture gives one pixel, 256 by 0 gives 256. Multiplying as size_t
    // also keeps large products out of int range limits.
    const size_t width = size_t(std::max(texture->GetDataWidth(), 1));
    const size_t height = size_t(std::max(texture->GetDataHeight(), 1));
    ScriptingArrayPtr array = ScriptingArrayNew(EngineClass("SorviEngine", "Color32"), width * height);
    // The pixels are written straight into the script array's storage, without a copy in between.
    // This needs Color32 and ColorRGBA32 to have the same size and layout. The clamping above
    // ensures that element 0 exists.
    if (array != nullptr)
        texture->GetPixels32(static_cast<ColorRGBA32*>(ScriptingArrayElementPtr(array, 0, sizeof(ColorRGBA32))));
    return array;
}
