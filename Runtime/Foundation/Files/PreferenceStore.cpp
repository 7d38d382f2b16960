#include "Runtime/Foundation/Files/PreferenceStore.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <functional>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/Files/KnownFolders.h"
#include "Runtime/Foundation/Files/PreferenceJournal.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"

namespace
{
constexpr char kMagic[8] = {'S', 'R', 'V', 'P', 'R', 'E', 'F', '1'};
constexpr char kValuesFileName[] = "%values";
constexpr char kLockFileName[] = "%lock";
constexpr char kJournalFileName[] = "%journal";
// The values file written aside before it is renamed over the old one:
// "%values.tmp<process>.<thread>".
constexpr char kAsidePrefix[] = "%values.tmp";
constexpr size_t kHeaderSize = 12;      // the magic and the count
constexpr size_t kValueHeaderSize = 12; // type, name length, data length
// The largest values file the store reads, and so the largest it writes.
constexpr uint64_t kMaxValuesFileSize = uint64_t(256) << 20;
// The journal is folded into the values file once it holds more bytes than
// the file (and at least this many), so that a change costs a few times its
// own bytes, however large the file.
constexpr uint64_t kJournalFoldFloor = uint64_t(64) << 10;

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

using PreferenceJournal::ReadWord;
using PreferenceJournal::WriteWord;

// One value, where its bytes lie.
struct ValueSpan
{
    size_t at = 0; // its first header byte in the values file
    uint32_t type = 0;
    std::string_view name;
    std::string_view data;

    size_t End() const { return at + kValueHeaderSize + name.size() + data.size(); }
    uint64_t Size() const { return kValueHeaderSize + name.size() + data.size(); }
};

// A change the journal holds: a value or its removal.
struct Change
{
    uint32_t type = 0;
    std::string data;
    bool removed = false;
};

// The key folder's values as last read: the values file's bytes, checked once,
// with a table of where each name's value starts (offsets in an
// open-addressed table, no record per value), so that the many reads of a
// start-up parse even a large file once, and over them the changes of the
// journal. The file stands while it is the same one on disk (device, inode,
// size, modification time); the journal is read on from where the last read
// ended while it grows.
class ValuesFile
{
public:
    enum State
    {
        kAbsent,  // no file: no values
        kRead,    // parsed
        kRefused, // there but not read (too large, damaged, not a file); kept as it is
    };

    // Brings the snapshot up to the folder's files as they are now (reading
    // only what is new).
    void Load(const std::string& folder);

    State GetState() const { return m_State; }
    const std::string& GetRefusal() const { return m_Refusal; }
    bool Find(std::string_view name, ValueSpan& span) const;
    // The size of the values file with the journal's changes folded in.
    uint64_t GetFoldedSize() const { return m_FoldedSize; }

    // The journal: whether it names this values file and holds changes, and
    // the bytes its records take.
    bool HasChanges() const { return !m_Changes.empty() || m_JournalEnd > PreferenceJournal::kHeadSize; }
    uint64_t GetJournalSize() const { return m_JournalEnd; }
    uint64_t GetValuesSize() const { return m_Bytes.size(); }

    // Appends the change to the journal (starting a new one when there is
    // none that names this values file) and takes it.
    bool AppendChange(uint32_t type, std::string_view name, std::string_view data);
    // Writes the values with every change in them aside, renames them over
    // the values file and removes the journal.
    bool Fold();
    // Folds with the change taken as the journal's last.
    bool FoldWith(uint32_t type, std::string_view name, std::string_view data);

private:
    bool ReadValuesFile(const std::string& folder);
    void LoadJournal(bool valuesChanged);
    void ForgetJournal();
    void Take(uint32_t type, std::string_view name, std::string_view data);
    bool FindInFile(std::string_view name, ValueSpan& span) const;
    void Replace(std::string&& bytes, const struct stat& status);
    std::string FoldedBytes() const;
    bool Parse();
    ValueSpan SpanAt(size_t at) const;
    void Refuse(const std::string& reason);
    std::string JournalPath() const { return m_Folder + "/" + kJournalFileName; }

    std::string m_Folder;
    struct stat m_Status = {};
    State m_State = kAbsent;
    std::string m_Refusal;
    std::string m_Bytes;
    uint32_t m_Count = 0;
    size_t m_End = kHeaderSize;
    std::vector<uint32_t> m_Slots; // offset + 1 of a value, 0 for a free slot

    PreferenceJournal::Base m_Base;
    // The journal as last read: its file, how far it was read, where its last
    // whole record ends (0: no journal naming this values file) and its
    // changes by name.
    struct stat m_JournalStatus = {};
    bool m_JournalSeen = false;
    size_t m_JournalEnd = 0;
    std::unordered_map<std::string, Change> m_Changes;
    uint64_t m_FoldedSize = kHeaderSize;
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

// Reads up to the bytes' size from the offset; the bytes are cut to what was
// read.
void ReadAll(int descriptor, std::string& bytes, off_t offset = 0)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::pread(descriptor, &bytes[done], bytes.size() - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    bytes.resize(done);
}

bool WriteAll(int descriptor, const std::string& bytes, off_t offset)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::pwrite(descriptor, bytes.data() + done, bytes.size() - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

void ValuesFile::Load(const std::string& folder)
{
    const bool valuesChanged = ReadValuesFile(folder);
    if (m_State == kRefused)
        ForgetJournal();
    else
        LoadJournal(valuesChanged);
}

// True when the snapshot now holds another values file than before.
bool ValuesFile::ReadValuesFile(const std::string& folder)
{
    const std::string path = folder + "/" + kValuesFileName;
    // Non-blocking: a FIFO in the file's place is refused, not waited on.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
    {
        const int error = errno;
        const bool wasAbsent = m_State == kAbsent && m_Folder == folder;
        m_Folder = folder;
        m_Status = {};
        m_Bytes.clear();
        m_Slots.clear();
        m_Count = 0;
        m_End = kHeaderSize;
        m_Base = {};
        if (error == ENOENT || error == ENOTDIR)
            m_State = kAbsent;
        else
            Refuse(strerror(error));
        return !wasAbsent;
    }
    struct stat status;
    const bool known = fstat(descriptor, &status) == 0;
    if (known && m_State == kRead && m_Folder == folder && SameFile(status, m_Status))
    {
        close(descriptor);
        return false;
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
    return true;
}

void ValuesFile::ForgetJournal()
{
    m_JournalStatus = {};
    m_JournalSeen = false;
    m_JournalEnd = 0;
    m_Changes.clear();
    m_FoldedSize = m_State == kRead ? m_End : kHeaderSize;
}

// Reads what the journal holds past what was read before: all of it when the
// values file or the journal is another one, or the journal got shorter.
void ValuesFile::LoadJournal(bool valuesChanged)
{
    const int descriptor = open(JournalPath().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    {
        // No journal (a link, a FIFO or a folder in its place counts as none;
        // the next change replaces it).
        if (descriptor >= 0)
            close(descriptor);
        ForgetJournal();
        return;
    }
    const bool sameJournal = m_JournalSeen && status.st_dev == m_JournalStatus.st_dev &&
                             status.st_ino == m_JournalStatus.st_ino && m_JournalEnd != 0 &&
                             uint64_t(status.st_size) >= m_JournalEnd;
    if (!valuesChanged && sameJournal && SameFile(status, m_JournalStatus))
    {
        close(descriptor);
        return;
    }
    if (valuesChanged || !sameJournal)
        ForgetJournal();
    m_JournalSeen = true;
    m_JournalStatus = status;
    // A journal never grows past the largest values file: what lies beyond is
    // not read.
    const uint64_t size = std::min<uint64_t>(uint64_t(status.st_size), kMaxValuesFileSize);
    if (m_JournalEnd == 0)
    {
        std::string head(PreferenceJournal::kHeadSize, '\0');
        ReadAll(descriptor, head);
        if (!PreferenceJournal::HeadNames(head, m_Base))
        {
            close(descriptor);
            return; // a journal of another values file holds nothing
        }
        m_JournalEnd = PreferenceJournal::kHeadSize;
    }
    if (size > m_JournalEnd)
    {
        std::string bytes(size_t(size - m_JournalEnd), '\0');
        ReadAll(descriptor, bytes, off_t(m_JournalEnd));
        m_JournalEnd += PreferenceJournal::ReadRecords(
            bytes, 0, [this](const PreferenceJournal::Record& record) { Take(record.type, record.name, record.data); });
    }
    close(descriptor);
}

void ValuesFile::Take(uint32_t type, std::string_view name, std::string_view data)
{
    ValueSpan old;
    if (Find(name, old))
        m_FoldedSize -= old.Size();
    Change& change = m_Changes[std::string(name)];
    change.removed = type == PreferenceJournal::kRemoved;
    change.type = change.removed ? 0 : type;
    change.data.assign(change.removed ? std::string_view() : data);
    if (!change.removed)
        m_FoldedSize += kValueHeaderSize + name.size() + data.size();
}

void ValuesFile::Refuse(const std::string& reason)
{
    m_State = kRefused;
    m_Refusal = reason;
    m_Bytes.clear();
    m_Bytes.shrink_to_fit();
    m_Slots.clear();
    m_Count = 0;
    m_End = kHeaderSize;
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
    m_Base = PreferenceJournal::BaseOf(m_Bytes);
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

bool ValuesFile::FindInFile(std::string_view name, ValueSpan& span) const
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

bool ValuesFile::Find(std::string_view name, ValueSpan& span) const
{
    if (m_State == kRefused)
        return false;
    const auto change = m_Changes.find(std::string(name));
    if (change == m_Changes.end())
        return FindInFile(name, span);
    if (change->second.removed)
        return false;
    span.at = 0;
    span.type = change->second.type;
    span.name = change->first;
    span.data = change->second.data;
    return true;
}

void ValuesFile::Replace(std::string&& bytes, const struct stat& status)
{
    m_Status = status;
    m_Bytes = std::move(bytes);
    m_Slots.clear();
    m_Count = 0;
    if (Parse())
        m_State = kRead;
    else
        Refuse("it is damaged");
}

// The values file's values without the ones the journal changed, in their
// order, then the journal's values.
std::string ValuesFile::FoldedBytes() const
{
    std::string bytes;
    bytes.reserve(size_t(m_FoldedSize));
    bytes.append(kMagic, sizeof(kMagic));
    WriteWord(bytes, 0);
    uint32_t count = 0;
    for (size_t at = kHeaderSize; m_State == kRead && at < m_End;)
    {
        const ValueSpan span = SpanAt(at);
        if (m_Changes.find(std::string(span.name)) == m_Changes.end())
        {
            bytes.append(m_Bytes, at, span.End() - at);
            ++count;
        }
        at = span.End();
    }
    for (const auto& [name, change] : m_Changes)
    {
        if (change.removed)
            continue;
        WriteWord(bytes, change.type);
        WriteWord(bytes, uint32_t(name.size()));
        WriteWord(bytes, uint32_t(change.data.size()));
        bytes.append(name);
        bytes.append(change.data);
        ++count;
    }
    for (int i = 0; i < 4; ++i)
        bytes[8 + i] = char((count >> (8 * i)) & 0xff);
    return bytes;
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

bool ValuesFile::Fold()
{
    std::string bytes = FoldedBytes();
    const std::string target = m_Folder + "/" + kValuesFileName;
    const std::string aside =
        m_Folder + "/" + kAsidePrefix + std::to_string(getpid()) + "." + std::to_string(GetCurrentThreadID());
    const int descriptor = open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    struct stat status;
    bool written = WriteAll(descriptor, bytes, 0) && fsync(descriptor) == 0 && fstat(descriptor, &status) == 0;
    written = close(descriptor) == 0 && written;
    if (!written || rename(aside.c_str(), target.c_str()) != 0)
    {
        unlink(aside.c_str());
        return false;
    }
    // Once the values file holds the changes the journal goes; a journal left
    // by a kill in between names the old values file and so holds nothing.
    Replace(std::move(bytes), status);
    unlink(JournalPath().c_str());
    ForgetJournal();
    return true;
}

bool ValuesFile::FoldWith(uint32_t type, std::string_view name, std::string_view data)
{
    Take(type, name, data);
    if (Fold())
        return true;
    // Not stored: the journal is read again from the file.
    ForgetJournal();
    return false;
}

bool ValuesFile::AppendChange(uint32_t type, std::string_view name, std::string_view data)
{
    std::string bytes;
    off_t at = off_t(m_JournalEnd);
    const bool fresh = m_JournalEnd == 0;
    if (fresh)
    {
        // A journal of another values file (or none) is replaced by a new one.
        unlink(JournalPath().c_str());
        bytes = PreferenceJournal::Head(m_Base);
        at = 0;
    }
    PreferenceJournal::AppendRecord(bytes, type, name, data);
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (fresh ? O_EXCL : 0);
    const int descriptor = open(JournalPath().c_str(), flags, 0600);
    if (descriptor < 0)
        return false;
    struct stat status;
    // Bytes past the last whole record (a write a kill cut short) go first.
    bool written = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                   (fresh || status.st_size == at || ftruncate(descriptor, at) == 0) &&
                   WriteAll(descriptor, bytes, at) && fstat(descriptor, &status) == 0;
    written = close(descriptor) == 0 && written;
    if (!written)
    {
        // What was written may be cut: the journal is read again.
        ForgetJournal();
        return false;
    }
    if (fresh)
        m_Changes.clear();
    m_JournalSeen = true;
    m_JournalStatus = status;
    m_JournalEnd = size_t(at) + bytes.size();
    Take(type, name, data);
    return true;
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
// The key folders this process has changed: their journals are folded when
// it ends (PreferenceStore::FoldJournals).
std::set<std::string>& ChangedFolders()
{
    static std::set<std::string> s_Folders;
    return s_Folders;
}

// Stores the change in the folder's files (loaded under the key's exclusive
// lock). The first change this process makes in a folder is folded into the
// values file with what earlier runs left in the journal; later ones are
// appended to the journal, which is folded first when the change would grow
// it past the largest file, and after the change once it holds more than the
// values file.
bool StoreChange(const std::string& folder, uint32_t type, std::string_view name, std::string_view data)
{
    ValuesFile& file = CurrentValuesFile();
    if (ChangedFolders().insert(folder).second)
        return file.FoldWith(type, name, data);
    const uint64_t size = file.GetJournalSize() + PreferenceJournal::RecordSize(name, data);
    if (size > kMaxValuesFileSize && !file.Fold())
        return false;
    if (!file.AppendChange(type, name, data))
        return false;
    // The change is kept whether or not this fold succeeds.
    if (file.GetJournalSize() > std::max(kJournalFoldFloor, file.GetValuesSize()))
        file.Fold();
    return true;
}

bool SetNamedValue(const char* keyPath, std::string_view valueName, PreferenceStore::ValueType type, const void* data,
                   size_t size)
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
    // Storing what is already stored leaves the files alone: the start-up
    // writes the same screen values on every run.
    if (found && existing.type == value.type && existing.data == value.data)
        return true;
    const uint64_t fileSize =
        file.GetFoldedSize() - (found ? existing.Size() : 0) + kValueHeaderSize + value.name.size() + value.data.size();
    if (fileSize > kMaxValuesFileSize)
    {
        WarnOnce("size", folder,
                 FormatString("Preference '%s' is not saved: the preferences in '%s' would take %llu bytes, more than "
                              "the %llu the store reads.",
                              std::string(valueName).c_str(), folder.c_str(), (unsigned long long)fileSize,
                              (unsigned long long)kMaxValuesFileSize));
        return false;
    }
    return StoreChange(folder, type, valueName, value.data) || WarnUnsaved(folder);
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
    return StoreChange(folder, PreferenceJournal::kRemoved, valueName, std::string_view()) || WarnUnsaved(folder);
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

void PreferenceStore::FoldJournals()
{
    CriticalSection::AutoLock lock(StoreLock());
    for (const std::string& folder : ChangedFolders())
    {
        struct stat info;
        if (stat(folder.c_str(), &info) != 0)
            continue;
        KeyLock keyLock(folder, true);
        if (!keyLock.Held())
            continue;
        RemoveLeftovers(folder);
        ValuesFile& file = CurrentValuesFile();
        file.Load(folder);
        if (file.GetState() != ValuesFile::kRefused && file.HasChanges() && !file.Fold())
            WarnUnsaved(folder);
    }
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
