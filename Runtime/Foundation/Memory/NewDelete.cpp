// The global allocation functions route every C++ heap block through the
// memory labels. Sanitizer builds leave them to the system.
#if !defined(SORVI_SYSTEM_NEW_DELETE) || SORVI_SYSTEM_NEW_DELETE == 0

#include <cstddef>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

namespace
{
// The compiler picks the align_val_t overloads only for types stricter than its default new
// alignment, so this must not drop below that default, or plain new would return underaligned
// blocks.
constexpr size_t kNewAlignment = 16;

// The throwing forms never return null: the label's allocator has reported
// the failure, and the caller gets std::bad_alloc as the language promises
// (a container sized from a bad file would otherwise write through null).
void* AllocateOrThrow(size_t size, size_t alignment, const char* what)
{
    // The language requires a non-null pointer even for an empty request, so operator new(0) asks
    // the label for 4 bytes.
    if (void* p = LabelAlloc(size ? size : 4, alignment, kMemNewDelete, 0, what, 0))
        return p;
    // One failed attempt is final: nothing here retries through std::get_new_handler.
    throw std::bad_alloc();
}
} // namespace

void* operator new(size_t size)
{
    return AllocateOrThrow(size, kNewAlignment, "Overloaded New");
}

void* operator new[](size_t size)
{
    return AllocateOrThrow(size, kNewAlignment, "Overloaded New[]");
}

// Goes around AllocateOrThrow because an exception leaving a noexcept function ends in
// std::terminate; failure has to reach the caller as null.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return LabelAlloc(size, kNewAlignment, kMemNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return LabelAlloc(size, kNewAlignment, kMemNewDelete, 0, "Overloaded New[]", 0);
}

// Chosen for over-aligned types: a type declared alignas(64) arrives with 64, which replaces
// kNewAlignment instead of being combined with it.
void* operator new(size_t size, std::align_val_t alignment)
{
    return AllocateOrThrow(size, static_cast<size_t>(alignment), "Overloaded New");
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    return AllocateOrThrow(size, static_cast<size_t>(alignment), "Overloaded New[]");
}

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return LabelAlloc(size, static_cast<size_t>(alignment), kMemNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return LabelAlloc(size, static_cast<size_t>(alignment), kMemNewDelete, 0, "Overloaded New[]", 0);
}

// The label must stay the one the allocating forms pass, so a change of label has to be made on
// both sides.
void operator delete(void* p) noexcept
{
    LabelFree(p, kMemNewDelete);
}

void operator delete[](void* p) noexcept
{
    LabelFree(p, kMemNewDelete);
}

// The size is ignored, and could not serve as the block's size anyway: for a request of 0 it is 0,
// while AllocateOrThrow asked for 4.
void operator delete(void* p, size_t) noexcept
{
    LabelFree(p, kMemNewDelete);
}

void operator delete[](void* p, size_t) noexcept
{
    LabelFree(p, kMemNewDelete);
}

// A new expression calls this form itself when a constructor throws after a nothrow allocation; an
// ordinary delete expression does not come here.
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    LabelFree(p, kMemNewDelete);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    LabelFree(p, kMemNewDelete);
}

// Aligned blocks were taken under the same label as plain ones, so the release needs no alignment.
void operator delete(void* p, std::align_val_t) noexcept
{
    LabelFree(p, kMemNewDelete);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    LabelFree(p, kMemNewDelete);
}

void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    LabelFree(p, kMemNewDelete);
}

void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    LabelFree(p, kMemNewDelete);
}

void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    LabelFree(p, kMemNewDelete);
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    LabelFree(p, kMemNewDelete);
}

#endif
