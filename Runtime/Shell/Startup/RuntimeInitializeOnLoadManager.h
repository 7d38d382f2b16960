#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/TagManager.h"

class TypeRegistry;

// A class with methods to run on load.
class AwakeFromLoadQueue;

struct RuntimeInitializeClassInfo
{
    int32_t m_AssemblyNameIndex = 0;
    int32_t m_NamespaceIndex = 0;
    String m_ClassName;
    int32_t m_NumOfMethods = 0;
    int32_t m_MethodIndex = 0;
    bool m_IsSorviClass = false;

    static const char* GetTypeString() { return "ClassInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
        transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
        transfer.Align();
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Align();
        transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
        transfer.Transfer(m_MethodIndex, "m_MethodIndex");
        transfer.Align();
        transfer.Transfer(m_IsSorviClass, "m_IsSorviClass");
        transfer.Align();
    }
};

// One static method to run on load.
struct RuntimeInitializeMethodInfo
{
    int32_t m_ClassIndex = 0;
    String m_MethodName;
    int32_t m_OrderNumber = 0;

    static const char* GetTypeString() { return "ClassMethodInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ClassIndex, "m_ClassIndex");
        transfer.Transfer(m_MethodName, "m_MethodName");
        transfer.Align();
        transfer.Transfer(m_OrderNumber, "m_OrderNumber");
        transfer.Align();
    }
};

// What the manager asks of the scripting layer, which installs it. Without a
// runtime loaded (the null implementation's answers) no class is found and nothing runs.
class RunOnLoadScriptingInterface
{
public:
    // The class, or null.
    virtual ScriptingClassPtr FindClassByName(const char*, const char*, const char*) = 0;
    // An opaque method handle (any parameter count), or null.
    virtual void* FindMethodInClass(ScriptingClassPtr, const char*) = 0;
    // Calls the static method without target or arguments; the call itself
    // catches and logs a managed exception.
    virtual void InvokeStaticMethod(void*) = 0;

protected:
    ~RunOnLoadScriptingInterface() = default;
};

class NullRunOnLoadScriptingInterface final : public RunOnLoadScriptingInterface
{
public:
    ScriptingClassPtr FindClassByName(const char*, const char*, const char*) override { return nullptr; }
    void* FindMethodInClass(ScriptingClassPtr, const char*) override { return nullptr; }
    void InvokeStaticMethod(void*) override {}
};

Seam<RunOnLoadScriptingInterface>& RunOnLoadScriptingSeam();

// The global manager of slot 19: the game's and the engine's static script
// methods to run when the first scene loads, before its objects wake and
// after it has loaded, each list in its stored order.
class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kClassID = 300;
    // The kind of ExecuteInitializeOnLoad that runs the "before" lists.
    static constexpr int kBeforeSceneAwake = 1;

    RuntimeInitializeOnLoadManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);

    // Kind 1: the engine's then the game's "before" lists; any other kind the
    // two "after" lists.
    void ExecuteInitializeOnLoad(int kind);
    // Runs one list of method indices in order; missing classes, methods and
    // indices outside the tables are skipped.
    void ExecuteMethods(const DynamicArray<int32_t>& order);

    TransferVector<String> m_AssemblyNames;
    TransferVector<String> m_NamespaceNames;
    TransferVector<RuntimeInitializeClassInfo> m_ClassInfos;
    TransferVector<RuntimeInitializeMethodInfo> m_ClassMethodInfos;
    DynamicArray<int32_t> m_BeforeSorviMethodExecutionOrders{kMemResource};
    DynamicArray<int32_t> m_AfterSorviMethodExecutionOrders{kMemResource};
    DynamicArray<int32_t> m_BeforeMethodExecutionOrders{kMemResource};
    DynamicArray<int32_t> m_AfterMethodExecutionOrders{kMemResource};
};

// The object in global manager slot 19, or null.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();

// The entry of the global before-scene-awake list (scene handle, awake queue,
// load mode): for the first scene (load mode 2) the "before" lists run; other
// loads run nothing. The class's initialise callback registers it there and
// its clean-up callback removes it.
void BeforeSceneAwakeCallback(int32_t sceneHandle, AwakeFromLoadQueue& queue, int32_t loadMode);
