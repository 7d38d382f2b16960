#include "Runtime/Foundation/Scripting/ScriptingBackend.h"

#include "Runtime/Foundation/Memory/MemoryLabel.h"

NoRuntimeScriptingBackend::~NoRuntimeScriptingBackend()
{
    LabelFree(m_Slots, kMemScriptingNativeRuntime);
}

int32_t NoRuntimeScriptingBackend::NewHandle(ScriptingObjectPtr object, ManagedHandle::Kind kind)
{
    (void)kind;
    if (object == nullptr)
        return ManagedHandle::kInvalidHandle;
    if (m_FirstFree == -1)
    {
        const int32_t capacity = m_Capacity == 0 ? 64 : m_Capacity * 2;
        Slot* slots = static_cast<Slot*>(LabelRealloc(m_Slots, sizeof(Slot) * static_cast<size_t>(capacity), 16,
                                                      kMemScriptingNativeRuntime, 0, __FILE__, __LINE__));
        if (slots == nullptr)
            return ManagedHandle::kInvalidHandle;
        for (int32_t i = capacity - 1; i >= m_Capacity; --i)
        {
            slots[i] = Slot{nullptr, m_FirstFree, false};
            m_FirstFree = i;
        }
        m_Slots = slots;
        m_Capacity = capacity;
    }
    const int32_t handle = m_FirstFree;
    m_FirstFree = m_Slots[handle].nextFree;
    m_Slots[handle] = Slot{object, -1, true};
    ++m_Live;
    return handle;
}

ScriptingObjectPtr NoRuntimeScriptingBackend::GetHandleTarget(int32_t handle) const
{
    if (handle < 0 || handle >= m_Capacity || !m_Slots[handle].used)
        return nullptr;
    return m_Slots[handle].object;
}

void NoRuntimeScriptingBackend::FreeHandle(int32_t handle)
{
    if (handle < 0 || handle >= m_Capacity || !m_Slots[handle].used)
        return;
    m_Slots[handle] = Slot{nullptr, m_FirstFree, false};
    m_FirstFree = handle;
    --m_Live;
}

void NoRuntimeScriptingBackend::SetNativeObjectPointer(ScriptingObjectPtr object, void* nativeObject)
{
    // Without a runtime there is no managed object layout to write into.
    (void)object;
    (void)nativeObject;
}

ScriptingStringPtr NoRuntimeScriptingBackend::StringNew(const char* text)
{
    (void)text;
    return nullptr;
}

namespace
{
NoRuntimeScriptingBackend& GetNoRuntimeBackend()
{
    static NoRuntimeScriptingBackend backend;
    return backend;
}
} // namespace

SORVI_DEFINE_SEAM(ScriptingBackendSeam, ScriptingBackend, NullScriptingBackend, Foundation, OptionalUntil(Mono))

int32_t NullScriptingBackend::NewHandle(ScriptingObjectPtr object, ManagedHandle::Kind kind)
{
    return GetNoRuntimeBackend().NewHandle(object, kind);
}

ScriptingObjectPtr NullScriptingBackend::GetHandleTarget(int32_t handle) const
{
    return GetNoRuntimeBackend().GetHandleTarget(handle);
}

void NullScriptingBackend::FreeHandle(int32_t handle)
{
    GetNoRuntimeBackend().FreeHandle(handle);
}

void NullScriptingBackend::SetNativeObjectPointer(ScriptingObjectPtr object, void* nativeObject)
{
    GetNoRuntimeBackend().SetNativeObjectPointer(object, nativeObject);
}

ScriptingStringPtr NullScriptingBackend::StringNew(const char* text)
{
    return GetNoRuntimeBackend().StringNew(text);
}

ScriptingBackend* SetScriptingBackend(ScriptingBackend* backend)
{
    ScriptingBackend* previous = &GetScriptingBackend();
    ScriptingBackendSeam().Install(backend);
    return previous;
}

ScriptingStringPtr ScriptingStringNew(const char* text)
{
    return GetScriptingBackend().StringNew(text);
}

MonoManager* GetMonoManager()
{
    return GetScriptingBackend().GetMonoManager();
}

bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr baseClass)
{
    return klass != nullptr && baseClass != nullptr && GetScriptingBackend().ClassIsSubclassOf(klass, baseClass);
}

const char* ScriptingClassGetName(ScriptingClassPtr klass)
{
    const char* name = klass != nullptr ? GetScriptingBackend().ClassGetName(klass) : nullptr;
    return name != nullptr ? name : "";
}

const char* ScriptingClassGetNamespace(ScriptingClassPtr klass)
{
    const char* name = klass != nullptr ? GetScriptingBackend().ClassGetNamespace(klass) : nullptr;
    return name != nullptr ? name : "";
}
