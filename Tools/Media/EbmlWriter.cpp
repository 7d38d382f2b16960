/*
 * Serializes elements big-endian into m_Bytes; the typed writers build a body and pass it to
 * WriteBytes.
 */
#include "Tools/Media/EbmlWriter.h"

#include <cstring>

void EbmlWriter::WriteId(uint32_t id)
{
    // An ID includes its own length marker, so only leading zero bytes are dropped: 0x4282 takes
    // two.
    int bytes = id >= 0x1000000 ? 4 : id >= 0x10000 ? 3 : id >= 0x100 ? 2 : 1;
    for (int i = bytes - 1; i >= 0; --i)
        m_Bytes.push_back(uint8_t(id >> (8 * i)));
}

void EbmlWriter::WriteSize(uint64_t size)
{
    // 0x01 announces an 8-byte size with 56 value bits.
    m_Bytes.push_back(0x01);
    for (int i = 6; i >= 0; --i)
        m_Bytes.push_back(uint8_t(size >> (8 * i)));
}

void EbmlWriter::WriteUnsigned(uint32_t id, uint64_t value)
{
    std::vector<uint8_t> body;
    int bytes = 1;
    // Zero still takes one byte, 300 takes two, and the limit of 8 avoids a shift by 64.
    while (bytes < 8 && (value >> (8 * bytes)) != 0)
        ++bytes;
    for (int i = bytes - 1; i >= 0; --i)
        body.push_back(uint8_t(value >> (8 * i)));
    WriteBytes(id, body);
}

void EbmlWriter::WriteFloat(uint32_t id, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::vector<uint8_t> body;
    for (int i = 7; i >= 0; --i)
        body.push_back(uint8_t(bits >> (8 * i)));
    WriteBytes(id, body);
}

void EbmlWriter::WriteString(uint32_t id, const std::string& value)
{
    WriteBytes(id, std::vector<uint8_t>(value.begin(), value.end()));
}

void EbmlWriter::WriteBytes(uint32_t id, const std::vector<uint8_t>& body)
{
    WriteId(id);
    WriteSize(body.size());
    m_Bytes.insert(m_Bytes.end(), body.begin(), body.end());
}
