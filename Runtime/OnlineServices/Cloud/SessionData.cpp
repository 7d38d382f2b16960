/*
 * Holds one session's events in memory, moves them to and from a folder on disk and builds request
 * bodies from them. The first event or save gives the session a key made of the clock and a
 * process-wide counter; Save names the folder after that key and a hash of the header, and
 * LoadSession takes the key back out of the name. The event list owns one reference per entry,
 * which Clear, RemoveFirst and LoadSession give back. There is no locking here, so a session must
 * be used by one thread at a time.
 */
#include "Runtime/OnlineServices/Cloud/SessionData.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <atomic>
#include <string>

#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/OnlineServices/Cloud/CloudClock.h"

namespace
{
constexpr uint32_t kHeaderHashSeed = 0x8f37154b;
// Leaves five decimal digits for the counter, whose 16 bits end at 65535, so it cannot run into
// the time.
constexpr uint64_t kKeyScale = 100000;

std::atomic<uint16_t> s_SessionCounter{0};

bool WriteFileText(const String& path, const std::string& text)
{
    return WriteWholeFile(text.data(), text.size(), path);
}

// Locked when another holder keeps a lock on it: a failed non-blocking probe.
bool IsFileLockedByOthers(const String& path)
{
    const int fd = ::open(path.CStr(), O_RDWR | O_CLOEXEC);
    // A file that cannot be opened counts as locked too, so the flag alone does not prove that
    // somebody holds a lock.
    if (fd < 0)
        return true;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
}

// One event line of "e": "(<flags>)<text>" or the text alone.
void ParseEventLine(const char* line, size_t length, CloudEventRecord& record)
{
    const char* close = static_cast<const char*>(memchr(line, ')', length));
    // "(2)abc" gives flags 2 and the text "abc"; "(a)b" has no digit after the bracket and stays
    // text as a whole. Three characters are the least, as in "(1)" with an empty text.
    if (length >= 3 && line[0] == '(' && close != nullptr && line[1] >= '0' && line[1] <= '9')
    {
        uint32_t flags = 0;
        for (const char* p = line + 1; p < close && *p >= '0' && *p <= '9'; ++p)
            flags = flags * 10u + static_cast<uint32_t>(*p - '0');
        record.flags = flags;
        const size_t textStart = static_cast<size_t>(close - line) + 1;
        record.text = String(line + textStart, length - textStart, kMemString);
        return;
    }
    record.flags = 0;
    record.text = String(line, length, kMemString);
}

void AppendEventText(std::string& body, const CloudEventRecord& record)
{
    body.append(record.text.CStr(), record.text.Length());
}
} // namespace

// Only this key reaches the disk, not the kind or url of the events, so for kind 3 the url has to
// be part of it.
String CloudEventRecord::GetGroupKey() const
{
    if (kind == 2)
        return String("2");
    if (kind == 3)
        return FormatString("%u|%s", 3u, url.CStr());
    return String();
}

uint64_t ParseSessionKey(const char* folderName)
{
    uint64_t key = 0;
    for (const char* p = folderName; *p >= '0' && *p <= '9'; ++p)
    {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        // Tested before multiplying: key * 10 + digit fits in 64 bits exactly when key is at most
        // this quotient.
        if (key > (UINT64_MAX - digit) / 10)
            return 0;
        key = key * 10 + digit;
    }
    return key;
}

bool CreatePrivateFolder(const String& path)
{
    // A folder that is already there keeps its mode; 0700 is set on one made here.
    if (IsDirectoryCreated(path))
        return true;
    if (!CreateDirectoryIfMissing(path.CStr()))
        return false;
    ::chmod(path.CStr(), 0700);
    return IsDirectoryCreated(path);
}

void SessionData::Attach(const String& archiveFolder, SessionContainer* container, uint16_t slotIndex)
{
    Clear();
    m_ArchiveFolder = archiveFolder;
    m_Container = container;
    m_SlotIndex = slotIndex;
}

void SessionData::Clear()
{
    m_FolderName.Clear();
    m_Header.Clear();
    m_GroupKey.Clear();
    for (CloudEventRecord* record : m_Events)
        record->Release();
    m_Events.clear();
    m_Key = 0;
    m_CreationTime = 0;
    m_Counter = 0;
    inUse = dirty = held = pending = timedOut = false;
}

void SessionData::NewKey()
{
    m_CreationTime = static_cast<uint32_t>(GetCloudTime());
    m_Counter = s_SessionCounter.fetch_add(1, std::memory_order_relaxed);
    // Time 1800000000 with counter 7 gives 180000000000007, so keys sort by creation time first.
    m_Key = static_cast<uint64_t>(m_CreationTime) * kKeyScale + m_Counter;
}

void SessionData::AddEvent(CloudEventRecord* record)
{
    record->AddRef();
    m_Events.push_back(record);
    // The creation time is therefore that of the first event, not of the moment the slot was
    // taken.
    if (m_Key == 0)
        NewKey();
    dirty = true;
}

void SessionData::RemoveFirst(size_t count)
{
    if (m_Events.empty())
        return;
    if (count > m_Events.size())
        count = m_Events.size();
    for (size_t i = 0; i < count; ++i)
        m_Events[i]->Release();
    m_Events.erase(m_Events.begin(), m_Events.begin() + static_cast<std::ptrdiff_t>(count));
    // Makes the next save rewrite "e" without the dropped events.
    dirty = true;
}

String SessionData::SessionFolderPath(const String& folderName) const
{
    return AppendPathName(m_ArchiveFolder, folderName);
}

bool SessionData::Save()
{
    // The name is made once and kept until Clear, so later saves overwrite the files of the same
    // folder.
    if (m_FolderName.Empty())
    {
        if (m_Key == 0)
            NewKey();
        const uint32_t hash = XXH32(m_Header.CStr(), m_Header.Length(), kHeaderHashSeed);
        m_FolderName = FormatString("%llu.%08x", static_cast<unsigned long long>(m_Key), hash);
    }
    const String folder = SessionFolderPath(m_FolderName);
    if (!CreatePrivateFolder(folder))
        return false;
    // The file flags "not indexed" and 8 have no meaning on this platform.
    std::string events;
    for (const CloudEventRecord* record : m_Events)
    {
        if (record->flags != 0)
            events += FormatString("(%u)", record->flags).CStr();
        AppendEventText(events, *record);
        // The last line gets its line feed too, because LoadSession makes a record only when it
        // meets one. Event texts are taken to be single lines.
        events += '\n';
    }
    // The write comes first in the condition, so an empty session still empties an older "e", but
    // does not count as having written events.
    const bool eventsWritten = WriteFileText(AppendPathName(folder, "e"), events) && !m_Events.empty();
    const bool headerWritten = WriteWholeFile(m_Header.CStr(), m_Header.Length(), AppendPathName(folder, "s"));
    // No file stands for an empty group key; LoadSession reads a missing "g" as empty.
    if (!m_GroupKey.Empty())
        WriteWholeFile(m_GroupKey.CStr(), m_GroupKey.Length(), AppendPathName(folder, "g"));
    const bool saved = eventsWritten || headerWritten;
    if (saved)
        dirty = false;
    return saved;
}

bool SessionData::LoadSession(const String& folderName, char* buffer, size_t bufferSize)
{
    m_Key = ParseSessionKey(folderName.CStr());
    // Undoes NewKey: 180000000000007 splits into time 1800000000 and counter 7. A name without
    // leading digits gives 0 for both.
    m_CreationTime = static_cast<uint32_t>(m_Key / kKeyScale);
    m_Counter = static_cast<uint16_t>(m_Key - static_cast<uint64_t>(m_CreationTime) * kKeyScale);
    m_FolderName = folderName;
    const String folder = SessionFolderPath(folderName);

    for (CloudEventRecord* record : m_Events)
        record->Release();
    m_Events.clear();
    bool eventsRead = false;
    File file;
    // Without a buffer the events are skipped, but the header and the group key are still read.
    if (buffer != nullptr && bufferSize > 0 && file.OpenPath(AppendPathName(folder, "e").CStr(), kFileOpenRead))
    {
        const uint64_t length = file.GetLength();
        bool allRead = true;
        // Lives across blocks to join a line cut by a block's end: with a 4-byte buffer "abcde"
        // arrives as "abcd" and "e".
        std::string line;
        for (uint64_t offset = 0; offset < length;)
        {
            uint64_t got = 0;
            const uint64_t want = std::min<uint64_t>(bufferSize, length - offset);
            // Zero bytes count as a failure, or the loop would not end. Records read up to here
            // stay in the list although eventsRead becomes false.
            if (!file.Read(want, buffer, &got) || got == 0)
            {
                allRead = false;
                break;
            }
            offset += got;
            for (uint64_t i = 0; i < got; ++i)
            {
                if (buffer[i] != '\n')
                {
                    line += buffer[i];
                    continue;
                }
                // The count starts at 1 and that reference passes to the list, so there is no
                // AddRef here, unlike in AddEvent.
                CloudEventRecord* record = CloudEventRecord::Create();
                ParseEventLine(line.data(), line.size(), *record);
                m_Events.push_back(record);
                line.clear();
            }
        }
        file.Close();
        eventsRead = length != 0 && allRead;
    }

    String header;
    const bool headerRead = ReadWholeFile(header, AppendPathName(folder, "s")) && !header.Empty();
    m_Header = headerRead ? header : String();
    String groupKey;
    m_GroupKey = ReadWholeFile(groupKey, AppendPathName(folder, "g")) ? groupKey : String();
    const bool loaded = eventsRead || headerRead;
    if (loaded)
        dirty = false;
    return loaded;
}

bool SessionData::DeleteSessionFolder(const String& folderName)
{
    m_DeleteDiagnostics = DeleteDiagnostics();
    const String folder = SessionFolderPath(folderName);
    if (IsFileOrDirectoryCreated(folder))
        DeletePath(folder.CStr(), true);
    // A second try for a folder that outlived the first.
    if (IsDirectoryCreated(folder))
        DeletePath(folder.CStr(), true);
    if (!IsFileOrDirectoryCreated(folder))
        return true;

    struct Probe
    {
        const char* name;
        // Refers into m_DeleteDiagnostics, so the loop below fills the members directly.
        int32_t& result;
        int32_t& locked;
    };
    const Probe probes[] = {{"e", m_DeleteDiagnostics.eventsResult, m_DeleteDiagnostics.eventsLocked},
                            {"s", m_DeleteDiagnostics.headerResult, m_DeleteDiagnostics.headerLocked}};
    // The folder is still there, so its files are tried one by one. A file that is missing or goes
    // at once reports result 1 and locked 0. For one that stays, the lock is probed, a line feed
    // is written over its first byte, and the result is that of a second deletion.
    for (const Probe& probe : probes)
    {
        const String path = AppendPathName(folder, probe.name);
        if (IsFileCreated(path) && !DeletePath(path.CStr(), false))
        {
            probe.locked = IsFileLockedByOthers(path) ? 1 : 0;
            File file;
            if (file.OpenPath(path.CStr(), kFileOpenReadWrite))
            {
                uint64_t written = 0;
                file.WriteAt(0, 1, "\n", &written);
                file.Close();
            }
            probe.result = DeletePath(path.CStr(), false) ? 1 : 0;
        }
        else
        {
            probe.result = 1;
            probe.locked = 0;
        }
    }
    DeletePath(folder.CStr(), true);
    return !IsFileOrDirectoryCreated(folder);
}

// The marker's existence is the whole message; it has no content.
bool SessionData::CreateDoneMarker(const String& folderName) const
{
    return WriteWholeFile("", 0, AppendPathName(SessionFolderPath(folderName), "d"));
}

bool SessionData::HasDoneMarker(const String& folderName) const
{
    return IsFileCreated(AppendPathName(SessionFolderPath(folderName), "d"));
}

String SessionData::BuildObjectBody(size_t count, const String& headerKey, const String& eventsKey,
                                    const String* extra) const
{
    // Header and event texts go in as raw JSON, and only the two keys get quotes: header {"h":1}
    // and one event {"n":0} give {"header":{"h":1},"events":[{"n":0}]} for the keys "header" and
    // "events".
    std::string body = "{";
    if (!m_Header.Empty())
    {
        body += '"';
        body += headerKey.CStr();
        body += "\":";
        body += m_Header.CStr();
        body += ',';
    }
    body += '"';
    body += eventsKey.CStr();
    body += "\":[";
    // A flag and not the index decides on the comma, since the first events may be empty and left
    // out.
    bool first = true;
    auto add = [&](const String& text)
    {
        if (text.Empty())
            return;
        if (!first)
            body += ',';
        body.append(text.CStr(), text.Length());
        first = false;
    };
    if (extra != nullptr)
        add(*extra);
    else
        for (size_t i = 0; i < count && i < m_Events.size(); ++i)
            add(m_Events[i]->text);
    body += "]}";
    return String(body.data(), body.size(), kMemString);
}

String SessionData::BuildLinesBody(size_t count, const String& headerKey, const String* extra) const
{
    std::string body;
    if (!m_Header.Empty())
    {
        body += "{\"";
        body += headerKey.CStr();
        body += "\":";
        body += m_Header.CStr();
        body += "}\n";
    }
    if (extra != nullptr)
        body.append(extra->CStr(), extra->Length());
    else
        for (size_t i = 0; i < count && i < m_Events.size(); ++i)
        {
            // An empty text would leave a blank line. The event still uses up one of count.
            if (m_Events[i]->text.Empty())
                continue;
            AppendEventText(body, *m_Events[i]);
            body += '\n';
        }
    return String(body.data(), body.size(), kMemString);
}
