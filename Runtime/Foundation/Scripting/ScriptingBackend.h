#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

class MonoManager;

// The services of the scripting runtime that the engine core calls. The
// process starts with the no-runtime backend; the scripting layer installs the
// backend of the loaded runtime at start-up.
class ScriptingBackend
{
public:
    virtual ~ScriptingBackend() = default;

    virtual bool IsRuntimeLoaded() const = 0;
    // A new handle of the runtime's handle table for the object, or -1.
    virtual int32_t NewHandle(ScriptingObjectPtr object, ManagedHandle::Kind kind) = 0;
    virtual ScriptingObjectPtr GetHandleTarget(int32_t handle) const = 0;
    virtual void FreeHandle(int32_t handle) = 0;
    // Writes the native-object word of a managed wrapper (null detaches it).
    virtual void SetNativeObjectPointer(ScriptingObjectPtr object, void* nativeObject) = 0;
    // A managed string of a NUL-terminated UTF-8 text, or null when the
    // runtime rejects the text.
    virtual ScriptingStringPtr StringNew(const char* text) = 0;
    // The scripting manager, or null when scripting is not initialised.
    virtual MonoManager* GetMonoManager() const = 0;

    // Class queries; without a runtime a class is only its own subclass and
    // has no name.
    virtual bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr baseClass) const = 0;
    virtual const char* ClassGetName(ScriptingClassPtr klass) const = 0;
    virtual const char* ClassGetNamespace(ScriptingClassPtr klass) const = 0;
    // AttributeHelperEngine.GetParentTypeDisallowingMultipleInclusion: the
    // class in the ancestry of klass that allows one instance per game
    // object, or null.
    virtual ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) = 0;
    // AttributeHelperEngine.GetRequiredComponents: appends the classes that
    // klass requires, in array order (null elements included); false when
    // the managed answer is a null array.
    virtual bool GetRequiredComponents(ScriptingClassPtr klass, DynamicArray<ScriptingClassPtr>& out) = 0;
};

// The class queries of a backend without managed classes: a class is only
// its own subclass, has no name, no single-instance ancestor and requires
// nothing. The no-runtime backends answer them so, and so may a test double
// that has no classes either.
class ScriptingBackendWithoutClasses : public ScriptingBackend
{
public:
    bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr baseClass) const override
    {
        return klass != nullptr && klass == baseClass;
    }
    const char* ClassGetName(ScriptingClassPtr klass) const override
    {
        (void)klass;
        return "";
    }
    const char* ClassGetNamespace(ScriptingClassPtr klass) const override
    {
        (void)klass;
        return "";
    }
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) override
    {
        (void)klass;
        return nullptr;
    }
    bool GetRequiredComponents(ScriptingClassPtr klass, DynamicArray<ScriptingClassPtr>& out) override
    {
        (void)klass;
        (void)out;
        return false;
    }
};

// The backend of a process without a scripting runtime: a handle table of its
// own, no managed strings and no scripting manager.
class NoRuntimeScriptingBackend : public ScriptingBackendWithoutClasses
{
public:
    NoRuntimeScriptingBackend() = default;
    ~NoRuntimeScriptingBackend() override;

    bool IsRuntimeLoaded() const override { return false; }
    int32_t NewHandle(ScriptingObjectPtr object, ManagedHandle::Kind kind) override;
    ScriptingObjectPtr GetHandleTarget(int32_t handle) const override;
    void FreeHandle(int32_t handle) override;
    void SetNativeObjectPointer(ScriptingObjectPtr object, void* nativeObject) override;
    ScriptingStringPtr StringNew(const char* text) override;
    MonoManager* GetMonoManager() const override { return nullptr; }

    // Handles currently held.
    int32_t GetLiveHandleCount() const { return m_Live; }

private:
    struct Slot
    {
        ScriptingObjectPtr object;
        int32_t nextFree; // -1 when the slot is in use or ends the free list
        bool used;
    };
    Slot* m_Slots = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_FirstFree = -1;
    int32_t m_Live = 0;
};

// The seam's answer while no runtime is installed: the process's no-runtime
// backend, made on first use.
class NullScriptingBackend final : public ScriptingBackendWithoutClasses
{
public:
    bool IsRuntimeLoaded() const override { return false; }
    int32_t NewHandle(ScriptingObjectPtr object, ManagedHandle::Kind kind) override;
    ScriptingObjectPtr GetHandleTarget(int32_t handle) const override;
    void FreeHandle(int32_t handle) override;
    void SetNativeObjectPointer(ScriptingObjectPtr object, void* nativeObject) override;
    ScriptingStringPtr StringNew(const char* text) override;
    MonoManager* GetMonoManager() const override { return nullptr; }
};

// The scripting layer installs the backend of its runtime while it is loaded.
Seam<ScriptingBackend>& ScriptingBackendSeam();
inline ScriptingBackend& GetScriptingBackend()
{
    return ScriptingBackendSeam().Get();
}
// Installs a backend (null restores the no-runtime backend); returns the one
// that answered before.
ScriptingBackend* SetScriptingBackend(ScriptingBackend* backend);

// Entry points in the names the engine calls them by.
ScriptingStringPtr ScriptingStringNew(const char* text);
MonoManager* GetMonoManager();
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr baseClass);
const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
