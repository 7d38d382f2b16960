/*
 * Gives each record its own text buffer: the copying methods take over all fields and then swap
 * the shared pointer for a duplicate.
 */
#include "Runtime/Shell/Loop/InputEventRecord.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

namespace
{
char* DuplicateText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(
        LabelAlloc(length + 1, 1, kMemInput, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    // When memory runs out the result is null, and the record then simply holds no text.
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}
} // namespace

void InputEventRecord::Init(int32_t display)
{
    *this = InputEventRecord{};
    type = kIgnore;
    displayIndex = display;
}

void InputEventRecord::Init(const char* command)
{
    *this = InputEventRecord{};
    type = kIgnore;
    commandName = command;
}

void InputEventRecord::Assign(const InputEventRecord& other)
{
    *this = other;
    ownedText = DuplicateText(other.ownedText);
}

void InputEventRecord::CopyFrom(const InputEventRecord& other)
{
    // Copying a record onto itself would otherwise free the very text about to be duplicated.
    if (this == &other)
        return;
    FreeOwnedText();
    Assign(other);
}

void InputEventRecord::FreeOwnedText()
{
    LabelFree(ownedText, kMemInput);
    ownedText = nullptr;
}

void InputEventRecord::SetOwnedText(const char* text)
{
    FreeOwnedText();
    ownedText = DuplicateText(text);
}
