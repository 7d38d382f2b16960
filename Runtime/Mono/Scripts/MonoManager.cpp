/*
 * Keeps the list of script assemblies, loads them into the runtime and holds the tables that join
 * engine types, managed classes and scripts. When the manager loads and the runtime is up, a
 * reload runs in two halves: the first unbinds behaviours and wrappers and loads the engine
 * assembly, the second loads the rest and rebuilds the tables. Names, images and load masks share
 * one index, so a position in the name list identifies an assembly throughout. Script caches are
 * held by reference count. Fallback library handlers for the runtime and the lookup object other
 * code reaches the manager through are here too.
 */
#include "Runtime/Mono/Scripts/MonoManager.h"

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

#include "Runtime/Foundation/Strings/UTF8.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Strings/UTF8.h"
#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Mono/Runtime/AssemblyImageValidator.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Scripts/MonoLoader.h"
#include "Runtime/Mono/Runtime/ScriptingManagerLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PluginPreload.h"
#include "Runtime/Objects/ScriptBehaviourInterface.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"

namespace
{
MonoScript* ResolveScript(int32_t instanceID)
{
    // Scripts are remembered by instance id and looked up again at each use, so the tables hold no
    // pointer to a script that may have been destroyed since.
    return ObjectCast<MonoScript>(Object::FindByInstanceID(instanceID));
}
} // namespace

namespace
{
constexpr const char* kEngineAssemblyName = "SorviEngine.dll";

// The stored "set" of names (the old custom assembly list).
class StoredNameSet : public TransferVector<String>
{
};
} // namespace

// Stored like a string vector; only the type name given to the transfer differs.
template <> struct SerializeTraits<StoredNameSet> : SerializeTraits<TransferVector<String>>
{
    static const char* GetTypeString() { return "set"; }
};

SORVI_IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

namespace
{
String* s_NativeLibraryFolder = nullptr;
bool s_FallbackRegistered = false;

// A native library the runtime cannot load is looked for among the plug-ins.
class NativePluginLookup final : public NativePluginLookupInterface
{
public:
    const char* FindPlugin(const char* name) override
    {
        // The runtime copies the answer before the next lookup.
        static thread_local String file;
        // One buffer per thread keeps simultaneous lookups from overwriting each other's answer;
        // the pointer handed out is good until the same thread asks again.
        file = FindOrLoadNativePlugin(name, nullptr);
        return file.CStr();
    }
};
constinit NativePluginLookup s_NativePluginLookup;
} // namespace

void InstallNativePluginLookup()
{
    NativePluginLookupSeam().Install(&s_NativePluginLookup);
}

// Tries a relative name inside the native library folder. Absolute paths are declined, as is
// everything before a manager has set the folder. A failure is printed only when the caller passed
// an error pointer.
void* FallbackLoadLibrary(const char* name, int flags, char** error, void* userData)
{
    (void)flags, (void)userData;
    if (name == nullptr || IsAbsoluteFilePath(String(name)) || s_NativeLibraryFolder == nullptr)
        return nullptr;
    const String path = AppendPathName(*s_NativeLibraryFolder, name);
    void* handle = dlopen(path.CStr(), RTLD_NOW);
    if (handle == nullptr && error != nullptr)
        PrintfConsole("Fallback handler could not load library %s\n", path.CStr());
    return handle;
}

void* FallbackGetSymbol(void* handle, const char* name, char** error, void* userData)
{
    (void)userData;
    void* symbol = handle != nullptr && name != nullptr ? dlsym(handle, name) : nullptr;
    if (symbol == nullptr && error != nullptr)
        PrintfConsole("Fallback handler could not load symbol %s\n", name != nullptr ? name : "");
    return symbol;
}

void* FallbackCloseLibrary(void* handle, void* userData)
{
    (void)userData;
    if (handle != nullptr)
        dlclose(handle);
    return nullptr;
}

MonoManager::MonoManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // The calls below go through the runtime's entry points, so they are skipped when no runtime
    // is running.
    if (!IsMonoLoaded())
        return;
    SORVI_MONO.mono_set_find_plugin_callback();
    // The folder is kept for the process; the handlers are registered once.
    if (s_NativeLibraryFolder == nullptr)
        s_NativeLibraryFolder = new String(GetMonoLibraryFolder());
    else
        *s_NativeLibraryFolder = GetMonoLibraryFolder();
    if (!s_FallbackRegistered)
    {
        s_FallbackRegistered = true;
        SORVI_MONO.mono_dl_fallback_register(&FallbackLoadLibrary, &FallbackGetSymbol, &FallbackCloseLibrary, nullptr);
    }
    // The first manager owns the runtime's class user data.
    if (MonoShim::GetClassUserDataMap() == nullptr)
    {
        m_ClassUserData = MonoShim::CreateClassUserDataMap();
        MonoShim::SetClassUserDataMap(m_ClassUserData);
    }
}

MonoManager::~MonoManager()
{
    if (m_ClassUserData != nullptr)
    {
        // The shared pointer is cleared before the map is destroyed, so the shim is not left
        // holding the address of a freed map.
        MonoShim::SetClassUserDataMap(nullptr);
        MonoShim::DestroyClassUserDataMap(m_ClassUserData);
    }
}

template <class TransferFunction> void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_Scripts, "m_Scripts");
    // A pass that only remaps object references has no use for the strings, so it ends after the
    // script pointers.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
    {
        // Version 1 data is brought to the present layout: slots 0 and 1 are overwritten, then the
        // custom names are appended unless already listed. Names {a.dll, b.dll, c.dll} with custom
        // {c.dll, d.dll} become {SorviEngine.dll, (empty), c.dll, d.dll}.
        if (transfer.IsVersion(1))
        {
            if (m_AssemblyNames.size() >= 2)
            {
                m_AssemblyNames[0] = kEngineAssemblyName;
                m_AssemblyNames[1] = "";
            }
            StoredNameSet custom;
            transfer.Transfer(custom, "m_CustomDlls");
            for (const String& name : custom)
                if (std::find(m_AssemblyNames.begin(), m_AssemblyNames.end(), name) == m_AssemblyNames.end())
                    m_AssemblyNames.push_back(name);
        }
    }
}

void MonoManager::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    (void)awakeMode;
    // The manager being loaded takes its empty slot first: the reload's class
    // lookups (the class library initializer, the common classes) reach the
    // manager through it.
    if (GlobalManagerSlots::GetManager(kMonoManagerSlot) == nullptr)
        GlobalManagerSlots::SetManager(kMonoManagerSlot, this);
    if (IsMonoLoaded())
        ReloadAllAssemblies();
}

void MonoManager::BeforeDestroy()
{
    StackTraceProviderSeam().Install(nullptr);
    ReleaseAllScriptCaches();
    Super::BeforeDestroy();
}

// Looks in three places: the core library by its fixed name, then the manager's own list, then
// whatever the runtime has loaded under that name. Null when an argument is null or no image is
// found.
ScriptingClassPtr MonoManager::GetScriptingClass(const char* assembly, const char* nameSpace,
                                                 const char* className) const
{
    if (assembly == nullptr || nameSpace == nullptr || className == nullptr)
        return nullptr;
    ScriptingImagePtr image = nullptr;
    if (strcmp(assembly, "mscorlib.dll") == 0)
        image = ScriptingGetCorlibImage();
    else
    {
        auto found = std::find(m_AssemblyNames.begin(), m_AssemblyNames.end(), assembly);
        // A listed assembly that is not loaded gives null here; the runtime's own assemblies are
        // not asked for it as well.
        if (found != m_AssemblyNames.end())
            image = GetAssemblyImage(static_cast<int>(found - m_AssemblyNames.begin()));
        else
        {
            String name(assembly);
            // The runtime is asked by name without the extension: "Foo.dll" has 7 characters and
            // is cut to the 3 of "Foo". A name with another extension, or none, passes unchanged.
            if (GetPathNameExtension(name) == "dll")
                name.Resize(name.Size() - 4);
            image = ScriptingLoadedAssemblyImage(name.CStr());
        }
    }
    return image != nullptr ? ScriptingClassFromName(image, nameSpace, className) : nullptr;
}

ScriptingImagePtr MonoManager::GetAssemblyImage(int index) const
{
    // The image table can be shorter than the name list, because it grows only as assemblies are
    // loaded; an index past its end simply means not loaded.
    return index >= 0 && static_cast<size_t>(index) < m_AssemblyImages.size() ? m_AssemblyImages[index] : nullptr;
}

int MonoManager::GetAssemblyIndexFromImage(ScriptingImagePtr image) const
{
    auto found = std::find(m_AssemblyImages.begin(), m_AssemblyImages.end(), image);
    // Slots that are not loaded hold null, so a null image could match one of them; the null test
    // turns that into -1.
    return image != nullptr && found != m_AssemblyImages.end() ? static_cast<int>(found - m_AssemblyImages.begin())
                                                               : -1;
}

String MonoManager::GetAssemblyPath(int index) const
{
    // The index must be a valid position in m_AssemblyNames. The result is relative, such as
    // "Managed/SorviEngine.dll".
    return AppendPathName("Managed", m_AssemblyNames[static_cast<size_t>(index)]);
}

MonoManager::AssemblyMask MonoManager::GetAvailableAssemblyMask() const
{
    AssemblyMask mask(m_AssemblyNames.size(), false);
    // Slot 0 has to be true: LoadAssemblies clears the image of an unmasked slot, so false here
    // would drop the engine image the first half of the reload has just loaded.
    if (!mask.empty())
        mask[0] = true;
    // A script assembly is marked only when it has a name and its file exists, so an absent file
    // is skipped instead of being reported as a failed load. Other slots below
    // kEngineAssemblyCount stay false.
    for (size_t i = kEngineAssemblyCount; i < mask.size(); ++i)
        mask[i] = !m_AssemblyNames[i].Empty() && IsFileCreated(GetAssemblyPath(static_cast<int>(i)));
    return mask;
}

// Reads the file itself and gives the runtime the bytes, not the path. An unreadable or empty file
// yields null without a message here; the failures after that print one.
ScriptingAssemblyPtr LoadAssemblyFile(const String& path)
{
    const String resolved = ResolvePath(path);
    String bytes;
    if (!ReadWholeFile(bytes, resolved) || bytes.Empty())
        return nullptr;
    // The runtime takes names as UTF-8 text: a folder whose path is not gets
    // a name with its stray bytes replaced.
    const String name = ReplaceIllFormedUTF8(resolved.CStr());
    // The runtime's metadata reader trusts the image's offsets and indexes:
    // a corrupted one is refused here as an image that cannot be opened.
    if (!IsAssemblyImageSound(reinterpret_cast<const uint8_t*>(bytes.CStr()), bytes.Size()))
    {
        PrintfConsole("Failed loading assembly %s\n", path.CStr());
        return nullptr;
    }
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    // The argument 1 asks the runtime to make its own copy of the data, which is needed because
    // bytes is freed on return while the image lives on.
    MonoImage* image = SORVI_MONO.mono_image_open_from_data_with_name(
        bytes.GetMutableData(), static_cast<uint32_t>(bytes.Size()), 1, &status, 0, name.CStr());
    if (status != MONO_IMAGE_OK || image == nullptr)
    {
        PrintfConsole("Failed loading assembly %s\n", path.CStr());
        return nullptr;
    }
    PrintfConsole("Loading %s into Sorvi Child Domain\n", resolved.CStr());
    status = MONO_IMAGE_OK;
    MonoAssembly* assembly = SORVI_MONO.mono_assembly_load_from_full(image, name.CStr(), &status, 0);
    // Gives up this function's reference to the image, before the status test so that success and
    // failure both release it. A loaded assembly holds a reference of its own.
    SORVI_MONO.mono_image_close(image);
    if (status != MONO_IMAGE_OK || assembly == nullptr)
    {
        PrintfConsole("Failed loading assembly '%s'\n", path.CStr());
        return nullptr;
    }
    return assembly;
}

// Loads the masked assemblies in list order and answers whether one of them failed, so true is the
// bad outcome. An empty name list answers false, and slots past the end of the mask are left as
// they are.
bool MonoManager::LoadAssemblies(const AssemblyMask& mask)
{
    if (m_AssemblyNames.empty())
        return false;
    bool failed = false;
    bool engineLoaded = false;
    for (size_t i = 0; i < m_AssemblyNames.size() && i < mask.size(); ++i)
    {
        if (!mask[i])
        {
            if (i < m_AssemblyImages.size())
                m_AssemblyImages[i] = nullptr;
            continue;
        }
        if (m_AssemblyImages.size() < i + 1)
            m_AssemblyImages.resize(i + 1, nullptr);
        if (i < kEngineAssemblyCount)
        {
            // An engine assembly is loaded once per reload: the second pass finds the image from
            // the first and moves on. It loads again only after BeginReloadAssembly has set the
            // slot back to null.
            if (m_AssemblyImages[i] != nullptr)
                continue;
            engineLoaded = true;
        }
        m_AssemblyImages[i] = nullptr;
        const String path = GetAssemblyPath(static_cast<int>(i));
        MonoAssembly* assembly = LoadAssemblyFile(path);
        m_AssemblyImages[i] = assembly != nullptr ? SORVI_MONO.mono_assembly_get_image(assembly) : nullptr;
        if (m_AssemblyImages[i] == nullptr)
        {
            failed = true;
            const String text = FormatString("Loading script assembly \"%s\" failed!", path.CStr());
            LogMessage(text.CStr(), 0, "Runtime/Mono/MonoManager", 901, kLogModeErrorEntry, this);
        }
    }
    // Managed initialization belongs to the pass that handled an engine assembly; the later pass
    // for script assemblies finds the flag false and does not repeat it. An exception from the
    // call is received in the local and does not stop the reload.
    if (engineLoaded)
    {
        ManagedCall call(ScriptingMethodFromHandle(
            GetScriptingMethodChecked(kEngineAssemblyName, "SorviEngine", "ClassLibraryInitializer", "Init")));
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
    }
    return failed;
}

int MonoManager::BeginReloadAssembly(LoadContext& context)
{
    PrintfConsole("Begin MonoManager ReloadAssembly\n");
    // Pending asynchronous work is finished first, so that none of it runs while classes and
    // images are being replaced.
    GetPreloadQueue().WaitForAllAsyncOperationsToComplete();
    context.startTicks = GetTimeTicks();
    // A table with entries means that an earlier reload got this far. That is logged, and the
    // reload still goes on.
    if (!m_AssemblyImages.empty())
        LogMessage("Reload Assembly may not be called multiple times in the player", 0, "", 1098, kLogModeErrorEntry);

    // Every script behaviour drops its class: bound to no script and no class.
    const ScriptBehaviourInterface& scripts = ScriptBehaviourSeam().Get();
    DynamicArray<Object*> behaviours(kMemTempAlloc);
    if (const TypeDescriptor* behaviourType = scripts.GetBehaviourType())
        Object::FindObjectsOfType(behaviourType, behaviours);
    for (Object* object : behaviours)
    {
        context.behaviourIDs.push_back(object->GetInstanceID());
        scripts.BindBehaviour(static_cast<Component&>(*object), nullptr, nullptr);
    }
    // Other objects may have wrappers too, and these are instances of classes from the images
    // about to be let go, so each such object is unbound from its wrapper.
    DynamicArray<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Object>(), objects);
    for (Object* object : objects)
        if (object->GetScriptingHandle().GetTarget() != nullptr)
            object->SetManagedWrapper(nullptr);

    // The cached classes come from these images, so both are cleared together. The null slots are
    // also what makes LoadAssemblies load the engine assembly afresh.
    std::fill(m_AssemblyImages.begin(), m_AssemblyImages.end(), nullptr);
    ClearCachedScriptingLookups(m_ClassCache);

    // The callback and the modes are set before LoadAssemblies runs, so they apply from the engine
    // assembly on. The lambda only adapts the int answer to the runtime's mono_bool.
    SORVI_MONO.mono_security_set_core_clr_platform_callback([](const char* imageName) -> mono_bool
                                                            { return PlatformAssemblyCallback(imageName); });
    SORVI_MONO.mono_security_set_mode(0);
    SORVI_MONO.mono_verifier_set_mode(0);
    SORVI_MONO.mono_sorvi_socket_security_enabled_set(0);

    AssemblyMask engineOnly(kEngineAssemblyCount, false);
    engineOnly[0] = true;
    // The result can be ignored, because the engine image itself is checked below.
    LoadAssemblies(engineOnly);
    // A full collection, up to the oldest generation, comes after the wrappers and cached classes
    // have been let go.
    SORVI_MONO.mono_gc_collect(SORVI_MONO.mono_gc_max_generation());

    // The steps of the second half look classes up in the engine image. Without it the type table
    // and class cache are emptied, so they keep no classes of the earlier images, and the caller
    // must not go on to EndReloadAssembly.
    if (GetEngineImage() == nullptr)
    {
        for (size_t i = 0; i < m_AssemblyImages.size() && i < kEngineAssemblyCount; ++i)
            m_AssemblyImages[i] = nullptr;
        m_ClassForType.clear();
        m_ClassCache = ScriptingClassCache{};
        return kReloadEngineAssemblyFailed;
    }
    return kReloadSucceeded;
}

int MonoManager::EndReloadAssembly(LoadContext& context, const AssemblyMask& mask)
{
    // The order matters: the caches and class tables are built from the loaded engine image, and
    // the callbacks come after both so that listeners find them filled. A script assembly that
    // failed changes only the return value; the tables are built either way.
    const bool failed = LoadAssemblies(mask);
    AfterAssembliesLoaded();
    RebuildClassTables();
    GetGlobalCallbacks().afterScriptsReloaded.Invoke();

    DynamicArray<Object*> leftovers(kMemTempAlloc);
    if (const TypeDescriptor* behaviourType = ScriptBehaviourSeam().Get().GetBehaviourType())
        Object::FindObjectsOfType(behaviourType, leftovers);
    // Scripts are searched for only when no behaviour turned up, since one instance of either kind
    // is enough for the message. The reload is not stopped by it.
    if (leftovers.Empty())
        Object::FindObjectsOfType(TypeOf<MonoScript>(), leftovers);
    if (!leftovers.Empty())
        LogMessage("Instances of MonoBehaviour or MonoScript found during assembly reload.", 0, "", 1417,
                   kLogModeErrorEntry);

    // Ticks become nanoseconds and then seconds: 1,500,000,000 ns is printed as 1.500.
    const float seconds = static_cast<float>(ElapsedNanoseconds(GetTimeTicks() - context.startTicks) * 1e-9);
    PrintfConsole("- Completed reload, in %6.3f seconds\n", static_cast<double>(seconds));
    return failed ? kReloadSomeAssembliesFailed : kReloadSucceeded;
}

int MonoManager::ReloadAllAssemblies()
{
    LoadContext context;
    // Only a missing engine image ends the reload early; failed script assemblies show in the
    // result of the second half.
    if (BeginReloadAssembly(context) == kReloadEngineAssemblyFailed)
        return kReloadEngineAssemblyFailed;
    return EndReloadAssembly(context, GetAvailableAssemblyMask());
}

void MonoManager::AfterAssembliesLoaded()
{
    ScriptingClassPtr engineObject = ScriptingClassFromName(GetEngineImage(), "SorviEngine", "Object");
    // ScriptingObjectGetNativeObject reads wrappers at this offset, so it is settled before the
    // managed call below, which could lead back into engine code that uses it.
    ResolveScriptingNativePointerOffset(engineObject);
    RefreshScriptingClassCaches(m_ClassCache,
                                engineObject != nullptr ? ScriptingClassGetImage(engineObject) : GetEngineImage());
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (common.StackTraceUtility_SetProjectFolder.IsNull())
        return;
    String folder = GetCurrentDirectory();
    // The slash makes the folder a prefix for file paths: "/home/game" is passed as "/home/game/".
    // An empty folder is passed as it is.
    if (!folder.Empty())
        folder.Append("/");
    ManagedCall call(common.StackTraceUtility_SetProjectFolder);
    call.AddString(folder.CStr());
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

namespace
{
// Searched in this order, so a class name present in two of these namespaces resolves to the
// earlier one.
constexpr const char* kEngineNamespaces[] = {
    "SorviEngine",           "SorviEngine.Audio",     "SorviEngine.Experimental.Director",
    "SorviEngine.AI",        "SorviEngine.Profiling", "SorviEngine.VR",
    "SorviEngine.Rendering", "SorviEngine.Video"};

ScriptingClassPtr FindEngineClassByName(const char* className)
{
    for (const char* nameSpace : kEngineNamespaces)
        if (ScriptingClassPtr klass = GetScriptingType(kEngineAssemblyName, nameSpace, className))
            return klass;
    return nullptr;
}

ScriptingClassPtr EngineClassOfType(const TypeDescriptor* type, ScriptingClassPtr objectClass)
{
    ScriptingClassPtr klass = FindEngineClassByName(type->className);
    // The subclass test turns away a managed class that shares its name with an engine type but
    // does not derive from SorviEngine.Object.
    return klass != nullptr && ScriptingClassIsSubclassOfClass(klass, objectClass) ? klass : nullptr;
}
} // namespace

// Fills two tables by different rules. Type to class takes the nearest match up the base chain,
// while class to type records only a type's own match. If B has no class and derives from A, which
// has one, B maps to A's class, but that class maps back to A alone.
void MonoManager::RebuildClassTables()
{
    TypeRegistry* registry = GetTypeRegistry();
    m_ClassForType.clear();
    m_TypeForClass.clear();
    if (registry == nullptr)
        return;
    DynamicArray<const TypeDescriptor*> types(kMemTempAlloc);
    registry->FindAllDerivedTypes(TypeOf<Object>(), types, false);
    // Sized by the registry's type count and filled with null, so runtimeIndex can serve as the
    // index and a type without a class answers null.
    m_ClassForType.assign(registry->GetRuntimeTypeCount(), nullptr);
    ScriptingClassPtr objectClass = GetScriptingType(kEngineAssemblyName, "SorviEngine", "Object");
    if (objectClass == nullptr)
        return;
    for (const TypeDescriptor* type : types)
    {
        ScriptingClassPtr klass = nullptr;
        for (const TypeDescriptor* current = type; current != nullptr && klass == nullptr; current = current->base)
            klass = EngineClassOfType(current, objectClass);
        if (type->runtimeIndex < m_ClassForType.size())
            m_ClassForType[type->runtimeIndex] = klass;
        if (ScriptingClassPtr own = EngineClassOfType(type, objectClass))
        {
            m_TypeForClass.emplace_back(own, type);
            // The type is stored on the class as well, which gives a way back without searching
            // the table.
            ScriptingClassSetUserData(own, const_cast<TypeDescriptor*>(type));
        }
    }
    // Sorted by class address for the binary search in FindEngineTypeForScriptingClass. Two types
    // with the same class name yield the same class twice; the stable sort keeps them in the order
    // they were found, and of these the first is kept.
    std::stable_sort(m_TypeForClass.begin(), m_TypeForClass.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_TypeForClass.erase(std::unique(m_TypeForClass.begin(), m_TypeForClass.end(),
                                     [](const auto& a, const auto& b) { return a.first == b.first; }),
                         m_TypeForClass.end());
}

const TypeDescriptor* MonoManager::FindEngineTypeForScriptingClass(ScriptingClassPtr klass) const
{
    auto found = std::lower_bound(m_TypeForClass.begin(), m_TypeForClass.end(), klass,
                                  [](const auto& entry, ScriptingClassPtr value) { return entry.first < value; });
    // The search stops at the first entry not below the class, which may belong to another class,
    // so equality is tested too.
    return found != m_TypeForClass.end() && found->first == klass ? found->second : nullptr;
}

// Accepts a fixed set of platform numbers; other values, zero and negative ones included, answer
// false.
bool IsSupportedBuildTarget(int targetPlatform)
{
    switch (targetPlatform)
    {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 17:
    case 19:
    case 21:
    case 24:
    case 25:
    case 27:
        return true;
    default:
        return false;
    }
}

// The latest registration wins: a second script with the same class or class name replaces the
// earlier id. The two keys are independent, so a script without a class can still be found by
// name.
void MonoManager::RegisterScript(const MonoScript& script)
{
    if (script.GetClass() != nullptr)
        m_ScriptsByClass[script.GetClass()] = script.GetInstanceID();
    if (!script.GetScriptClassName().Empty())
        m_ScriptsByName[script.GetScriptClassName().CStr()] = script.GetInstanceID();
}

MonoScript* MonoManager::FindScriptClassInCache(ScriptingClassPtr klass) const
{
    auto found = m_ScriptsByClass.find(klass);
    return klass != nullptr && found != m_ScriptsByClass.end() ? ResolveScript(found->second) : nullptr;
}

MonoScript* MonoManager::FindScriptByClassName(const char* className) const
{
    if (className == nullptr)
        return nullptr;
    auto found = m_ScriptsByName.find(className);
    return found != m_ScriptsByName.end() ? ResolveScript(found->second) : nullptr;
}

void MonoManager::SetClassForNativeType(const TypeDescriptor* type, ScriptingClassPtr klass)
{
    // The unassigned marker is not a position in the table and must be refused before it is used
    // to size it.
    if (type == nullptr || type->runtimeIndex == kRuntimeTypeIndexUnassigned)
        return;
    // The table grows to fit: with 10 entries, an index of 12 makes it 13 long, and the slots in
    // between are null.
    if (m_ClassForType.size() <= type->runtimeIndex)
        m_ClassForType.resize(type->runtimeIndex + 1, nullptr);
    m_ClassForType[type->runtimeIndex] = klass;
}

ScriptingClassPtr MonoManager::GetClassForNativeType(const TypeDescriptor* type) const
{
    // An index past the end means that no class was recorded for the type, so it reads as null.
    return type != nullptr && type->runtimeIndex < m_ClassForType.size() ? m_ClassForType[type->runtimeIndex] : nullptr;
}

void MonoManager::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{kPersistentTypeID, "MonoManager"};
    info.facts.globalManagerSlot = kMonoManagerSlot;
    RegisterObjectClass<MonoManager>(registry, info);
}

// No reference is added for the caller, so whoever keeps the pointer beyond the map's own hold
// needs to take one.
MonoScriptCache* MonoManager::FindScriptCache(uintptr_t key) const
{
    auto found = m_ScriptCaches.find(key);
    return found != m_ScriptCaches.end() ? found->second : nullptr;
}

void MonoManager::RegisterScriptCache(MonoScriptCache* cache)
{
    // An existing entry is left alone, so registering a key twice neither replaces the cache nor
    // counts again. Only an entry really added takes a reference, which matches the one Release
    // made when it leaves the map.
    if (cache == nullptr || !m_ScriptCaches.emplace(cache->key, cache).second)
        return;
    cache->refCount.fetch_add(1, std::memory_order_relaxed);
}

void MonoManager::ReleaseUnusedScriptCache(uintptr_t key)
{
    auto found = m_ScriptCaches.find(key);
    // A count of 1 is the map's own reference. With 2 or more the cache is in use elsewhere and
    // stays registered.
    if (found == m_ScriptCaches.end() || found->second->refCount.load(std::memory_order_acquire) > 1)
        return;
    MonoScriptCache* cache = found->second;
    // Erased before the release, which may free the cache, so the map does not hold a dangling
    // pointer.
    m_ScriptCaches.erase(found);
    cache->Release();
}

void MonoManager::ReleaseAllScriptCaches()
{
    std::map<uintptr_t, MonoScriptCache*> caches;
    // The member is emptied before the first release, so a Release that leads back into the
    // manager cannot disturb the loop. Only the map's references are given up; a cache held
    // elsewhere lives on.
    caches.swap(m_ScriptCaches);
    for (auto& entry : caches)
        entry.second->Release();
}

MonoScript* FindScriptClassInCache(ScriptingClassPtr klass)
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->FindScriptClassInCache(klass) : nullptr;
}

namespace
{
// Fetches the manager afresh at each call instead of storing it, so the installed object stays
// usable when the manager is replaced and answers null while there is none.
class MonoManagerLookup final : public ScriptingManagerLookupInterface
{
public:
    ScriptingClassPtr GetScriptingClass(const char* assembly, const char* nameSpace,
                                        const char* className) const override
    {
        const MonoManager* manager = GetMonoManager();
        return manager != nullptr ? manager->GetScriptingClass(assembly, nameSpace, className) : nullptr;
    }
    ScriptingClassCache* GetClassCache() const override
    {
        MonoManager* manager = GetMonoManager();
        return manager != nullptr ? &manager->GetClassCache() : nullptr;
    }
};
MonoManagerLookup s_ManagerLookup;
} // namespace

void InstallScriptingManagerLookup()
{
    ScriptingManagerLookupSeam().Install(&s_ManagerLookup);
}
