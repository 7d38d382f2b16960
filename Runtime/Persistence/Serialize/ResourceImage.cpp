/*
 * Reads a file into one allocation that the object owns until Release or the next Load.
 */
#include "Runtime/Persistence/Serialize/ResourceImage.h"

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/String.h"

bool ResourceImage::Load(const String& path)
{
    // Releasing first means that a failure before the read leaves null data and size 0.
    Release();
    const String resolved = ResolvePath(path);
    const uint64_t size = GetFileLength(resolved);
    // Where size_t is narrower than 64 bits, the cast below would cut such a size short.
    if (size > SIZE_MAX)
    {
        ErrorString("Resource image couldn't be loaded completely");
        return false;
    }
    // An empty file allocates nothing but still goes through the read, with null data and a length
    // of 0.
    if (size != 0)
    {
        m_Data = static_cast<uint8_t*>(LabelAlloc(static_cast<size_t>(size), 16, kMemResource,
                                                  kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (m_Data == nullptr)
        {
            ErrorString("Resource image couldn't be loaded completely");
            return false;
        }
    }
    m_Size = size;
    if (!ReadFileRange(resolved, m_Data, 0, size))
    {
        ErrorString("Resource image couldn't be loaded completely");
        return false;
    }
    return true;
}

void ResourceImage::Release()
{
    if (m_Data != nullptr)
        LabelFree(m_Data, kMemResource);
    m_Data = nullptr;
    m_Size = 0;
}
