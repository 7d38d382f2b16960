/*
 * Keeps a stack of open parts and writes at the cursor of the innermost one, or at the buffer's
 * end when none is open. WriteOffsetPtr stores the distance to where the next part will start and
 * Push then opens it there, so both need the same alignment and nothing else may grow the buffer
 * in between. Pop returns to the enclosing part, whose cursor still stands just after the pointer.
 */
#include "Runtime/Persistence/Serialize/BlobWrite.h"

namespace
{
// The mask works for powers of two only: 13 at alignment 4 gives (13 + 3) & ~3 = 16.
size_t RoundUp(size_t value, size_t alignment)
{
    if (alignment <= 1)
        return value;
    return (value + alignment - 1) & ~(alignment - 1);
}
} // namespace

BlobWrite::BlobWrite(DynamicArray<uint8_t>& buffer, uint32_t flags, int targetPlatform)
    : TransferBase(flags), m_Buffer(buffer), m_TargetPlatform(targetPlatform),
      m_Swap((flags & kTransferOptionSwapEndian) != 0),
      m_Use64BitOffsetPtr(targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25)
{
}

void BlobWrite::Push(size_t size, const void* source, size_t alignment)
{
    const size_t offset = RoundUp(m_Buffer.Size(), alignment);
    m_Buffer.Resize(offset + size, 0);
    m_Parts.PushBack(Part{offset, 0, source, size});
    // Fields inside this part may pass through Transfer too; with the flag still set, the first
    // would open a part of its own.
    m_NewPart = false;
}

void BlobWrite::Pop()
{
    if (!m_Parts.Empty())
        m_Parts.PopBack();
}

size_t BlobWrite::CurrentPosition() const
{
    return m_Parts.Empty() ? m_Buffer.Size() : m_Parts.Back().offset + m_Parts.Back().cursor;
}

void BlobWrite::WriteBytes(const void* bytes, size_t size)
{
    const size_t position = CurrentPosition();
    // A part written past its declared size grows the buffer rather than overrun it.
    if (m_Buffer.Size() < position + size)
        m_Buffer.Resize(position + size, 0);
    if (m_Buffer.Size() >= position + size)
        std::memcpy(m_Buffer.Data() + position, bytes, size);
    if (!m_Parts.Empty())
        m_Parts.Back().cursor += size;
}

void BlobWrite::WriteOffsetPtr(bool hasTarget, OffsetPtrRecord* out, size_t alignment)
{
    m_NewPart = hasTarget;
    const size_t position = CurrentPosition();
    // With 20 bytes in the buffer, alignment 8 and the pointer at 4, the target is 24 and the
    // stored offset 20.
    const size_t target = RoundUp(m_Buffer.Size(), alignment);
    if (out != nullptr)
        *out = hasTarget ? OffsetPtrRecord{position, target, m_Buffer.Size()}
                         : OffsetPtrRecord{kNoTarget, kNoTarget, kNoTarget};
    const int64_t offset = hasTarget ? static_cast<int64_t>(target) - static_cast<int64_t>(position) : 0;
    if (m_Use64BitOffsetPtr)
    {
        // The whole signed offset, as OffsetPtr holds it in memory.
        uint64_t value = static_cast<uint64_t>(offset);
        TransferBasicData(value);
    }
    else
    {
        int32_t value = static_cast<int32_t>(offset);
        TransferBasicData(value);
    }
}
