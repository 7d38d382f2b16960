#pragma once

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Mono/Runtime/MonoRuntimeHeaders.h"

// Maps a native library name the runtime fails to load to a plug-in file, or
// null when there is none; the answer stays valid until the thread's next
// look-up. The script manager installs it; without it no plug-in is found.
class NativePluginLookupInterface
{
public:
    virtual const char* FindPlugin(const char* name) = 0;

protected:
    ~NativePluginLookupInterface() = default;
};

class NullNativePluginLookupInterface final : public NativePluginLookupInterface
{
public:
    const char* FindPlugin(const char* name) override
    {
        (void)name;
        return nullptr;
    }
};

Seam<NativePluginLookupInterface>& NativePluginLookupSeam();

// Entry points the engine binds that Debian's Mono 6.8 does not export,
// built here from the runtime's public calls. Each is bound into the entry
// point table under its runtime name; none is ever reported missing.
namespace MonoShim
{
// Liveness calculation state (the conservative form: every managed wrapper
// with a live handle counts as reachable, so the calculation itself reports
// nothing beyond what the caller already holds).
struct LivenessState
{
    MonoClass* filter;
    int capacity;
    void (*registerObjects)(MonoObject** objects, int count, void* userData);
    void* userData;
};
using LivenessRegisterCallback = void (*)(MonoObject** objects, int count, void* userData);
using VprintfFunction = int (*)(const char* format, va_list args);
using UnhandledExceptionHandler = void (*)(MonoObject* exception, void* userData);

// Runtime start-up, configuration and shut-down.
// The runtime's shutdown is done by mono_jit_cleanup in 6.8; these steps of
// the older sequence have nothing left to do.
void mono_threads_set_shutting_down();
void mono_thread_pool_cleanup();
void mono_thread_suspend_all_other_threads();
// Hands the arguments to the runtime (mono_runtime_set_main_args); the base
// folder is not used.
void mono_set_commandline_arguments(int argc, const char* argv[], const char* baseDir);
// Policy 0 (legacy: an unhandled exception on a thread does not end the
// process) is applied through the runtime's configuration parser
// (mono_config_parse_memory with legacyUnhandledExceptionPolicy).
void mono_runtime_unhandled_exception_policy_set(int policy);
// The 6.8 runtime on Linux has no verifier or security modes to set; the
// value is kept and has no effect.
void mono_verifier_set_mode(int mode);
void mono_security_set_mode(int mode);
// Registers once, with mono_dl_fallback_register, a fallback library handler
// that asks NativePluginLookupSeam for the file of a native library name.
void mono_set_find_plugin_callback();
// The 6.8 loader already matches loaded assemblies by simple name; kept.
void mono_set_ignore_version_and_key_when_finding_assemblies_already_loaded(mono_bool ignore);

// Threads: the player uses one domain, so no domain references are pushed.
void mono_thread_push_appdomain_ref(MonoDomain* domain);
void mono_thread_pop_appdomain_ref();

// Assemblies: parses a display name (mono_assembly_name_new); null when it
// does not parse. Free the result with FreeAssemblyName.
MonoAssemblyName* mono_assembly_name_parse(const char* name);
void FreeAssemblyName(MonoAssemblyName* name);

// Classes: a generic type definition has rows of its own in the image's
// GenericParam table; an inflated class's type is a generic instance.
mono_bool mono_class_is_generic(MonoClass* klass);
mono_bool mono_class_is_inflated(MonoClass* klass);
// Class user data lives in a map of our own (installed by the MonoManager),
// not inside the runtime's class record: the offset is 0 and means "ask
// mono_class_get_userdata".
int mono_class_get_userdata_offset();
void* mono_class_get_userdata(MonoClass* klass);
void mono_class_set_userdata(MonoClass* klass, void* userData);
// The map the user-data calls use; null drops every entry's storage.
struct ClassUserDataMap;
ClassUserDataMap* CreateClassUserDataMap();
void DestroyClassUserDataMap(ClassUserDataMap* map);
void SetClassUserDataMap(ClassUserDataMap* map);
ClassUserDataMap* GetClassUserDataMap();

// Strings: runtime copies are released with mono_free.
void g_free(void* memory);

// Exceptions: 6.8 reports load failures through MonoError, so there is no
// pending loader error to fetch or turn into an exception.
void* mono_loader_get_last_error();
MonoException* mono_loader_error_prepare_exception(void* error);

// Handles: whether the handle's target lives in the domain.
mono_bool mono_gchandle_is_in_domain(uint32_t handle, MonoDomain* domain);

// Engine extensions.
void mono_sorvi_set_embeddinghostname(const char* name);
// Installed with mono_install_unhandled_exception_hook.
void mono_sorvi_set_unhandled_exception_handler(UnhandledExceptionHandler handler);
// Linux has no structured exceptions: never handled here (0).
int mono_sorvi_seh_handler(void* exceptionPointers);
// The function receives the runtime's trace output.
void mono_sorvi_set_vprintf_func(VprintfFunction function);
// The 6.8 runtime has no socket policy checks; the value is kept.
void mono_sorvi_socket_security_enabled_set(mono_bool enabled);
mono_bool mono_sorvi_class_is_interface(MonoClass* klass);
mono_bool mono_sorvi_class_is_abstract(MonoClass* klass);
// A generic method definition has GenericParam rows owned by its method.
mono_bool sorvi_mono_method_is_generic(MonoMethod* method);
// A method of an inflated class.
mono_bool sorvi_mono_method_is_inflated(MonoMethod* method);
// The method handle of a System.Reflection method object (its "mhandle").
MonoMethod* sorvi_mono_reflection_method_get_method(MonoObject* reflectionMethod);

void* mono_sorvi_liveness_allocate_struct(MonoClass* filter, int capacity, LivenessRegisterCallback callback,
                                          void* userData);
void mono_sorvi_liveness_free_struct(void* state);
void mono_sorvi_liveness_stop_gc_world();
void mono_sorvi_liveness_start_gc_world();
void mono_sorvi_liveness_finalize(void* state);
void* mono_sorvi_liveness_calculation_begin(MonoClass* filter, int capacity, LivenessRegisterCallback callback,
                                            void* userData);
void mono_sorvi_liveness_calculation_end(void* state);
void mono_sorvi_liveness_calculation_from_root(MonoObject* root, void* state);
void mono_sorvi_liveness_calculation_from_statics(void* state);

// Resolves the runtime calls the shim itself builds on; false when one is
// missing (then the shim entries are not usable).
bool BindShimDependencies(void* library);
} // namespace MonoShim
