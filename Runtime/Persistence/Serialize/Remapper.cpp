#include "Runtime/Persistence/Serialize/Remapper.h"

#include <limits>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/ObjectInternals.h"

template <class T> T* RemapperPoolAllocator<T>::allocate(size_t count)
{
    void* block = nullptr;
    if (count == 1 && sizeof(T) <= Remapper::kPoolBlockSize && alignof(T) <= 16)
        block = m_Pool->AllocateBlock();
    else if (count <= SIZE_MAX / sizeof(T))
        block = LabelAlloc(count * sizeof(T), alignof(T) < 16 ? 16 : alignof(T), kMemSerialization,
                           kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (block == nullptr)
        throw std::bad_alloc(); // the maps' insertions are the only callers; they catch it
    return static_cast<T*>(block);
}

template <class T> void RemapperPoolAllocator<T>::deallocate(T* block, size_t count)
{
    if (count == 1 && sizeof(T) <= Remapper::kPoolBlockSize && alignof(T) <= 16)
        m_Pool->Free(block);
    else
        LabelFree(block, kMemSerialization);
}

Remapper::Remapper() : m_Forward(ForwardMap::allocator_type(&m_Pool)), m_Reverse(ReverseMap::allocator_type(&m_Pool))
{
    m_Pool.Init(kMemSerialization, kPoolBlockSize, 64 * 1024, 16, "Remapper pool");
}

Remapper::~Remapper()
{
    m_Forward.clear();
    m_Reverse.clear();
    m_Pool.Reset();
}

int32_t Remapper::GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex == -1)
        return 0;
    if (identifier.serializedFileIndex == m_RangeFileIndex)
        return static_cast<int32_t>(static_cast<uint32_t>(m_RangeStart) +
                                    2u * static_cast<uint32_t>(identifier.localIdentifierInFile));
    const ForwardMap::iterator found = m_Forward.find(identifier);
    if (found != m_Forward.end())
        return found->second;
    const int32_t id = m_HighestInstanceID + 2;
    try
    {
        m_Forward.emplace(identifier, id);
        try
        {
            m_Reverse.emplace(id, identifier);
        }
        catch (const std::bad_alloc&)
        {
            m_Forward.erase(identifier);
            return 0;
        }
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    m_HighestInstanceID = id;
    return id;
}

bool Remapper::InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& out) const
{
    if (IsRangeActive() && m_RangeStart <= instanceID && instanceID <= m_RangeEnd)
    {
        out.serializedFileIndex = m_RangeFileIndex;
        out.localIdentifierInFile = (instanceID - m_RangeStart) / 2;
        return true;
    }
    const ReverseMap::const_iterator found = m_Reverse.find(instanceID);
    if (found == m_Reverse.end())
    {
        out = SerializedObjectIdentifier();
        return false;
    }
    out = found->second;
    return true;
}

void Remapper::RemoveAllInFile(int32_t fileIndex, DynamicArray<int32_t>& removed)
{
    const SerializedObjectIdentifier first{fileIndex, std::numeric_limits<int64_t>::min()};
    const SerializedObjectIdentifier last{fileIndex, std::numeric_limits<int64_t>::max()};
    const ForwardMap::iterator begin = m_Forward.lower_bound(first);
    const ForwardMap::iterator end = m_Forward.upper_bound(last);
    for (ForwardMap::iterator i = begin; i != end; ++i)
    {
        if (i->first.serializedFileIndex != fileIndex)
            ErrorString("i->first.serializedFileIndex != serializedFileIndex");
        m_Reverse.erase(i->second);
        removed.PushBack(i->second);
    }
    m_Forward.erase(begin, end);
}

void Remapper::RemoveInstanceID(int32_t instanceID)
{
    const ReverseMap::iterator found = m_Reverse.find(instanceID);
    if (found == m_Reverse.end())
        return;
    m_Forward.erase(found->second);
    m_Reverse.erase(found);
}

void Remapper::GetLoadedInstanceIDs(int32_t fileIndex, std::set<int32_t>& out) const
{
    const SerializedObjectIdentifier first{fileIndex, std::numeric_limits<int64_t>::min()};
    for (ForwardMap::const_iterator i = m_Forward.lower_bound(first);
         i != m_Forward.end() && i->first.serializedFileIndex == fileIndex; ++i)
    {
        if (FindInstanceIDInMap(i->second) != nullptr)
            out.insert(i->second);
    }
}

int32_t Remapper::PreallocateRange(int32_t fileIndex, int64_t highestLocalID)
{
    m_RangeStart = m_HighestInstanceID + 2;
    m_RangeEnd = static_cast<int32_t>(static_cast<uint32_t>(m_RangeStart) + 2u * static_cast<uint32_t>(highestLocalID));
    m_HighestInstanceID = m_RangeEnd;
    m_RangeFileIndex = fileIndex;
    return m_RangeStart;
}

void Remapper::ClearPreallocatedRange()
{
    m_RangeStart = 0;
    m_RangeEnd = 0;
    m_RangeFileIndex = -1;
}
