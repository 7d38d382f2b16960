#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The change journal beside a key folder's values file ("%journal"): each
// change of a value is appended to it as one record, so that a change costs
// about its own bytes, and the journal is folded into the values file now and
// then (see PreferenceStore.h).
//
// The file, little-endian: "SRVPJRN1", the 64-bit size and the CRC-32 of the
// values file it extends, then records: 32-bit type (0xFFFFFFFF for a
// removal), 32-bit name length, 32-bit data length, the name and data bytes,
// and the CRC-32 of all of the record before it. A journal whose head does
// not name the values file as it is holds nothing; records count up to the
// first one that is cut or damaged.
namespace PreferenceJournal
{
constexpr uint32_t kRemoved = 0xFFFFFFFFu;
constexpr size_t kHeadSize = 20;
constexpr size_t kRecordHeadSize = 12;
constexpr size_t kRecordTailSize = 4;

struct Record
{
    uint32_t type = 0;
    std::string_view name;
    std::string_view data;
};

// The identity of a values file's bytes (an absent file is size 0, CRC 0).
struct Base
{
    uint64_t size = 0;
    uint32_t crc = 0;
};
Base BaseOf(std::string_view valuesFileBytes);

std::string Head(const Base& base);
bool HeadNames(std::string_view journal, const Base& base);
// The record's bytes added to out.
void AppendRecord(std::string& out, uint32_t type, std::string_view name, std::string_view data);
size_t RecordSize(std::string_view name, std::string_view data);

// Hands each whole, intact record of bytes from offset on to take, in order,
// and returns where the last of them ends (offset when there is none).
template <class Take> size_t ReadRecords(std::string_view bytes, size_t offset, Take take);

// The little-endian 32-bit words of the journal and of the values file.
uint32_t ReadWord(const char* p);
void WriteWord(std::string& bytes, uint32_t value);

// One record at offset; false when none is whole and intact there.
bool ReadRecord(std::string_view bytes, size_t offset, Record& record, size_t& end);

template <class Take> size_t ReadRecords(std::string_view bytes, size_t offset, Take take)
{
    Record record;
    size_t end = offset;
    while (ReadRecord(bytes, offset, record, end))
    {
        take(record);
        offset = end;
    }
    return offset;
}
} // namespace PreferenceJournal
