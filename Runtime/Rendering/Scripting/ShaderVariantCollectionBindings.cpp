// The native side of SorviEngine.ShaderVariantCollection and of
// SorviEngine.Shader::WarmupAllShaders.
#include <string>
#include <vector>

#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderVariantCollection.h"

namespace
{
// Connects the script-side shader variant collection to its native object. Internal_Create builds
// the native object and ties it to the script wrapper; the other instance calls first turn that
// wrapper back into the native collection through Self and give up with false, 0 or no action when
// that yields null. Add, remove and contains also convert their shader and keyword arguments
// before passing them on. Two parallel tables pair each script method name with its function, and
// ProvideShaderVariantCollectionBindings hands both over for registration.
ShaderVariantCollection* Self(ScriptingObjectPtr self)
{
    ShaderVariantCollection* collection = ObjectCast<ShaderVariantCollection>(ScriptingObjectGetNativeObject(self));
    // A wrapper with no native collection raises a script exception here, yet null is still
    // returned, so callers must test the result before using it.
    if (collection == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return collection;
}

// The keyword set of a managed string array (null: the empty set).
KeywordBitSet Keywords(ScriptingArrayPtr names)
{
    std::vector<std::string> texts;
    // The null test comes before the length call, so a null array counts as zero names and the
    // loop is skipped.
    const uintptr_t count = names != nullptr ? ScriptingArrayLength(names) : 0;
    // Null elements are skipped rather than turned into empty names: an array of "A", null, "B"
    // gives two texts, "A" and "B".
    for (uintptr_t i = 0; i < count; ++i)
        if (ScriptingObjectPtr name = ScriptingArrayGetRef(names, i))
            texts.push_back(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(name)).CStr());
    return ShaderVariantCollection::KeywordsFromNames(texts);
}

// Unlike Self this raises nothing: a shader argument that yields no native Shader goes on as null
// to the collection's own methods.
Shader* ShaderOf(ScriptingObjectPtr shader)
{
    return ObjectCast<Shader>(ScriptingObjectGetNativeObject(shader));
}

void Internal_Create(ScriptingObjectPtr self)
{
    // The native object is fully set up before it is bound, so the script wrapper isn't tied to a
    // half-initialised collection. If production fails, the function returns early and the wrapper
    // stays unbound.
    ShaderVariantCollection* collection = Object::Produce<ShaderVariantCollection>();
    if (collection == nullptr)
        return;
    collection->Reset();
    collection->OnCreatedOrLoaded(kAwakeModeDefault);
    BindScriptingWrapper(self, collection);
}

bool AddInternal(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t passType, ScriptingArrayPtr keywords)
{
    ShaderVariantCollection* collection = Self(self);
    // The && stops at a null collection, so neither the shader nor the keywords are converted in
    // that case and the script gets false.
    return collection != nullptr && collection->Add(ShaderOf(shader), passType, Keywords(keywords));
}

bool RemoveInternal(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t passType, ScriptingArrayPtr keywords)
{
    ShaderVariantCollection* collection = Self(self);
    // Builds its key from shader, pass type and keywords exactly as AddInternal does, so the same
    // arguments describe the same variant in both calls.
    return collection != nullptr && collection->Remove(ShaderOf(shader), passType, Keywords(keywords));
}

bool ContainsInternal(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t passType, ScriptingArrayPtr keywords)
{
    ShaderVariantCollection* collection = Self(self);
    return collection != nullptr && collection->Contains(ShaderOf(shader), passType, Keywords(keywords));
}

int32_t get_shaderCount(ScriptingObjectPtr self)
{
    ShaderVariantCollection* collection = Self(self);
    // The 0 for a missing collection accompanies the exception raised in Self; it isn't a real
    // count.
    return collection != nullptr ? collection->GetShaderCount() : 0;
}

int32_t get_variantCount(ScriptingObjectPtr self)
{
    ShaderVariantCollection* collection = Self(self);
    return collection != nullptr ? collection->GetVariantCount() : 0;
}

bool get_isWarmedUp(ScriptingObjectPtr self)
{
    ShaderVariantCollection* collection = Self(self);
    return collection != nullptr && collection->IsWarmedUp();
}

void Clear(ScriptingObjectPtr self)
{
    if (ShaderVariantCollection* collection = Self(self))
        collection->Clear();
}

void WarmUp(ScriptingObjectPtr self)
{
    if (ShaderVariantCollection* collection = Self(self))
        collection->WarmUp();
}

// Names and functions are matched by position: entry 1 here, AddInternal, belongs to entry 1 of
// kBindingFunctions. Add, remove or reorder entries in both arrays together, and keep the closing
// nullptr last in each.
const char* const kBindingNames[] = {"SorviEngine.ShaderVariantCollection::Internal_Create",
                                     "SorviEngine.ShaderVariantCollection::AddInternal",
                                     "SorviEngine.ShaderVariantCollection::RemoveInternal",
                                     "SorviEngine.ShaderVariantCollection::ContainsInternal",
                                     "SorviEngine.ShaderVariantCollection::get_shaderCount",
                                     "SorviEngine.ShaderVariantCollection::get_variantCount",
                                     "SorviEngine.ShaderVariantCollection::get_isWarmedUp",
                                     "SorviEngine.ShaderVariantCollection::Clear",
                                     "SorviEngine.ShaderVariantCollection::WarmUp",
                                     "SorviEngine.Shader::WarmupAllShaders",
                                     nullptr};
// The casts erase the signatures, so the compiler can't check that a function's parameters fit the
// script method it is listed for. WarmupAllShaders is the one entry not defined in this namespace.
const void* const kBindingFunctions[] = {reinterpret_cast<const void*>(&Internal_Create),
                                         reinterpret_cast<const void*>(&AddInternal),
                                         reinterpret_cast<const void*>(&RemoveInternal),
                                         reinterpret_cast<const void*>(&ContainsInternal),
                                         reinterpret_cast<const void*>(&get_shaderCount),
                                         reinterpret_cast<const void*>(&get_variantCount),
                                         reinterpret_cast<const void*>(&get_isWarmedUp),
                                         reinterpret_cast<const void*>(&Clear),
                                         reinterpret_cast<const void*>(&WarmUp),
                                         reinterpret_cast<const void*>(&WarmupAllShaders),
                                         nullptr};

} // namespace

void ProvideShaderVariantCollectionBindings()
{
    // Only the two arrays are passed, with no count, which is why both end in nullptr.
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
