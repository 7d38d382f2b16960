#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes EBML elements (the container syntax of Matroska and WebM) into a
// byte buffer: each element is its ID, its size as an 8-byte variable-length
// integer and its body. A master element's body is another writer's bytes.
class EbmlWriter
{
public:
    void WriteUnsigned(uint32_t id, uint64_t value);
    void WriteFloat(uint32_t id, double value);
    void WriteString(uint32_t id, const std::string& value);
    void WriteBytes(uint32_t id, const std::vector<uint8_t>& body);
    void WriteMaster(uint32_t id, const EbmlWriter& body) { WriteBytes(id, body.m_Bytes); }
    // Raw bytes as they are (a hand-made defect, for instance).
    void Append(const std::vector<uint8_t>& bytes) { m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end()); }

    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    size_t Size() const { return m_Bytes.size(); }

private:
    void WriteId(uint32_t id);
    void WriteSize(uint64_t size);

    std::vector<uint8_t> m_Bytes;
};
