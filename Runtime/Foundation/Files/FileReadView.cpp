/*
 * Gives access to a file's bytes in place, without reading them into a buffer. Open binds a
 * locator to learn which handler serves the path: a memory file lends its chunks under a
 * reference, and a local file goes on to Map, which maps it whole. Both ways fill the same block
 * list, block size and length, and Close undoes whichever hold was taken.
 */
#include "Runtime/Foundation/Files/FileReadView.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/LocalFileHandler.h"
#include "Runtime/Foundation/Files/MemoryFileData.h"
#include "Runtime/Foundation/Files/MemoryFileHandler.h"

bool FileReadView::Open(const String& path)
{
    Close();
    const String resolved = ResolvePath(path);
    FileLocator locator(resolved.CStr());
    FileHandler* handler = locator.GetHandler();
    if (auto* memory = dynamic_cast<MemoryFileHandler*>(handler))
    {
        m_Data = memory->AcquireDataForReadView(locator.GetPath());
        if (m_Data == nullptr)
            return false;
        // The reference from the acquire is held even when the blocks are refused, so Close has to
        // give it back here.
        if (!m_Data->GetReadBlocks(m_Blocks, m_BlockSize, m_Length))
        {
            Close();
            return false;
        }
        return true;
    }
    if (auto* local = dynamic_cast<LocalFileHandler*>(handler))
        return Map(local->ToNativePath(locator.GetPath()));
    return false;
}

bool FileReadView::Map(const String& nativePath)
{
    // Non-blocking: opening a FIFO would wait for a writer before the check
    // below refuses what is not a regular file.
    const int descriptor = open(nativePath.CStr(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status;
    void* mapping = MAP_FAILED;
    size_t size = 0;
    // A length of 0 cannot be mapped and would also read as closed in IsOpen. The upper bound
    // keeps the size + 4 further down from wrapping.
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
        static_cast<uint64_t>(status.st_size) <= SIZE_MAX / 2)
    {
        size = static_cast<size_t>(status.st_size);
        mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
    }
    // A mapping outlives its descriptor, so the descriptor can go here on success and failure
    // alike.
    close(descriptor);
    if (mapping == MAP_FAILED || !m_Blocks.Resize(1))
    {
        if (mapping != MAP_FAILED)
            munmap(mapping, size);
        m_Blocks.Clear();
        return false;
    }
    m_Mapping = mapping;
    m_MappingSize = size;
    m_Blocks[0] = static_cast<const uint8_t*>(mapping);
    // Rounds to the next multiple of 4 above the size: 10 gives 12, and 8 gives 12 as well, so the
    // single block is longer than the length.
    m_BlockSize = (size + 4) & ~size_t(3);
    m_Length = size;
    return true;
}

void FileReadView::Close()
{
    if (m_Mapping != nullptr)
        munmap(m_Mapping, m_MappingSize);
    if (m_Data != nullptr)
        m_Data->Release();
    m_Mapping = nullptr;
    m_MappingSize = 0;
    m_Data = nullptr;
    m_Blocks.Clear();
    m_BlockSize = 0;
    m_Length = 0;
}
