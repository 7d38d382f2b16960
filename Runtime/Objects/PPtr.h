#pragma once

#include <cstdint>
#include <cstdio>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

// Resolution of a stored instance id: the instance-id map, else loading a
// positive id through the serialized-file registry; null when nothing answers.
Object* ResolvePPtr(int32_t instanceID);

// A persistent pointer: an object reference kept as an instance id, resolved
// on use. Serialized as "PPtr<ClassName>" {m_FileID "int", m_PathID "SInt64"}.
template <class T> class PPtr
{
public:
    PPtr() = default;
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}
    static PPtr FromInstanceID(int32_t instanceID)
    {
        PPtr p;
        p.m_InstanceID = instanceID;
        return p;
    }

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    // The live object when it is of class T (loading it when needed), else null.
    T* Resolve() const { return ObjectCast<T>(ResolvePPtr(m_InstanceID)); }
    // The thread-safe lookup-or-load used while reading on a loading thread.
    T* ResolveThreaded() const { return ObjectCast<T>(ResolveInstanceID(m_InstanceID, true)); }
    operator T*() const { return Resolve(); }
    T* operator->() const { return Resolve(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }
    // "PPtr<" + the registered class name + ">".
    static const char* GetTypeString()
    {
        thread_local char name[160];
        std::snprintf(name, sizeof(name), "PPtr<%s>", TypeOf<T>()->className);
        return name;
    }

private:
    int32_t m_InstanceID = 0;
};
