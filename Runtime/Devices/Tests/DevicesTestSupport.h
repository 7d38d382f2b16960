#pragma once

#include <vector>

#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Objects/GlobalManagers.h"

// A high-resolution clock a test moves by hand. Every reading can move it on
// by a step (a clock that ticks while it is read); a sleep moves it on by the
// whole milliseconds slept plus an oversleep.
struct ManualClock
{
    double now = 100.0;
    double stepPerRead = 0.0;
    double oversleep = 0.0;
    std::vector<double> sleeps;

    TimeManagerClock Get()
    {
        return {[](void* self)
                {
                    ManualClock& clock = *static_cast<ManualClock*>(self);
                    const double reading = clock.now;
                    clock.now += clock.stepPerRead;
                    return reading;
                },
                [](double seconds, void* self)
                {
                    ManualClock& clock = *static_cast<ManualClock*>(self);
                    clock.sleeps.push_back(seconds);
                    clock.now += static_cast<double>(static_cast<int64_t>(seconds * 1000.0)) / 1000.0 + clock.oversleep;
                },
                this};
    }
};

// A manager of the class in its global slot for the life of the fixture,
// with its defaults as a loaded settings object gets them.
template <class T> class ManagerInSlot
{
public:
    explicit ManagerInSlot(int slot) : m_Manager(Object::Produce<T>())
    {
        m_Manager->Reset();
        m_Manager->CheckConsistency();
        m_Manager->OnCreatedOrLoaded(kAwakeModeLoaded);
        GlobalManagerSlots::SetManager(slot, m_Manager);
    }
    ~ManagerInSlot() { DestroyObjectInstance(m_Manager); }
    ManagerInSlot(const ManagerInSlot&) = delete;
    ManagerInSlot& operator=(const ManagerInSlot&) = delete;

    T& operator*() const { return *m_Manager; }
    T* operator->() const { return m_Manager; }
    T* Get() const { return m_Manager; }

private:
    T* m_Manager;
};

#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

// Reads the object from data stored with the given (old) layout.
template <class T> void ReadWithTypeTree(T& object, TypeTreeBuilder& tree, const ByteWriter& data)
{
    const TypeTree& stored = tree.Finish();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    object.TransferTypeTreeRead(reader);
}
