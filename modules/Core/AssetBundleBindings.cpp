// SorviEngine.AssetBundle and its two requests: loading bundles from files
// and memory, and their assets by name; SorviEngine.AssetBundleManifest.
#include <cstring>
#include <vector>

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/AssetBundleManifest.h"
#include "Runtime/Bundles/AssetBundleRequest.h"
#include "Runtime/Bundles/AssetBundleUnload.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "modules/Core/CoreBindingFunctions.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
// The result can be null, and execution then goes on in native code, so each caller tests it
// before use.
AssetBundle* BundleOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<AssetBundle>(self);
}

// A bundle for the asset bindings: not one of scenes.
AssetBundle* AssetBundleOf(ScriptingObjectPtr self)
{
    AssetBundle* bundle = BundleOf(self);
    if (bundle != nullptr && bundle->m_IsStreamedSceneAssetBundle)
    {
        RaiseInvalidOperationException("This method cannot be used on a streamed scene AssetBundle.");
        return nullptr;
    }
    return bundle;
}

// Reads the native pointer out of a managed request. It lies directly behind the object header,
// where WrapOperation puts it, so the managed class must keep it as its first field. A null
// request and an empty pointer both raise a null reference exception and return null.
template <class Operation> Operation* OperationOf(ScriptingObjectPtr self)
{
    void* pointer = nullptr;
    if (self != nullptr)
        std::memcpy(&pointer, reinterpret_cast<char*>(self) + ScriptingObjectHeaderSize(), sizeof(pointer));
    // The address was stored as AsyncOperation*, so it goes back through that type before the cast
    // down; a direct cast from void* would be wrong if the base were not at the start of the
    // object. The cast is unchecked, so the caller has to name the right class.
    Operation* operation = static_cast<Operation*>(static_cast<AsyncOperation*>(pointer));
    if (operation == nullptr)
        RaiseNullReferenceException();
    return operation;
}

// A managed request of the class holding the operation, which takes over
// the caller's reference.
ScriptingObjectPtr WrapOperation(AsyncOperation* operation, const char* className)
{
    if (operation == nullptr)
        return nullptr;
    ScriptingClassPtr klass = GetScriptingType("SorviEngine.dll", "SorviEngine", className);
    ScriptingObjectPtr request = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (request == nullptr)
    {
        // The reference was handed over with the call, so on failure it has to be given up here,
        // or the operation would never be released.
        operation->Release();
        return nullptr;
    }
    // Copies the pointer itself, not the operation, to the place OperationOf reads. Both have to
    // use the same offset.
    std::memcpy(reinterpret_cast<char*>(request) + ScriptingObjectHeaderSize(), &operation, sizeof(operation));
    return request;
}

// Gives the managed object only if it fits the class, with subclasses and implemented interfaces
// counting as a fit. A null class accepts every wrapper, which is how a call without a type gets
// everything.
ScriptingObjectPtr WrapperOfClass(Object* object, ScriptingClassPtr klass)
{
    ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
    if (wrapper == nullptr ||
        (klass != nullptr && !ScriptingClassIsSubclassOfWithInterfaces(ScriptingObjectGetClass(wrapper), klass)))
        return nullptr;
    return wrapper;
}

// The engine type a managed class is made of; null (every object) for a
// class the engine does not know.
const TypeDescriptor* SearchedType(ScriptingClassPtr klass)
{
    const TypeDescriptor* type = klass != nullptr ? GetNativeTypeForScriptingClass(klass) : nullptr;
    // Object is the root type, so searching for it is the same as not narrowing the search at all.
    return type == TypeOf<Object>() ? nullptr : type;
}

// Objects that do not fit the class are left out and leave no null gaps, so the array can be
// shorter than the list: three loaded objects of which two fit give two elements.
ScriptingArrayPtr ObjectArray(const std::vector<Object*>& objects, ScriptingClassPtr klass)
{
    std::vector<ScriptingObjectPtr> wrappers;
    for (Object* object : objects)
        if (ScriptingObjectPtr wrapper = WrapperOfClass(object, klass))
            wrappers.push_back(wrapper);
    return EngineObjectArray(wrappers);
}

// An empty name stands for every entry of the bundle. The loader is given the engine type alone,
// which can be wider than the managed class asked for, so the callers filter the result again with
// WrapperOfClass.
std::vector<Object*> LoadNamed(AssetBundle& bundle, ScriptingStringPtr name, ScriptingClassPtr klass, bool single)
{
    const String text = ScriptingStringToEngineString(name);
    std::vector<Object*> found;
    LoadAssets(bundle, text.Empty() ? AllEntries(bundle) : FindEntries(bundle, text), SearchedType(klass), single,
               found);
    return found;
}

const uint8_t* BytesOf(ScriptingArrayPtr bytes, size_t& length)
{
    length = ScriptingArrayLength(bytes);
    // An empty array has no element 0 to point at, so it yields null with length 0. Otherwise the
    // pointer leads into the managed array itself, with an element size of one byte.
    return length != 0 ? static_cast<const uint8_t*>(ScriptingArrayElementPtr(bytes, 0, 1)) : nullptr;
}

// A script type (a class of the game's scripts) is only known once loaded.
ScriptingClassPtr ClassOfType(ScriptingObjectPtr systemType)
{
    // A missing type becomes a null class, which the functions above treat as no restriction.
    return systemType != nullptr ? ScriptingClassFromSystemType(systemType) : nullptr;
}
} // namespace

ScriptingObjectPtr AssetBundle_LoadFromFileAsync(ScriptingStringPtr path, uint32_t crc, uint64_t offset)
{
    // WrapOperation lets null through, so when no operation is started the script gets null
    // instead of an empty request.
    return WrapOperation(LoadAssetBundleFromFileAsync(ScriptingStringToEngineString(path), crc, offset),
                         "AssetBundleCreateRequest");
}

ScriptingObjectPtr AssetBundle_LoadFromFile(ScriptingStringPtr path, uint32_t crc, uint64_t offset)
{
    AssetBundle* bundle = LoadAssetBundleFromFile(ScriptingStringToEngineString(path), crc, offset);
    return bundle != nullptr ? GetScriptingWrapper(bundle) : nullptr;
}

ScriptingObjectPtr AssetBundle_LoadFromMemoryAsync(ScriptingArrayPtr binary, uint32_t crc)
{
    // Tested before BytesOf, which reads the length of the array straight away.
    if (binary == nullptr)
        return nullptr;
    size_t length = 0;
    const uint8_t* bytes = BytesOf(binary, length);
    return WrapOperation(LoadAssetBundleFromMemoryAsync(bytes, length, crc), "AssetBundleCreateRequest");
}

ScriptingObjectPtr AssetBundle_LoadFromMemory(ScriptingArrayPtr binary, uint32_t crc)
{
    if (binary == nullptr)
        return nullptr;
    size_t length = 0;
    const uint8_t* bytes = BytesOf(binary, length);
    AssetBundle* bundle = LoadAssetBundleFromMemory(bytes, length, crc);
    return bundle != nullptr ? GetScriptingWrapper(bundle) : nullptr;
}

bool AssetBundle_get_isStreamedSceneAssetBundle(ScriptingObjectPtr self)
{
    // Uses BundleOf, because AssetBundleOf would raise for exactly the bundles that have to answer
    // true here.
    AssetBundle* bundle = BundleOf(self);
    return bundle != nullptr && bundle->m_IsStreamedSceneAssetBundle;
}

ScriptingObjectPtr AssetBundle_get_mainAsset(ScriptingObjectPtr self)
{
    AssetBundle* bundle = BundleOf(self);
    Object* asset = bundle != nullptr ? GetMainAsset(*bundle) : nullptr;
    return asset != nullptr ? GetScriptingWrapper(asset) : nullptr;
}

ScriptingObjectPtr AssetBundle_LoadAsset_Internal(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                  ScriptingObjectPtr type)
{
    AssetBundle* bundle = AssetBundleOf(self);
    if (bundle == nullptr)
        return nullptr;
    ScriptingClassPtr klass = ClassOfType(type);
    // The loader may return objects whose engine type fits but whose managed class does not, so
    // the first one that passes both tests is returned. If none passes, the script gets null and
    // no exception.
    for (Object* object : LoadNamed(*bundle, name, klass, true))
        if (ScriptingObjectPtr wrapper = WrapperOfClass(object, klass))
            return wrapper;
    return nullptr;
}

ScriptingArrayPtr AssetBundle_LoadAssetWithSubAssets_Internal(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                              ScriptingObjectPtr type)
{
    AssetBundle* bundle = AssetBundleOf(self);
    if (bundle == nullptr)
        return nullptr;
    ScriptingClassPtr klass = ClassOfType(type);
    // The false asks the loader for more than a single object per name; the class then filters the
    // whole list.
    return ObjectArray(LoadNamed(*bundle, name, klass, false), klass);
}

namespace
{
// Starts a load whose result is read later through the AssetBundleRequest functions below. The
// true or false for single is the one difference between the two public functions that call this.
ScriptingObjectPtr StartRequest(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr type, bool single)
{
    AssetBundle* bundle = AssetBundleOf(self);
    if (bundle == nullptr)
        return nullptr;
    AssetBundleRequest* request =
        LoadAssetAsync(bundle, ScriptingStringToEngineString(name), SearchedType(ClassOfType(type)), single);
    ScriptingObjectPtr wrapper = WrapOperation(request, "AssetBundleRequest");
    // The native request knows the engine type at most, so the managed type is kept in the
    // wrapper. RequestedClass reads it back to filter the finished assets; without the field they
    // would come back unfiltered.
    if (wrapper != nullptr)
        if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(wrapper), "m_Type"))
            ScriptingFieldSetValue(wrapper, field, type);
    return wrapper;
}
} // namespace

ScriptingObjectPtr AssetBundle_LoadAssetAsync_Internal(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                       ScriptingObjectPtr type)
{
    return StartRequest(self, name, type, true);
}

ScriptingObjectPtr AssetBundle_LoadAssetWithSubAssetsAsync_Internal(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                                    ScriptingObjectPtr type)
{
    return StartRequest(self, name, type, false);
}

bool AssetBundle_Contains(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    AssetBundle* bundle = BundleOf(self);
    if (bundle == nullptr)
        return false;
    // Scene bundles are allowed here. An empty name goes to FindEntries as it is and does not
    // stand for all entries, as it does in LoadNamed.
    return !FindEntries(*bundle, ScriptingStringToEngineString(name)).empty();
}

ScriptingArrayPtr AssetBundle_GetAllAssetNames(ScriptingObjectPtr self)
{
    AssetBundle* bundle = BundleOf(self);
    std::vector<String> names;
    // A key is skipped when it equals the one before it, so the keys a, a, b give a, b. This
    // removes all repeats only while equal keys lie next to each other. Scene bundles give an
    // empty list.
    if (bundle != nullptr && !bundle->m_IsStreamedSceneAssetBundle)
        for (const String& key : bundle->GetContainerKeys())
            if (names.empty() || !(names.back() == key))
                names.push_back(key);
    return ScriptingStringArrayFromVector(names);
}

ScriptingArrayPtr AssetBundle_GetAllScenePaths(ScriptingObjectPtr self)
{
    AssetBundle* bundle = BundleOf(self);
    // The counterpart of AssetBundle_GetAllAssetNames: the keys of a scene bundle are its scene
    // paths, and an ordinary bundle gives an empty list.
    const std::vector<String> paths =
        bundle != nullptr && bundle->m_IsStreamedSceneAssetBundle ? bundle->GetContainerKeys() : std::vector<String>();
    return ScriptingStringArrayFromVector(paths);
}

void AssetBundle_Unload(ScriptingObjectPtr self, bool unloadAllLoadedObjects)
{
    if (AssetBundle* bundle = BundleOf(self))
        UnloadAssetBundle(bundle, unloadAllLoadedObjects);
}

ScriptingObjectPtr AssetBundleCreateRequest_get_assetBundle(ScriptingObjectPtr self)
{
    AssetBundleLoadOperation* operation = OperationOf<AssetBundleLoadOperation>(self);
    if (operation == nullptr)
        return nullptr;
    // The main thread keeps integrating the queue's loads meanwhile.
    if (!operation->IsDone())
        GetPreloadQueue().WaitForAllAsyncOperationsToComplete();
    // Read only after the wait above, and still null when the load produced no bundle.
    AssetBundle* bundle = operation->GetAssetBundle();
    return bundle != nullptr ? GetScriptingWrapper(bundle) : nullptr;
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(ScriptingObjectPtr self)
{
    if (AssetBundleLoadOperation* operation = OperationOf<AssetBundleLoadOperation>(self))
        operation->DisableCompatibilityChecks();
}

namespace
{
// Reads the type that StartRequest stored in the wrapper. The field offset counts from the start
// of the object, so no header size is added, unlike in OperationOf. The object must not be null;
// both callers have checked it through OperationOf by then.
ScriptingClassPtr RequestedClass(ScriptingObjectPtr self)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(self), "m_Type");
    ScriptingObjectPtr type = nullptr;
    if (field != nullptr)
        std::memcpy(&type, reinterpret_cast<char*>(self) + ScriptingFieldGetOffset(field), sizeof(type));
    return ClassOfType(type);
}
} // namespace

ScriptingObjectPtr AssetBundleRequest_get_asset(ScriptingObjectPtr self)
{
    AssetBundleRequest* request = OperationOf<AssetBundleRequest>(self);
    if (request == nullptr)
        return nullptr;
    ScriptingClassPtr klass = RequestedClass(self);
    std::vector<Object*> assets;
    request->GetAssets(assets);
    // The same filter as in AssetBundle_LoadAsset_Internal, so the synchronous and asynchronous
    // ways choose the same kind of object: the first that fits the class.
    for (Object* object : assets)
        if (ScriptingObjectPtr wrapper = WrapperOfClass(object, klass))
            return wrapper;
    return nullptr;
}

ScriptingArrayPtr AssetBundleRequest_get_allAssets(ScriptingObjectPtr self)
{
    AssetBundleRequest* request = OperationOf<AssetBundleRequest>(self);
    if (request == nullptr)
        return nullptr;
    std::vector<Object*> assets;
    request->GetAssets(assets);
    return ObjectArray(assets, RequestedClass(self));
}

namespace
{
AssetBundleManifest* ManifestOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<AssetBundleManifest>(self);
}
} // namespace

ScriptingArrayPtr AssetBundleManifest_GetAllAssetBundles(ScriptingObjectPtr self)
{
    // The list starts empty and is converted in any case, so a missing manifest leads to an empty
    // list after the raise. The three functions that follow work in the same way.
    std::vector<String> names;
    if (AssetBundleManifest* manifest = ManifestOf(self))
        manifest->GetAllAssetBundles(names);
    return ScriptingStringArrayFromVector(names);
}

ScriptingArrayPtr AssetBundleManifest_GetAllAssetBundlesWithVariant(ScriptingObjectPtr self)
{
    std::vector<String> names;
    if (AssetBundleManifest* manifest = ManifestOf(self))
        manifest->GetAllAssetBundlesWithVariant(names);
    return ScriptingStringArrayFromVector(names);
}

ScriptingArrayPtr AssetBundleManifest_GetDirectDependencies(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    std::vector<String> names;
    if (AssetBundleManifest* manifest = ManifestOf(self))
        manifest->GetDirectDependencies(ScriptingStringToEngineString(name), names);
    return ScriptingStringArrayFromVector(names);
}

ScriptingArrayPtr AssetBundleManifest_GetAllDependencies(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    std::vector<String> names;
    if (AssetBundleManifest* manifest = ManifestOf(self))
        manifest->GetAllDependencies(ScriptingStringToEngineString(name), names);
    return ScriptingStringArrayFromVector(names);
}

void AssetBundleManifest_INTERNAL_CALL_GetAssetBundleHash(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                          Hash128* value)
{
    AssetBundleManifest* manifest = ManifestOf(self);
    // The hash is returned through the pointer the managed side passes in. Without a manifest or a
    // pointer nothing is written, and the caller's value stays as it was.
    if (manifest != nullptr && value != nullptr)
        *value = manifest->GetAssetBundleHash(ScriptingStringToEngineString(name));
}
