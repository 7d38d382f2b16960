#include "Runtime/Net/Cluster/NScreenSharedMem.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

NScreenSharedMem::NScreenSharedMem(int32_t screenId, bool owner)
    : m_Name(FormatString("/SorviRemoteGameNScreen%d", screenId)), m_Owner(owner)
{
}

NScreenSharedMem::~NScreenSharedMem()
{
    Close();
}

bool NScreenSharedMem::Open()
{
    Close();
    m_Mapping = -1;
    const int mapping = shm_open(m_Name.CStr(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct stat info = {};
    if (mapping < 0 || fstat(mapping, &info) != 0 ||
        (static_cast<size_t>(info.st_size) < NScreenLayout::kBlockSize &&
         ftruncate(mapping, static_cast<off_t>(NScreenLayout::kBlockSize)) != 0))
    {
        PrintfConsole("NScreenSharedMem: Unable to create file mapping: %d, errno: %s\n", mapping, strerror(errno));
        if (mapping >= 0)
            close(mapping);
        return false;
    }
    void* view = mmap(nullptr, NScreenLayout::kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, mapping, 0);
    if (view == MAP_FAILED)
    {
        PrintfConsole("NScreenSharedMem: Unable to map view of file: %d, errno: %s\n", mapping, strerror(errno));
        close(mapping);
        return false;
    }
    m_Mapping = mapping;
    m_View = static_cast<uint8_t*>(view);
    m_Pixels = m_View + NScreenLayout::kPixels;
    const String lockName = m_Name + ".lock";
    m_Lock = m_Owner ? sem_open(lockName.CStr(), O_CREAT, 0600, 1) : sem_open(lockName.CStr(), 0);
    if (m_Lock == SEM_FAILED)
        m_Lock = nullptr;
    return true;
}

void NScreenSharedMem::Close()
{
    if (m_View != nullptr)
    {
        if (m_Lock != nullptr)
            sem_close(m_Lock);
        if (m_Owner)
            sem_unlink((m_Name + ".lock").CStr());
        munmap(m_View, NScreenLayout::kBlockSize);
        close(m_Mapping);
    }
    m_View = nullptr;
    m_Pixels = nullptr;
    m_Lock = nullptr;
    m_Mapping = -1;
}

void NScreenSharedMem::Lock()
{
    if (m_Lock != nullptr)
        while (sem_wait(m_Lock) != 0 && errno == EINTR)
        {
        }
}

void NScreenSharedMem::Unlock()
{
    if (m_Lock != nullptr)
        sem_post(m_Lock);
}

int32_t NScreenSharedMem::ReadWord(size_t offset) const
{
    const uint8_t* p = m_View + offset;
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void NScreenSharedMem::WriteWord(size_t offset, int32_t value)
{
    uint8_t* p = m_View + offset;
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}
