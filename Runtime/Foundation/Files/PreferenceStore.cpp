#include "Runtime/Foundation/Files/PreferenceStore.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/Files/KnownFolders.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"

namespace
{
constexpr char kMagic[8] = {'S', 'R', 'V', 'P', 'R', 'E', 'F', '1'};
constexpr char kValuesFileName[] = "%values";
constexpr char kLockFileName[] = "%lock";
// A values file larger than this is not a values file.
constexpr uint64_t kMaxValuesFileSize = uint64_t(256) << 20;

struct StoredValue
{
    uint32_t type;
    std::string name;
    std::string data;
};
using StoredValues = std::vector<StoredValue>;

CriticalSection& StoreLock()
{
    static CriticalSection lock;
    return lock;
}

std::string EscapeComponent(const char* begin, const char* end)
{
    const size_t length = size_t(end - begin);
    if (length == 1 && begin[0] == '.')
        return "%2E";
    if (length == 2 && begin[0] == '.' && begin[1] == '.')
        return "%2E%2E";
    std::string component;
    for (const char* c = begin; c != end; ++c)
    {
        if (*c == '%')
            component += "%25";
        else if (*c == '/')
            component += "%2F";
        else
            component += *c;
    }
    return component;
}

// Empty when the root is unknown or the key path names no key.
std::string KeyFolder(const char* keyPath)
{
    const String root = PreferenceStore::GetRootFolder();
    if (root.Empty() || !keyPath)
        return std::string();
    std::string folder(root.CStr(), root.Length());
    bool any = false;
    const char* start = keyPath;
    for (const char* c = keyPath;; ++c)
    {
        if (*c == '\\' || *c == '\0')
        {
            if (c != start)
            {
                folder += '/';
                folder += EscapeComponent(start, c);
                any = true;
            }
            if (*c == '\0')
                break;
            start = c + 1;
        }
    }
    return any ? folder : std::string();
}

bool MakeFolders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i)
    {
        if (i == path.size() || path[i] == '/')
        {
            const std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ReadFileBytes(const std::string& path, std::string& bytes)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat info;
    bool read = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && uint64_t(info.st_size) <= kMaxValuesFileSize;
    if (read)
    {
        bytes.resize(size_t(info.st_size));
        size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t n = ::read(descriptor, &bytes[done], bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        bytes.resize(done);
    }
    close(descriptor);
    return read;
}

uint32_t ReadWord(const std::string& bytes, size_t at)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void WriteWord(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += char((value >> (8 * i)) & 0xff);
}

// The values of a key folder; an absent or damaged file gives none.
StoredValues LoadValues(const std::string& folder)
{
    StoredValues values;
    std::string bytes;
    if (!ReadFileBytes(folder + "/" + kValuesFileName, bytes))
        return values;
    if (bytes.size() < 12 || memcmp(bytes.data(), kMagic, 8) != 0)
        return values;
    const uint32_t count = ReadWord(bytes, 8);
    size_t at = 12;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (bytes.size() - at < 12)
            return StoredValues();
        const uint32_t type = ReadWord(bytes, at);
        const uint64_t nameLength = ReadWord(bytes, at + 4);
        const uint64_t dataLength = ReadWord(bytes, at + 8);
        at += 12;
        if (nameLength + dataLength > bytes.size() - at)
            return StoredValues();
        values.push_back(
            {type, bytes.substr(at, size_t(nameLength)), bytes.substr(at + nameLength, size_t(dataLength))});
        at += size_t(nameLength + dataLength);
    }
    return values;
}

bool WriteAll(int descriptor, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Writes the values aside and renames the result over the values file.
bool SaveValues(const std::string& folder, const StoredValues& values)
{
    std::string bytes(kMagic, sizeof(kMagic));
    WriteWord(bytes, uint32_t(values.size()));
    for (const StoredValue& value : values)
    {
        WriteWord(bytes, value.type);
        WriteWord(bytes, uint32_t(value.name.size()));
        WriteWord(bytes, uint32_t(value.data.size()));
        bytes += value.name;
        bytes += value.data;
    }
    const std::string target = folder + "/" + kValuesFileName;
    const std::string aside = target + ".tmp" + std::to_string(getpid()) + "." + std::to_string(GetCurrentThreadID());
    const int descriptor = open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    bool written = WriteAll(descriptor, bytes) && fsync(descriptor) == 0;
    written = close(descriptor) == 0 && written;
    if (written && rename(aside.c_str(), target.c_str()) == 0)
        return true;
    unlink(aside.c_str());
    return false;
}

// Holds the key folder's lock file (shared or exclusive) while it lives.
class KeyLock
{
public:
    KeyLock(const std::string& folder, bool exclusive)
    {
        const std::string path = folder + "/" + kLockFileName;
        m_Descriptor = open(path.c_str(), (exclusive ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0600);
        if (m_Descriptor >= 0)
        {
            while (flock(m_Descriptor, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR)
            {
            }
        }
    }
    ~KeyLock()
    {
        if (m_Descriptor >= 0)
            close(m_Descriptor);
    }
    bool Held() const { return m_Descriptor >= 0; }

private:
    int m_Descriptor = -1;
};

StoredValue* FindValue(StoredValues& values, const char* name)
{
    for (StoredValue& value : values)
    {
        if (value.name == name)
            return &value;
    }
    return nullptr;
}

bool RemoveTree(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return unlink(path.c_str()) == 0;
    DIR* folder = opendir(path.c_str());
    if (!folder)
        return false;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder))
    {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    closedir(folder);
    bool removed = true;
    for (const std::string& name : names)
        removed = RemoveTree(path + "/" + name) && removed;
    return rmdir(path.c_str()) == 0 && removed;
}
} // namespace

String PreferenceStore::GetRootFolder()
{
    const String config = GetXdgConfigHome();
    if (config.Empty())
        return String();
    String root(config);
    root.Append("/sorvi");
    return root;
}

String PreferenceStore::GetKeyFolder(const char* keyPath)
{
    const std::string folder = KeyFolder(keyPath);
    return String(folder.data(), folder.size(), kMemUtility);
}

namespace
{
// A value that cannot be saved (a read-only or full file system, a file in
// the folder's place) is said once per key folder; the caller goes on.
bool WarnUnsaved(const std::string& folder)
{
    const int error = errno;
    static std::set<std::string> s_Warned;
    if (s_Warned.insert(folder).second)
        WarningString(FormatString("Preferences could not be saved in '%s' (%s); they are not kept.", folder.c_str(),
                                   strerror(error != 0 ? error : EIO)));
    return false;
}
} // namespace

bool PreferenceStore::SetValue(const char* keyPath, const char* valueName, ValueType type, const void* data,
                               size_t size)
{
    const std::string folder = KeyFolder(keyPath);
    if (folder.empty() || !valueName || size > UINT32_MAX || strlen(valueName) > UINT32_MAX)
        return false;
    CriticalSection::AutoLock lock(StoreLock());
    errno = 0;
    if (!MakeFolders(folder))
        return WarnUnsaved(folder);
    KeyLock keyLock(folder, true);
    if (!keyLock.Held())
        return WarnUnsaved(folder);
    StoredValues values = LoadValues(folder);
    const std::string bytes(static_cast<const char*>(data), data ? size : 0);
    if (StoredValue* existing = FindValue(values, valueName))
    {
        // Storing what is already stored leaves the file alone: the start-up
        // writes the same screen values on every run, and each save syncs.
        if (existing->type == uint32_t(type) && existing->data == bytes)
            return true;
        existing->type = type;
        existing->data = bytes;
    }
    else
        values.push_back({uint32_t(type), valueName, bytes});
    return SaveValues(folder, values) || WarnUnsaved(folder);
}

bool PreferenceStore::GetValue(const char* keyPath, const char* valueName, ValueType& type, DynamicArray<uint8_t>& data)
{
    const std::string folder = KeyFolder(keyPath);
    if (folder.empty() || !valueName)
        return false;
    CriticalSection::AutoLock lock(StoreLock());
    KeyLock keyLock(folder, false);
    StoredValues values = LoadValues(folder);
    const StoredValue* value = FindValue(values, valueName);
    if (!value)
        return false;
    type = ValueType(value->type);
    return data.Assign(reinterpret_cast<const uint8_t*>(value->data.data()), value->data.size());
}

bool PreferenceStore::HasValue(const char* keyPath, const char* valueName)
{
    ValueType type;
    DynamicArray<uint8_t> data(kMemUtility);
    return GetValue(keyPath, valueName, type, data);
}

bool PreferenceStore::DeleteValue(const char* keyPath, const char* valueName)
{
    const std::string folder = KeyFolder(keyPath);
    if (folder.empty() || !valueName)
        return false;
    CriticalSection::AutoLock lock(StoreLock());
    struct stat info;
    if (stat(folder.c_str(), &info) != 0)
        return false;
    KeyLock keyLock(folder, true);
    StoredValues values = LoadValues(folder);
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (values[i].name == valueName)
        {
            values.erase(values.begin() + i);
            return SaveValues(folder, values);
        }
    }
    return false;
}

bool PreferenceStore::DeleteKey(const char* keyPath)
{
    const std::string folder = KeyFolder(keyPath);
    if (folder.empty())
        return false;
    CriticalSection::AutoLock lock(StoreLock());
    return RemoveTree(folder);
}

bool PreferenceStore::KeyExists(const char* keyPath)
{
    const std::string folder = KeyFolder(keyPath);
    struct stat info;
    return !folder.empty() && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PreferenceStore::SetString(const char* keyPath, const char* valueName, const String& value)
{
    return SetValue(keyPath, valueName, kTypeString, value.CStr(), value.Length());
}

String PreferenceStore::GetString(const char* keyPath, const char* valueName, const String& defaultValue)
{
    ValueType type;
    DynamicArray<uint8_t> data(kMemUtility);
    if (!GetValue(keyPath, valueName, type, data) || type != kTypeString)
        return defaultValue;
    return String(reinterpret_cast<const char*>(data.Data()), data.Size(), kMemUtility);
}

bool PreferenceStore::SetDword(const char* keyPath, const char* valueName, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return SetValue(keyPath, valueName, kTypeDword, bytes, sizeof(bytes));
}

bool PreferenceStore::GetDword(const char* keyPath, const char* valueName, uint32_t& value)
{
    ValueType type;
    DynamicArray<uint8_t> data(kMemUtility);
    if (!GetValue(keyPath, valueName, type, data) || type != kTypeDword || data.Size() != 4)
        return false;
    value = uint32_t(data[0]) | (uint32_t(data[1]) << 8) | (uint32_t(data[2]) << 16) | (uint32_t(data[3]) << 24);
    return true;
}

bool PreferenceStore::SetQword(const char* keyPath, const char* valueName, uint64_t value)
{
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
    return SetValue(keyPath, valueName, kTypeQword, bytes, sizeof(bytes));
}

bool PreferenceStore::GetQword(const char* keyPath, const char* valueName, uint64_t& value)
{
    ValueType type;
    DynamicArray<uint8_t> data(kMemUtility);
    if (!GetValue(keyPath, valueName, type, data) || type != kTypeQword || data.Size() != 8)
        return false;
    value = 0;
    for (int i = 0; i < 8; ++i)
        value |= uint64_t(data[i]) << (8 * i);
    return true;
}
