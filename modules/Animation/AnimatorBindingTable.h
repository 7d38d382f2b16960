#pragma once

// The one registration table of SorviEngine.Animator's script calls. The
// names and their order live in AnimatorBindings.def; each topic file hands
// its functions over by method name.
struct AnimatorBinding
{
    const char* method; // without the class, "get_speed"
    const void* function;
};

// Each topic file's part of the table, ended by {nullptr, nullptr}.
const AnimatorBinding* GetAnimatorSettingBindings();
const AnimatorBinding* GetAnimatorRootMotionBindings();
const AnimatorBinding* GetAnimatorParameterBindings();
const AnimatorBinding* GetAnimatorStateBindings();
const AnimatorBinding* GetAnimatorLayerBindings();

// Registers the table with the module bindings.
void AddAnimatorBindingTable();
// "SorviEngine.Animator::<method>" in registration order, null-terminated.
const char* const* GetAnimatorBindingNames();
// The function a topic file gives for the method; null when none does.
const void* FindAnimatorBindingFunction(const char* method);
// Methods a topic file gives that the table does not name (none when the
// table and the topic files agree).
int CountUnlistedAnimatorBindings();

template <class F> const void* AnimatorBindingFunction(F* function)
{
    return reinterpret_cast<const void*>(function);
}
