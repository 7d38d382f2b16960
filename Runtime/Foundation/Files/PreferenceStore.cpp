#include "Runtime/Foundation/Files/PreferenceStore.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <string_view>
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
// The values file written aside before it is renamed over the old one:
// "%values.tmp<process>.<thread>".
constexpr char kAsidePrefix[] = "%values.tmp";
constexpr size_t kHeaderSize = 12;      // the magic and the count
constexpr size_t kValueHeaderSize = 12; // type, name length, data length
// The largest values file the store reads, and so the largest it writes.
constexpr uint64_t kMaxValuesFileSize = uint64_t(256) << 20;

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

uint32_t ReadWord(const char* p)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | (uint32_t(u[1]) << 8) | (uint32_t(u[2]) << 16) | (uint32_t(u[3]) << 24);
}

void WriteWord(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += char((value >> (8 * i)) & 0xff);
}

// One value of the file's bytes, where it lies.
struct ValueSpan
{
    size_t at = 0; // its first header byte
    uint32_t type = 0;
    std::string_view name;
    std::string_view data;

    size_t End() const { return at + kValueHeaderSize + name.size() + data.size(); }
};

// The key folder's values file as last read: its bytes, checked once, and a
// table of where each name's value starts (offsets in an open-addressed
// table, no record per value), so that the many reads of a start-up parse
// even a large file once. It stands while the file on disk is the same one
// (device, inode, size, modification time).
class ValuesFile
{
public:
    enum State
    {
        kAbsent,  // no file: no values
        kRead,    // parsed
        kRefused, // there but not read (too large, damaged, not a file); kept as it is
    };

    // Brings the snapshot up to the folder's file as it is now (reading it
    // only when it is another file than the one held).
    void Load(const std::string& folder);

    State GetState() const { return m_State; }
    const std::string& GetRefusal() const { return m_Refusal; }
    const std::string& GetBytes() const { return m_Bytes; }
    uint32_t GetCount() const { return m_Count; }
    // Where the counted values end (bytes after them are not kept).
    size_t GetEnd() const { return m_State == kRead ? m_End : kHeaderSize; }
    bool Find(std::string_view name, ValueSpan& span) const;

    // Takes the bytes just saved as the file whose status is given.
    void Replace(const std::string& folder, std::string&& bytes, const struct stat& status);

private:
    bool Parse();
    ValueSpan SpanAt(size_t at) const;
    void Refuse(const std::string& reason);

    std::string m_Folder;
    struct stat m_Status = {};
    State m_State = kAbsent;
    std::string m_Refusal;
    std::string m_Bytes;
    uint32_t m_Count = 0;
    size_t m_End = kHeaderSize;
    std::vector<uint32_t> m_Slots; // offset + 1 of a value, 0 for a free slot
};

ValuesFile& CurrentValuesFile()
{
    static ValuesFile file;
    return file;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Reads up to the bytes' size; the bytes are cut to what was read.
void ReadAll(int descriptor, std::string& bytes)
{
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

void ValuesFile::Load(const std::string& folder)
{
    const std::string path = folder + "/" + kValuesFileName;
    // Non-blocking: a FIFO in the file's place is refused, not waited on.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
    {
        const int error = errno;
        m_Folder = folder;
        m_Status = {};
        m_Bytes.clear();
        m_Slots.clear();
        m_Count = 0;
        if (error == ENOENT || error == ENOTDIR)
            m_State = kAbsent;
        else
            Refuse(strerror(error));
        return;
    }
    struct stat status;
    const bool known = fstat(descriptor, &status) == 0;
    if (known && m_State != kAbsent && m_Folder == folder && SameFile(status, m_Status))
    {
        close(descriptor);
        return;
    }
    m_Folder = folder;
    m_Status = {};
    if (known)
        m_Status = status;
    m_Bytes.clear();
    m_Slots.clear();
    m_Count = 0;
    if (!known)
        Refuse(strerror(errno));
    else if (!S_ISREG(status.st_mode))
        Refuse("it is not a regular file");
    else if (uint64_t(status.st_size) > kMaxValuesFileSize)
        Refuse(FormatString("it is larger than %llu bytes", (unsigned long long)kMaxValuesFileSize).CStr());
    else
    {
        m_Bytes.resize(size_t(status.st_size));
        ReadAll(descriptor, m_Bytes);
        if (Parse())
            m_State = kRead;
        else
            Refuse("it is damaged");
    }
    close(descriptor);
}

void ValuesFile::Refuse(const std::string& reason)
{
    m_State = kRefused;
    m_Refusal = reason;
    m_Bytes.clear();
    m_Bytes.shrink_to_fit();
    m_Slots.clear();
    m_Count = 0;
}

ValueSpan ValuesFile::SpanAt(size_t at) const
{
    const char* p = m_Bytes.data() + at;
    const uint32_t nameLength = ReadWord(p + 4), dataLength = ReadWord(p + 8);
    ValueSpan span;
    span.at = at;
    span.type = ReadWord(p);
    span.name = std::string_view(p + kValueHeaderSize, nameLength);
    span.data = std::string_view(p + kValueHeaderSize + nameLength, dataLength);
    return span;
}

// Checks that every counted value lies inside the bytes, then fills the
// table; the first value of a name is the one found.
bool ValuesFile::Parse()
{
    if (m_Bytes.size() < kHeaderSize || memcmp(m_Bytes.data(), kMagic, 8) != 0)
        return false;
    const uint32_t count = ReadWord(m_Bytes.data() + 8);
    // Every value takes at least its header: a count beyond that is damage.
    if (count > (m_Bytes.size() - kHeaderSize) / kValueHeaderSize)
        return false;
    size_t at = kHeaderSize;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (m_Bytes.size() - at < kValueHeaderSize)
            return false;
        const uint64_t lengths = uint64_t(ReadWord(&m_Bytes[at + 4])) + ReadWord(&m_Bytes[at + 8]);
        at += kValueHeaderSize;
        if (lengths > m_Bytes.size() - at)
            return false;
        at += size_t(lengths);
    }
    m_Count = count;
    m_End = at;
    // At most three quarters of the slots taken.
    size_t slots = 16;
    while (slots * 3 < size_t(count) * 4)
        slots *= 2;
    m_Slots.assign(slots, 0);
    for (at = kHeaderSize; at < m_End;)
    {
        const ValueSpan span = SpanAt(at);
        for (size_t slot = std::hash<std::string_view>()(span.name) & (slots - 1);; slot = (slot + 1) & (slots - 1))
        {
            if (m_Slots[slot] == 0)
            {
                m_Slots[slot] = uint32_t(at + 1);
                break;
            }
            if (SpanAt(m_Slots[slot] - 1).name == span.name)
                break;
        }
        at = span.End();
    }
    return true;
}

bool ValuesFile::Find(std::string_view name, ValueSpan& span) const
{
    if (m_State != kRead)
        return false;
    const size_t mask = m_Slots.size() - 1;
    for (size_t slot = std::hash<std::string_view>()(name) & mask; m_Slots[slot] != 0; slot = (slot + 1) & mask)
    {
        span = SpanAt(m_Slots[slot] - 1);
        if (span.name == name)
            return true;
    }
    return false;
}

void ValuesFile::Replace(const std::string& folder, std::string&& bytes, const struct stat& status)
{
    m_Folder = folder;
    m_Status = status;
    m_Bytes = std::move(bytes);
    m_Slots.clear();
    m_Count = 0;
    if (Parse())
        m_State = kRead;
    else
        Refuse("it is damaged");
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

// Values files written aside by a save that never finished (the process was
// killed): removed while the key's lock is held exclusively, when no save of
// any process is under way.
void RemoveLeftovers(const std::string& folder)
{
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return;
    while (const dirent* entry = readdir(listing))
    {
        if (strncmp(entry->d_name, kAsidePrefix, sizeof(kAsidePrefix) - 1) == 0)
            unlinkat(dirfd(listing), entry->d_name, 0);
    }
    closedir(listing);
}

// Writes the bytes aside and renames them over the values file; the file
// snapshot then holds them.
bool SaveValues(const std::string& folder, std::string&& bytes)
{
    const std::string target = folder + "/" + kValuesFileName;
    const std::string aside =
        folder + "/" + kAsidePrefix + std::to_string(getpid()) + "." + std::to_string(GetCurrentThreadID());
    const int descriptor = open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    struct stat status;
    bool written = WriteAll(descriptor, bytes) && fsync(descriptor) == 0 && fstat(descriptor, &status) == 0;
    written = close(descriptor) == 0 && written;
    if (written && rename(aside.c_str(), target.c_str()) == 0)
    {
        CurrentValuesFile().Replace(folder, std::move(bytes), status);
        return true;
    }
    unlink(aside.c_str());
    return false;
}

// The values file's bytes with the value at the span (or, with none, at the
// end) replaced by the given one, or removed when value is null.
std::string SplicedValues(const ValuesFile& file, const ValueSpan* span, uint32_t count, const ValueSpan* value)
{
    const std::string& old = file.GetBytes();
    const size_t from = span ? span->at : file.GetEnd(), to = span ? span->End() : file.GetEnd();
    std::string bytes;
    bytes.reserve(file.GetEnd() - (to - from) + (value ? value->End() - value->at : 0));
    bytes.append(kMagic, sizeof(kMagic));
    WriteWord(bytes, count);
    if (from > kHeaderSize)
        bytes.append(old, kHeaderSize, from - kHeaderSize);
    if (value)
    {
        WriteWord(bytes, value->type);
        WriteWord(bytes, uint32_t(value->name.size()));
        WriteWord(bytes, uint32_t(value->data.size()));
        bytes.append(value->name);
        bytes.append(value->data);
    }
    if (file.GetEnd() > to)
        bytes.append(old, to, file.GetEnd() - to);
    return bytes;
}

// Holds the key folder's lock file (shared or exclusive) while it lives. The
// lock file is opened without following a link and must be a regular file.
class KeyLock
{
public:
    KeyLock(const std::string& folder, bool exclusive)
    {
        const std::string path = folder + "/" + kLockFileName;
        m_Descriptor =
            open(path.c_str(), (exclusive ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat status;
        if (m_Descriptor >= 0 && (fstat(m_Descriptor, &status) != 0 || !S_ISREG(status.st_mode)))
        {
            close(m_Descriptor);
            m_Descriptor = -1;
            errno = EINVAL;
        }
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
// Each kind of trouble with a key folder is said once; the caller goes on.
void WarnOnce(const char* kind, const std::string& folder, const String& message)
{
    static std::set<std::string> s_Warned;
    if (s_Warned.insert(std::string(kind) + '\n' + folder).second)
        WarningString(message);
}

// A value that cannot be saved (a read-only or full file system, a file in
// the folder's place).
bool WarnUnsaved(const std::string& folder)
{
    const int error = errno;
    WarnOnce("unsaved", folder,
             FormatString("Preferences could not be saved in '%s' (%s); they are not kept.", folder.c_str(),
                          strerror(error != 0 ? error : EIO)));
    return false;
}

// A values file the store does not read is kept as it is: nothing replaces it.
bool WarnRefused(const std::string& folder, const ValuesFile& file)
{
    WarnOnce("refused", folder,
             FormatString("The preferences in '%s/%s' cannot be read (%s); the file is kept, and no preference is "
                          "saved there until it is removed.",
                          folder.c_str(), kValuesFileName, file.GetRefusal().c_str()));
    return false;
}

// The file under the key's lock, as it is on disk now; a refused file is
// said once.
const ValuesFile& LoadValues(const std::string& folder)
{
    ValuesFile& file = CurrentValuesFile();
    file.Load(folder);
    if (file.GetState() == ValuesFile::kRefused)
        WarnRefused(folder, file);
    return file;
}
} // namespace

namespace
{
bool SetNamedValue(const char* keyPath, std::string_view valueName, PreferenceStore::ValueType type,
                   const void* data, size_t size)
{
    const std::string folder = KeyFolder(keyPath);
    if (folder.empty() || (!data && size != 0))
        return false;
    CriticalSection::AutoLock lock(StoreLock());
    errno = 0;
    if (!MakeFolders(folder))
        return WarnUnsaved(folder);
    KeyLock keyLock(folder, true);
    if (!keyLock.Held())
        return WarnUnsaved(folder);
    RemoveLeftovers(folder);
    const ValuesFile& file = LoadValues(folder);
    if (file.GetState() == ValuesFile::kRefused)
        return false;
    ValueSpan value;
    value.type = type;
    value.name = valueName;
    value.data = std::string_view(static_cast<const char*>(data), size);
    ValueSpan existing;
    const bool found = file.Find(value.name, existing);
    // Storing what is already stored leaves the file alone: the start-up
    // writes the same screen values on every run, and each save syncs.
    if (found && existing.type == value.type && existing.data == value.data)
        return true;
    const uint64_t fileSize = uint64_t(file.GetEnd()) - (found ? existing.End() - existing.at : 0) + kValueHeaderSize +
                              value.name.size() + value.data.size();
    if (fileSize > kMaxValuesFileSize)
    {
        WarnOnce("size", folder,
                 FormatString("Preference '%s' is not saved: the preferences in '%s' would take %llu bytes, more than "
                              "the %llu the store reads.",
                              std::string(valueName).c_str(), folder.c_str(), (unsigned long long)fileSize,
                              (unsigned long long)kMaxValuesFileSize));
        return false;
    }
    std::string bytes = SplicedValues(file, found ? &existing : nullptr, file.GetCount() + (found ? 0 : 1), &value);
    return SaveValues(folder, std::move(bytes)) || WarnUnsaved(folder);
}

// Hands the value of the name, as the key's file holds it now, to use; false
// when there is none.
template <class Use> bool UseValue(const char* keyPath, std::string_view valueName, Use use)
{
    const std::string folder = KeyFolder(keyPath);
    if (folder.empty())
        return false;
    CriticalSection::AutoLock lock(StoreLock());
    KeyLock keyLock(folder, false);
    ValueSpan value;
    return LoadValues(folder).Find(valueName, value) && use(value);
}

bool GetNamedValue(const char* keyPath, std::string_view valueName, PreferenceStore::ValueType& type,
                   DynamicArray<uint8_t>& data)
{
    return UseValue(keyPath, valueName,
                    [&](const ValueSpan& value)
                    {
                        type = PreferenceStore::ValueType(value.type);
                        return data.Assign(reinterpret_cast<const uint8_t*>(value.data.data()), value.data.size());
                    });
}

bool HasNamedValue(const char* keyPath, std::string_view valueName)
{
    return UseValue(keyPath, valueName, [](const ValueSpan&) { return true; });
}

bool DeleteNamedValue(const char* keyPath, std::string_view valueName)
{
    const std::string folder = KeyFolder(keyPath);
    if (folder.empty())
        return false;
    CriticalSection::AutoLock lock(StoreLock());
    struct stat info;
    if (stat(folder.c_str(), &info) != 0)
        return false;
    KeyLock keyLock(folder, true);
    if (!keyLock.Held())
        return WarnUnsaved(folder);
    RemoveLeftovers(folder);
    const ValuesFile& file = LoadValues(folder);
    ValueSpan existing;
    if (!file.Find(valueName, existing))
        return false;
    return SaveValues(folder, SplicedValues(file, &existing, file.GetCount() - 1, nullptr)) || WarnUnsaved(folder);
}

std::string_view NameOf(const String& name)
{
    return std::string_view(name.CStr(), name.Length());
}
} // namespace

bool PreferenceStore::SetValue(const char* keyPath, const char* valueName, ValueType type, const void* data,
                               size_t size)
{
    return valueName != nullptr && SetNamedValue(keyPath, valueName, type, data, size);
}

bool PreferenceStore::SetValue(const char* keyPath, const String& valueName, ValueType type, const void* data,
                               size_t size)
{
    return SetNamedValue(keyPath, NameOf(valueName), type, data, size);
}

bool PreferenceStore::GetValue(const char* keyPath, const char* valueName, ValueType& type, DynamicArray<uint8_t>& data)
{
    return valueName != nullptr && GetNamedValue(keyPath, valueName, type, data);
}

bool PreferenceStore::GetValue(const char* keyPath, const String& valueName, ValueType& type,
                               DynamicArray<uint8_t>& data)
{
    return GetNamedValue(keyPath, NameOf(valueName), type, data);
}

bool PreferenceStore::HasValue(const char* keyPath, const char* valueName)
{
    return valueName != nullptr && HasNamedValue(keyPath, valueName);
}

bool PreferenceStore::HasValue(const char* keyPath, const String& valueName)
{
    return HasNamedValue(keyPath, NameOf(valueName));
}

bool PreferenceStore::DeleteValue(const char* keyPath, const char* valueName)
{
    return valueName != nullptr && DeleteNamedValue(keyPath, valueName);
}

bool PreferenceStore::DeleteValue(const char* keyPath, const String& valueName)
{
    return DeleteNamedValue(keyPath, NameOf(valueName));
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
