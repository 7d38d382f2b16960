#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

// The radiosity kit's memory and lifetime interfaces. Every kit object is
// allocated through the process-wide kit allocator with an allocation name.
namespace Geo
{
// An object that knows how to free itself.
class IGeoReleasable
{
public:
    virtual void Release() = 0;

protected:
    virtual ~IGeoReleasable() = default;
};

class IGeoMemoryAllocator
{
public:
    virtual ~IGeoMemoryAllocator() = default;
    // Null on failure; alignment is a power of two.
    virtual void* Allocate(size_t size, size_t alignment, const char* name) = 0;
    virtual void Free(void* memory, const char* name) = 0;
};

// The allocator over the C heap; counts what is live so that leaks show.
class AnsiAllocator : public IGeoMemoryAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char* name) override;
    void Free(void* memory, const char* name) override;
    int64_t GetLiveAllocationCount() const { return m_Live.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> m_Live{0};
};

// The process-wide kit allocator (the module's start-up sets it); null until set.
IGeoMemoryAllocator* GetMemoryAllocator();
void SetMemoryAllocator(IGeoMemoryAllocator* allocator);

void* GeoAlloc(size_t size, size_t alignment, const char* name);
void GeoFree(void* memory, const char* name);

template <typename T, typename... Args> T* GeoNew(const char* name, Args&&... args)
{
    void* memory = GeoAlloc(sizeof(T), alignof(T) < 16 ? 16 : alignof(T), name);
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <typename T> void GeoDelete(T* object, const char* name)
{
    if (object)
    {
        object->~T();
        GeoFree(object, name);
    }
}
} // namespace Geo
