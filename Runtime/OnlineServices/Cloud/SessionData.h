#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

class SessionContainer;

// One queued event: its JSON text, the endpoint of a kind-3 event, its flags
// (bit 0 closes the session after it; bit 1 writes the session now) and its
// kind, which gives the session's group key. Shared by reference count.
class CloudEventRecord
{
public:
    static CloudEventRecord* Create() { return new CloudEventRecord(); }
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    // "2" for kind 2, "3|<url>" for kind 3, else empty.
    String GetGroupKey() const;

    String text;
    String url;
    uint32_t flags = 0;
    SessionContainer* container = nullptr;
    int32_t kind = 0;

private:
    CloudEventRecord() = default;
    ~CloudEventRecord() = default;
    std::atomic<int32_t> m_RefCount{1};
};

// A run of events sharing one header and one group key, in memory and in its
// folder "<key>.<hash of the header>" below the archive folder with the files
// "e" (one line per event, "(<flags>)" before the text of flagged events),
// "s" (the header), "g" (the group key) and the empty marker "d".
class SessionData
{
public:
    struct DeleteDiagnostics
    {
        int32_t eventsResult = 0;
        int32_t eventsLocked = 0;
        int32_t headerResult = 0;
        int32_t headerLocked = 0;
    };

    SessionData() = default;
    ~SessionData() { Clear(); }
    SessionData(const SessionData&) = delete;
    SessionData& operator=(const SessionData&) = delete;

    void Attach(const String& archiveFolder, SessionContainer* container, uint16_t slotIndex);
    // Forgets everything but the slot index, the container and the archive folder.
    void Clear();
    // Creation time now, the next value of the process-wide counter.
    void NewKey();
    // Takes a reference; gives the session its key when it has none.
    void AddEvent(CloudEventRecord* record);
    // Drops the first count events (at most all).
    void RemoveFirst(size_t count);
    // Writes the folder's files; true when "e" or "s" was written.
    bool Save();
    // Reads a stored session through the buffer; true when "e" or "s" was read.
    bool LoadSession(const String& folderName, char* buffer, size_t bufferSize);
    // True when the folder is gone afterwards; otherwise the diagnostics tell why.
    bool DeleteSessionFolder(const String& folderName);
    bool CreateDoneMarker(const String& folderName) const;
    bool HasDoneMarker(const String& folderName) const;

    // Bodies of the first count events (events with empty text left out).
    // {"<headerKey>":<header>,"<eventsKey>":[e1,e2]} with extra as the only event when given.
    String BuildObjectBody(size_t count, const String& headerKey, const String& eventsKey, const String* extra) const;
    // {"<headerKey>":<header>}\n then one event per line; extra as the last line without a line feed.
    String BuildLinesBody(size_t count, const String& headerKey, const String* extra) const;

    String SessionFolderPath(const String& folderName) const;

    const String& GetArchiveFolder() const { return m_ArchiveFolder; }
    void SetArchiveFolder(const String& folder) { m_ArchiveFolder = folder; }
    const String& GetFolderName() const { return m_FolderName; }
    const String& GetGroupKey() const { return m_GroupKey; }
    void SetGroupKey(const String& key) { m_GroupKey = key; }
    const String& GetHeader() const { return m_Header; }
    void SetHeader(const String& header) { m_Header = header; }
    const std::vector<CloudEventRecord*>& GetEvents() const { return m_Events; }
    size_t GetEventCount() const { return m_Events.size(); }
    uint64_t GetKey() const { return m_Key; }
    uint32_t GetCreationTime() const { return m_CreationTime; }
    uint16_t GetCounter() const { return m_Counter; }
    uint16_t GetSlotIndex() const { return m_SlotIndex; }
    SessionContainer* GetContainer() const { return m_Container; }
    const DeleteDiagnostics& GetDeleteDiagnostics() const { return m_DeleteDiagnostics; }

    bool inUse = false;
    bool dirty = false;
    bool held = false;
    bool pending = false;
    bool timedOut = false;

private:
    String m_ArchiveFolder;
    String m_FolderName;
    SessionContainer* m_Container = nullptr;
    String m_GroupKey;
    String m_Header;
    std::vector<CloudEventRecord*> m_Events;
    uint64_t m_Key = 0;
    uint16_t m_SlotIndex = 0;
    uint32_t m_CreationTime = 0;
    uint16_t m_Counter = 0;
    DeleteDiagnostics m_DeleteDiagnostics;
};

// Whether a session folder name starts with digits; its key is their value
// (0 when there are none or they overflow 64 bits).
uint64_t ParseSessionKey(const char* folderName);
// Makes the folder with mode 0700 (its parent must exist); true when it exists afterwards.
bool CreatePrivateFolder(const String& path);
