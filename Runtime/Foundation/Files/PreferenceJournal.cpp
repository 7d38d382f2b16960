/*
 * Turns journal heads and records into bytes and back, in memory only; the caller does the file
 * access. HeadNames must accept the head before the records after it count. AppendRecord and
 * ReadRecord mirror each other, and the closing CRC lets a reader stop at a record cut short.
 */
#include "Runtime/Foundation/Files/PreferenceJournal.h"

#include <cstring>

#include "Runtime/Foundation/Hashing/CRC32.h"

namespace PreferenceJournal
{
namespace
{
constexpr char kMagic[8] = {'S', 'R', 'V', 'P', 'J', 'R', 'N', '1'};

uint32_t Crc(const char* data, size_t size)
{
    return Crc32End(Crc32Update(Crc32Begin(), data, size));
}

} // namespace

uint32_t ReadWord(const char* p)
{
    // A signed char would extend its sign: 0x80 would set all the higher bytes too.
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | (uint32_t(u[1]) << 8) | (uint32_t(u[2]) << 16) | (uint32_t(u[3]) << 24);
}

void WriteWord(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += char((value >> (8 * i)) & 0xff);
}

Base BaseOf(std::string_view valuesFileBytes)
{
    Base base;
    base.size = valuesFileBytes.size();
    base.crc = valuesFileBytes.empty() ? 0 : Crc(valuesFileBytes.data(), valuesFileBytes.size());
    return base;
}

std::string Head(const Base& base)
{
    std::string head(kMagic, sizeof(kMagic));
    WriteWord(head, uint32_t(base.size));
    WriteWord(head, uint32_t(base.size >> 32));
    WriteWord(head, base.crc);
    return head;
}

bool HeadNames(std::string_view journal, const Base& base)
{
    return journal.size() >= kHeadSize && journal.substr(0, kHeadSize) == Head(base);
}

size_t RecordSize(std::string_view name, std::string_view data)
{
    return kRecordHeadSize + name.size() + data.size() + kRecordTailSize;
}

void AppendRecord(std::string& out, uint32_t type, std::string_view name, std::string_view data)
{
    // out may already hold a head or other records; the CRC covers only the bytes from here. An
    // offset survives the string's reallocation, a pointer would not.
    const size_t at = out.size();
    WriteWord(out, type);
    WriteWord(out, uint32_t(name.size()));
    WriteWord(out, uint32_t(data.size()));
    out.append(name);
    out.append(data);
    WriteWord(out, Crc(out.data() + at, out.size() - at));
}

bool ReadRecord(std::string_view bytes, size_t offset, Record& record, size_t& end)
{
    if (offset > bytes.size() || bytes.size() - offset < kRecordHeadSize + kRecordTailSize)
        return false;
    const char* p = bytes.data() + offset;
    // Added in 64 bits: in 32, lengths 0xFFFFFFFF and 2 would wrap to 1 and pass the check below.
    const uint64_t lengths = uint64_t(ReadWord(p + 4)) + ReadWord(p + 8);
    if (lengths > bytes.size() - offset - kRecordHeadSize - kRecordTailSize)
        return false;
    const size_t covered = kRecordHeadSize + size_t(lengths);
    if (ReadWord(p + covered) != Crc(p, covered))
        return false;
    const uint32_t nameLength = ReadWord(p + 4);
    record.type = ReadWord(p);
    // The views point into bytes and last only as long as its buffer.
    record.name = std::string_view(p + kRecordHeadSize, nameLength);
    record.data = std::string_view(p + kRecordHeadSize + nameLength, size_t(lengths) - nameLength);
    end = offset + covered + kRecordTailSize;
    return true;
}
} // namespace PreferenceJournal
