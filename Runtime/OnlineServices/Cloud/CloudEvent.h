#pragma once

#include <cstdint>

#include <vector>
#include "Runtime/Foundation/Strings/String.h"

class JsonWriteTransfer;
class SessionData;

// The base of every stored and uploaded event: its name, its record flags
// (bit 0 closes the session after it, bit 1 writes the session now) and its
// time stamp in milliseconds since 1970, set when it is recorded.
class CloudEvent
{
public:
    CloudEvent(const char* name, int32_t flags) : m_Name(name), m_Flags(flags) {}
    virtual ~CloudEvent() = default;
    // Writes the event's members, "ts" first.
    virtual void Transfer(JsonWriteTransfer& transfer);

    const String& GetName() const { return m_Name; }
    int32_t GetFlags() const { return m_Flags; }
    void SetTimeStamp(int64_t ts) { m_Ts = ts; }

private:
    String m_Name;
    int32_t m_Flags;
    int64_t m_Ts = 0;
};

struct DeleteFailedFile
{
    String name;
    int32_t result = 0;
    int32_t locked = 0;

    static const char* GetTypeString() { return "DeleteFailedFile"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(result, "result");
        transfer.Transfer(locked, "locked");
    }
};

// The file entries as the JSON writer takes an array.
struct DeleteFailedFileList
{
    using value_type = DeleteFailedFile;
    std::vector<DeleteFailedFile> items;

    bool Resize(size_t n)
    {
        items.resize(n);
        return true;
    }
    DeleteFailedFile* Data() { return items.data(); }
    size_t Size() const { return items.size(); }
    DeleteFailedFile& operator[](size_t i) { return items[i]; }
};

struct DeleteFailedParams
{
    String path;
    String folder;
    DeleteFailedFileList files;

    static const char* GetTypeString() { return "DeleteFailedParams"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(folder, "folder");
        transfer.Transfer(files, "files");
    }
};

// The "delete_failed" report of a session folder that could not be removed.
class ErrorEvent : public CloudEvent
{
public:
    ErrorEvent();
    void Transfer(JsonWriteTransfer& transfer) override;

    DeleteFailedParams params;
};

// The event's envelope as compact JSON. A version other than 0 gives
// {"type":"<prefix>.<name>.v<version>","msg":{<members>}} (no prefix part
// without a prefix); version 0 gives {"type":"<name>",<members>}.
void WriteEnvelope(CloudEvent& event, String& text, uint32_t version, const char* prefix);

// The unversioned "delete_failed" event of a session, with its folder and the
// delete diagnostics of its "e" and "s" files.
String BuildDeleteFailedEvent(const SessionData& session);
