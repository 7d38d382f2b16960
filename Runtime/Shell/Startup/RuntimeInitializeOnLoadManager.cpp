/*
 * Runs the static script methods that serialized tables list for the first scene load. The four
 * order lists hold indices into the method table, whose entries lead to a class entry and from
 * there to the assembly and namespace names. ExecuteMethods follows that chain and resolves each
 * method by name through the scripting seam just before calling it. The "before" lists are started
 * by BeforeSceneAwakeCallback, which the class's registration hooks into the global callbacks; the
 * "after" lists need a direct call of ExecuteInitializeOnLoad with another kind.
 */
#include "Runtime/Shell/Startup/RuntimeInitializeOnLoadManager.h"

#include <vector>

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

namespace
{

// Negative indices are turned away before the cast to an unsigned type. An empty container accepts
// no index.
template <class Container> bool InRange(const Container& container, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < container.size();
}
} // namespace

SORVI_DEFINE_SEAM(RunOnLoadScriptingSeam, RunOnLoadScriptingInterface, NullRunOnLoadScriptingInterface, Shell,
                  kRequired)

template <class TransferFunction> void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The tables hold names and numbers but no object references, so a pass that remaps references
    // has nothing to do here.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    // The order of these calls and the alignments between them form the stored layout. Moving one
    // shifts every field read after it.
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(m_BeforeSorviMethodExecutionOrders, "m_BeforeSorviMethodExecutionOrders");
    transfer.Transfer(m_AfterSorviMethodExecutionOrders, "m_AfterSorviMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    transfer.Align();
    transfer.Align();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(RuntimeInitializeOnLoadManager)

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(int kind)
{
    if (kind == kBeforeSceneAwake)
    {
        ExecuteMethods(m_BeforeSorviMethodExecutionOrders);
        ExecuteMethods(m_BeforeMethodExecutionOrders);
    }
    else
    {
        ExecuteMethods(m_AfterSorviMethodExecutionOrders);
        ExecuteMethods(m_AfterMethodExecutionOrders);
    }
}

void RuntimeInitializeOnLoadManager::ExecuteMethods(const DynamicArray<int32_t>& order)
{
    // A method may load data that changes the lists; walk a copy.
    const std::vector<int32_t> indices(order.begin(), order.end());
    RunOnLoadScriptingInterface& calls = RunOnLoadScriptingSeam().Get();
    // For k = 3 whose method entry has class index 1, class entry 1 supplies the class name and
    // the two name indices. A broken link skips just this method and the walk goes on. An index
    // listed twice runs its method twice.
    for (int32_t k : indices)
    {
        if (!InRange(m_ClassMethodInfos, k))
            continue;
        // The lists are copied but the tables are not: this reference and the one to the class
        // entry point into live vectors. They are looked up afresh for each index and must not be
        // used after the invoke below, which may change the tables.
        const RuntimeInitializeMethodInfo& method = m_ClassMethodInfos[static_cast<size_t>(k)];
        if (!InRange(m_ClassInfos, method.m_ClassIndex))
            continue;
        const RuntimeInitializeClassInfo& info = m_ClassInfos[static_cast<size_t>(method.m_ClassIndex)];
        if (!InRange(m_AssemblyNames, info.m_AssemblyNameIndex) || !InRange(m_NamespaceNames, info.m_NamespaceIndex))
            continue;
        ScriptingClassPtr klass = calls.FindClassByName(
            m_AssemblyNames[static_cast<size_t>(info.m_AssemblyNameIndex)].CStr(),
            m_NamespaceNames[static_cast<size_t>(info.m_NamespaceIndex)].CStr(), info.m_ClassName.CStr());
        if (klass == nullptr)
            continue;
        void* handle = calls.FindMethodInClass(klass, method.m_MethodName.CStr());
        if (handle == nullptr)
            continue;
        calls.InvokeStaticMethod(handle);
    }
}

namespace
{
void RegisterBeforeSceneAwakeCallback()
{
    GetGlobalCallbacks().beforeSceneAwake.Register(&BeforeSceneAwakeCallback);
}

void UnregisterBeforeSceneAwakeCallback()
{
    GetGlobalCallbacks().beforeSceneAwake.Unregister(&BeforeSceneAwakeCallback);
}
} // namespace

void RuntimeInitializeOnLoadManager::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{kClassID, "RuntimeInitializeOnLoadManager"};
    // GetRuntimeInitializeOnLoadManager looks in this same slot, so both places must use the one
    // constant.
    info.facts.globalManagerSlot = kRuntimeInitializeOnLoadManagerSlot;
    info.initCallback = &RegisterBeforeSceneAwakeCallback;
    info.cleanupCallback = &UnregisterBeforeSceneAwakeCallback;
    RegisterObjectClass<RuntimeInitializeOnLoadManager>(registry, info);
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    return ObjectCast<RuntimeInitializeOnLoadManager>(
        GlobalManagerSlots::GetManager(kRuntimeInitializeOnLoadManagerSlot));
}

void BeforeSceneAwakeCallback(int32_t sceneHandle, AwakeFromLoadQueue& queue, int32_t loadMode)
{
    (void)sceneHandle;
    (void)queue;
    // Only the first scene of the process runs its methods.
    if (loadMode != 2)
        return;
    // The slot may be empty, in which case the first scene loads without running anything from
    // here.
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        manager->ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::kBeforeSceneAwake);
}
