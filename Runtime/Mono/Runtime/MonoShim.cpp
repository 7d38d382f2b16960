/*
 * Rebuilds runtime entry points the engine expects from other calls of the same library.
 * BindShimDependencies looks those calls up with dlsym and must succeed first, because the
 * functions here call through s_Dependencies without testing its pointers; many also go through
 * the SORVI_MONO table, which has to be filled as well. Some functions adapt arguments, some work
 * their answer out from metadata, and some have an empty body so that a caller's fixed sequence of
 * calls still runs. The class user-data map and the plug-in registration flag are process-wide
 * state.
 */
#include "Runtime/Mono/Runtime/MonoShim.h"

#include <dlfcn.h>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/UTF8.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"

SORVI_DEFINE_SEAM(NativePluginLookupSeam, NativePluginLookupInterface, NullNativePluginLookupInterface, Mono, kRequired)

namespace MonoShim
{
// Keyed by the class pointer itself, so an entry means something only while that class stays
// loaded.
struct ClassUserDataMap
{
    std::unordered_map<MonoClass*, void*> entries;
};

namespace
{
// Runtime calls the shim builds on that the engine's table does not hold.
struct Dependencies
{
    decltype(&::mono_config_parse_memory) configParseMemory;
    decltype(&::mono_runtime_set_main_args) setMainArgs;
    decltype(&::mono_image_get_table_info) tableInfo;
    decltype(&::mono_metadata_decode_row_col) decodeRowColumn;
    decltype(&::mono_method_get_token) methodToken;
    decltype(&::mono_assembly_name_new) assemblyNameNew;
    decltype(&::mono_assembly_name_free) assemblyNameFree;
    decltype(&::mono_free) free;
    decltype(&::mono_install_unhandled_exception_hook) installUnhandledHook;
    decltype(&::mono_object_get_domain) objectDomain;
    decltype(&::mono_dl_fallback_register) fallbackRegister;
};
Dependencies s_Dependencies;
ClassUserDataMap* s_UserData = nullptr;
bool s_PluginFallbackRegistered = false;
std::string s_HostName;

constexpr int kGenericParamTable = 0x2A; // MONO_TABLE_GENERICPARAM
constexpr int kGenericParamOwnerColumn = 2;

// Whether a GenericParam row is owned by the definition (tag 0 type, 1 method).
bool HasGenericParameters(MonoImage* image, uint32_t token, uint32_t tag)
{
    if (image == nullptr || token == 0)
        return false;
    const MonoTableInfo* table = s_Dependencies.tableInfo(image, kGenericParamTable);
    const int rows = SORVI_MONO.mono_image_get_table_rows(image, kGenericParamTable);
    // The top byte of a token names its table; only the low 24 bits are the row number, which is
    // what the owner column stores.
    const uint32_t row = token & 0x00FFFFFF;
    for (int i = 0; i < rows; ++i)
    {
        const uint32_t owner = s_Dependencies.decodeRowColumn(table, i, kGenericParamOwnerColumn);
        if ((owner & 1) == tag && (owner >> 1) == row)
            return true;
    }
    return false;
}

// Asks the seam for a file and opens it. A null result tells the runtime that this handler has no
// library for the name.
void* PluginFallbackLoad(const char* name, int flags, char** error, void* userData)
{
    (void)flags, (void)error, (void)userData;
    const char* file = NativePluginLookupSeam()->FindPlugin(name);
    return file != nullptr ? dlopen(file, RTLD_NOW) : nullptr;
}

// The handle is the one PluginFallbackLoad got from dlopen, so dlsym can search it directly.
void* PluginFallbackSymbol(void* handle, const char* name, char** error, void* userData)
{
    (void)error, (void)userData;
    return dlsym(handle, name);
}

// Does not call dlclose, so a plug-in stays mapped, and pointers into it stay valid, after the
// runtime lets go of it.
void* PluginFallbackClose(void* handle, void* userData)
{
    (void)handle, (void)userData;
    return nullptr;
}
} // namespace

bool BindShimDependencies(void* library)
{
    bool complete = true;
    // Looks up one symbol and casts it to the slot's own function pointer type. The slot is passed
    // by reference, so the reference has to be removed from its type before the cast. A missing
    // symbol leaves a null slot and turns the result false, but the remaining symbols are still
    // looked up.
    auto bind = [&](auto& slot, const char* name)
    {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
        complete = complete && slot != nullptr;
    };
    bind(s_Dependencies.configParseMemory, "mono_config_parse_memory");
    bind(s_Dependencies.setMainArgs, "mono_runtime_set_main_args");
    bind(s_Dependencies.tableInfo, "mono_image_get_table_info");
    bind(s_Dependencies.decodeRowColumn, "mono_metadata_decode_row_col");
    bind(s_Dependencies.methodToken, "mono_method_get_token");
    bind(s_Dependencies.assemblyNameNew, "mono_assembly_name_new");
    bind(s_Dependencies.assemblyNameFree, "mono_assembly_name_free");
    bind(s_Dependencies.free, "mono_free");
    bind(s_Dependencies.installUnhandledHook, "mono_install_unhandled_exception_hook");
    bind(s_Dependencies.objectDomain, "mono_object_get_domain");
    bind(s_Dependencies.fallbackRegister, "mono_dl_fallback_register");
    return complete;
}

void mono_threads_set_shutting_down() {}
void mono_thread_pool_cleanup() {}
void mono_thread_suspend_all_other_threads() {}

void mono_set_commandline_arguments(int argc, const char* argv[], const char* baseDir)
{
    (void)baseDir;
    // The runtime refuses (and ends the process for) an argument that is not
    // UTF-8.
    std::vector<std::string> accepted;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i)
        accepted.push_back(ReplaceIllFormedUTF8(argv[i]).CStr());
    // Pointers are taken only after the last string is stored: growing the vector moves its
    // strings, and pointers taken earlier would dangle.
    for (std::string& argument : accepted)
        arguments.push_back(argument.data());
    // Ends the array with a null as argv does; argc does not count it.
    arguments.push_back(nullptr);
    // The runtime keeps its own copies of the arguments.
    s_Dependencies.setMainArgs(argc, arguments.data());
}

// Turns the policy number into the inverse switch: policy 0 writes enabled="1" for the legacy
// behaviour, and any other value writes enabled="0".
void mono_runtime_unhandled_exception_policy_set(int policy)
{
    const std::string config = std::string("<configuration><runtime><legacyUnhandledExceptionPolicy enabled=\"") +
                               (policy == 0 ? "1" : "0") + "\"/></runtime></configuration>";
    s_Dependencies.configParseMemory(config.c_str());
}

void mono_verifier_set_mode(int mode)
{
    (void)mode;
}

void mono_security_set_mode(int mode)
{
    (void)mode;
}

// Later calls do nothing, so the runtime holds one set of handlers however often this is called.
// The handlers ask the seam at each load, so a lookup installed afterwards is still used.
void mono_set_find_plugin_callback()
{
    if (!s_PluginFallbackRegistered)
    {
        s_PluginFallbackRegistered = true;
        s_Dependencies.fallbackRegister(&PluginFallbackLoad, &PluginFallbackSymbol, &PluginFallbackClose, nullptr);
    }
}

void mono_set_ignore_version_and_key_when_finding_assemblies_already_loaded(mono_bool ignore)
{
    (void)ignore;
}

void mono_thread_push_appdomain_ref(MonoDomain* domain)
{
    (void)domain;
}

void mono_thread_pop_appdomain_ref() {}

MonoAssemblyName* mono_assembly_name_parse(const char* name)
{
    return name != nullptr ? s_Dependencies.assemblyNameNew(name) : nullptr;
}

void FreeAssemblyName(MonoAssemblyName* name)
{
    if (name != nullptr)
        s_Dependencies.assemblyNameFree(name);
}

// Rules out instances such as List<int> first, then looks for rows owned by a type (tag 0), so
// only a definition such as List<T> gives true.
mono_bool mono_class_is_generic(MonoClass* klass)
{
    return klass != nullptr && !mono_class_is_inflated(klass) &&
           HasGenericParameters(SORVI_MONO.mono_class_get_image(klass), SORVI_MONO.mono_class_get_type_token(klass), 0);
}

mono_bool mono_class_is_inflated(MonoClass* klass)
{
    return klass != nullptr &&
           SORVI_MONO.mono_type_get_type(SORVI_MONO.mono_class_get_type(klass)) == MONO_TYPE_GENERICINST;
}

int mono_class_get_userdata_offset()
{
    return 0;
}

// Null means that no map is installed, that the class has no entry, or that null was stored. The
// search uses find, so reading adds no entry.
void* mono_class_get_userdata(MonoClass* klass)
{
    if (s_UserData == nullptr)
        return nullptr;
    auto found = s_UserData->entries.find(klass);
    return found != s_UserData->entries.end() ? found->second : nullptr;
}

// Without an installed map the value is dropped silently, so the map must be set before the first
// store. A second store for a class replaces the first.
void mono_class_set_userdata(MonoClass* klass, void* userData)
{
    if (s_UserData != nullptr && klass != nullptr)
        s_UserData->entries[klass] = userData;
}

ClassUserDataMap* CreateClassUserDataMap()
{
    return new ClassUserDataMap();
}

// Does not reset s_UserData: if this map is the installed one, install another or null before
// destroying it.
void DestroyClassUserDataMap(ClassUserDataMap* map)
{
    delete map;
}

// Only switches the pointer. The previous map is neither freed nor emptied and stays with whoever
// created it.
void SetClassUserDataMap(ClassUserDataMap* map)
{
    s_UserData = map;
}

ClassUserDataMap* GetClassUserDataMap()
{
    return s_UserData;
}

void g_free(void* memory)
{
    if (memory != nullptr)
        s_Dependencies.free(memory);
}

void* mono_loader_get_last_error()
{
    return nullptr;
}

MonoException* mono_loader_error_prepare_exception(void* error)
{
    (void)error;
    return nullptr;
}

// A handle whose target has been collected gives null, and so counts as being in no domain.
mono_bool mono_gchandle_is_in_domain(uint32_t handle, MonoDomain* domain)
{
    MonoObject* target = SORVI_MONO.mono_gchandle_get_target(handle);
    return target != nullptr && s_Dependencies.objectDomain(target) == domain;
}

void mono_sorvi_set_embeddinghostname(const char* name)
{
    s_HostName = name != nullptr ? name : "";
}

// Null is ignored, so passing it does not remove a handler installed earlier.
void mono_sorvi_set_unhandled_exception_handler(UnhandledExceptionHandler handler)
{
    if (handler != nullptr)
        s_Dependencies.installUnhandledHook(handler, nullptr);
}

int mono_sorvi_seh_handler(void* exceptionPointers)
{
    (void)exceptionPointers;
    return 0;
}

void mono_sorvi_set_vprintf_func(VprintfFunction function)
{
    (void)function;
}

void mono_sorvi_socket_security_enabled_set(mono_bool enabled)
{
    (void)enabled;
}

mono_bool mono_sorvi_class_is_interface(MonoClass* klass)
{
    return klass != nullptr && (SORVI_MONO.mono_class_get_flags(klass) & 0x20) != 0; // TYPE_ATTRIBUTE_INTERFACE
}

mono_bool mono_sorvi_class_is_abstract(MonoClass* klass)
{
    return klass != nullptr && (SORVI_MONO.mono_class_get_flags(klass) & 0x80) != 0; // TYPE_ATTRIBUTE_ABSTRACT
}

// Methods of inflated classes are answered false before the table is read; the rest are generic
// when a row with tag 1 names their token.
mono_bool sorvi_mono_method_is_generic(MonoMethod* method)
{
    if (method == nullptr || sorvi_mono_method_is_inflated(method))
        return false;
    MonoClass* klass = SORVI_MONO.mono_method_get_class(method);
    return HasGenericParameters(SORVI_MONO.mono_class_get_image(klass), s_Dependencies.methodToken(method), 1);
}

mono_bool sorvi_mono_method_is_inflated(MonoMethod* method)
{
    return method != nullptr && mono_class_is_inflated(SORVI_MONO.mono_method_get_class(method));
}

// Looks for the field from the object's own class upwards, so it may be declared by a base class.
// Null when the object is null or no class in the chain has the field.
MonoMethod* sorvi_mono_reflection_method_get_method(MonoObject* reflectionMethod)
{
    if (reflectionMethod == nullptr)
        return nullptr;
    MonoClassField* field = nullptr;
    for (MonoClass* current = SORVI_MONO.mono_object_get_class(reflectionMethod);
         current != nullptr && field == nullptr; current = SORVI_MONO.mono_class_get_parent(current))
        field = SORVI_MONO.mono_class_get_field_from_name(current, "mhandle");
    if (field == nullptr)
        return nullptr;
    MonoMethod* method = nullptr;
    SORVI_MONO.mono_field_get_value(reflectionMethod, field, &method);
    return method;
}

void* mono_sorvi_liveness_allocate_struct(MonoClass* filter, int capacity, LivenessRegisterCallback callback,
                                          void* userData)
{
    return new LivenessState{filter, capacity, callback, userData};
}

void mono_sorvi_liveness_free_struct(void* state)
{
    delete static_cast<LivenessState*>(state);
}

void mono_sorvi_liveness_stop_gc_world() {}
void mono_sorvi_liveness_start_gc_world() {}
void mono_sorvi_liveness_finalize(void* state)
{
    (void)state;
}

// The caller owns the returned state and must pass it to the matching end call, which deletes it;
// it must not be freed a second time.
void* mono_sorvi_liveness_calculation_begin(MonoClass* filter, int capacity, LivenessRegisterCallback callback,
                                            void* userData)
{
    return mono_sorvi_liveness_allocate_struct(filter, capacity, callback, userData);
}

void mono_sorvi_liveness_calculation_end(void* state)
{
    mono_sorvi_liveness_free_struct(state);
}

void mono_sorvi_liveness_calculation_from_root(MonoObject* root, void* state)
{
    (void)root, (void)state;
}

void mono_sorvi_liveness_calculation_from_statics(void* state)
{
    (void)state;
}
} // namespace MonoShim
