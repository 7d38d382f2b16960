/*
 * The same Serialize calls write or read a bit stream, depending on the packer's direction. In
 * delta mode each typed value is compared with the one at the same place in a previous state, and
 * the outcome is recorded into a new state for the next round. These states carry no type tags, so
 * writer and reader must make the same calls in the same order from equal previous states. Read
 * failures gather in m_Ok, and m_HasChanges tells whether the writer had anything new to send.
 */
#include "Runtime/Net/Legacy/DeltaBitPacker.h"

#include <cmath>
#include <cstring>

#include "Runtime/Net/Legacy/RakNet/BitStream.h"
#include "Runtime/Net/Legacy/RakNet/StringCompressor.h"

namespace
{
// The wire forms of the numeric kinds: integers and floats big-endian.
void WriteForm(BitStream& stream, char value)
{
    stream.Write(static_cast<uint8_t>(value));
}
void WriteForm(BitStream& stream, int16_t value)
{
    stream.Write(value);
}
void WriteForm(BitStream& stream, int32_t value)
{
    stream.Write(value);
}
void WriteForm(BitStream& stream, float value)
{
    // The bits are copied rather than converted, so the float takes the integer's byte order and
    // arrives exactly.
    uint32_t bits;
    memcpy(&bits, &value, 4);
    stream.Write(bits);
}
void WriteForm(BitStream& stream, const NetworkViewID& value)
{
    value.Write(stream);
}

bool ReadForm(BitStream& stream, char& value)
{
    uint8_t byte = 0;
    if (!stream.Read(byte))
        return false;
    value = static_cast<char>(byte);
    return true;
}
bool ReadForm(BitStream& stream, int16_t& value)
{
    return stream.Read(value);
}
bool ReadForm(BitStream& stream, int32_t& value)
{
    return stream.Read(value);
}
bool ReadForm(BitStream& stream, float& value)
{
    uint32_t bits = 0;
    if (!stream.Read(bits))
        return false;
    memcpy(&value, &bits, 4);
    return true;
}
bool ReadForm(BitStream& stream, NetworkViewID& value)
{
    // Read into a local first, so a failed read leaves the caller's id as it was.
    NetworkViewID read;
    if (!read.Read(stream))
        return false;
    value = read;
    return true;
}

// Recorded forms: the value's own bytes (a view id as its three fields).
template <class T> bool Unchanged(const T& value, const T& previous, float)
{
    return value == previous;
}
bool Unchanged(const float& value, const float& previous, float maxDelta)
{
    // A difference equal to maxDelta still counts as unchanged: 1.0 against 1.5 with a limit of
    // 0.5 is not sent. A NaN fails the comparison and is sent each time.
    return static_cast<float>(std::fabs(static_cast<double>(value) - static_cast<double>(previous))) <= maxDelta;
}
} // namespace

void DeltaBitPacker::FetchPrevious(void* out, size_t size)
{
    // A value beyond the previous state reads as zero bytes, and the position moves on regardless.
    // With 6 bytes of state, a second int32 at position 4 does not fit, becomes 0 and leaves the
    // position at 8, so later values are zero too.
    if (m_PreviousPosition + size <= m_PreviousSize)
        memcpy(out, m_Previous + m_PreviousPosition, size);
    else
        memset(out, 0, size);
    m_PreviousPosition += size;
}

void DeltaBitPacker::Record(const void* bytes, size_t size)
{
    // Without a new state nothing is kept and the position stays put.
    if (m_NewState == nullptr)
        return;
    if (m_NewState->size() < m_NewPosition + size)
        m_NewState->resize(m_NewPosition + size);
    memcpy(m_NewState->data() + m_NewPosition, bytes, size);
    m_NewPosition += size;
}

template <class T> void DeltaBitPacker::SerializeValue(T& value, float maxDelta)
{
    if (!IsDelta())
    {
        if (m_Reading)
            m_Ok = ReadForm(m_Stream, value) && m_Ok;
        else
        {
            WriteForm(m_Stream, value);
            m_HasChanges = true;
        }
        return;
    }
    T previous;
    FetchPrevious(&previous, sizeof(T));
    if (!m_Reading)
    {
        if (Unchanged(value, previous, maxDelta))
        {
            m_Stream.Write0();
            // Records what the receiver holds, not the value left unsent, so small steps cannot
            // add up unseen. With a limit of 0.5 and 1.0 recorded, 1.4 is skipped and a following
            // 1.6 is sent; had 1.4 been recorded, 1.6 would be skipped too.
            Record(&previous, sizeof(T));
            return;
        }
        m_Stream.Write1();
        WriteForm(m_Stream, value);
        Record(&value, sizeof(T));
        m_HasChanges = true;
        return;
    }
    // Starts as false, so a missing change bit falls back to the previous value.
    bool changed = false;
    if (!m_Stream.Read(changed))
        m_Ok = false;
    if (!changed)
        value = previous;
    else if (!ReadForm(m_Stream, value))
    {
        m_Ok = false;
        value = previous;
    }
    // The reader records the value it ended up with, which is also what the writer recorded when
    // the reads succeed.
    Record(&value, sizeof(T));
}

void DeltaBitPacker::Serialize(bool& value)
{
    if (!IsDelta())
    {
        if (m_Reading)
            m_Ok = m_Stream.Read(value) && m_Ok;
        else
        {
            m_Stream.Write(value);
            m_HasChanges = true;
        }
        return;
    }
    // A change bit would cost as much as the bool itself, so the value is sent each time and the
    // previous one only decides m_HasChanges. It is fetched when reading as well, to keep the
    // position in step.
    uint8_t previous = 0;
    FetchPrevious(&previous, 1);
    if (m_Reading)
    {
        bool read = false;
        if (m_Stream.Read(read))
            value = read;
        else
            m_Ok = false;
    }
    else
    {
        m_Stream.Write(value);
        m_HasChanges = m_HasChanges || uint8_t(value) != previous;
    }
    const uint8_t recorded = value ? 1 : 0;
    Record(&recorded, 1);
}

void DeltaBitPacker::Serialize(char& value)
{
    SerializeValue(value, 0);
}
void DeltaBitPacker::Serialize(int16_t& value)
{
    SerializeValue(value, 0);
}
void DeltaBitPacker::Serialize(int32_t& value)
{
    SerializeValue(value, 0);
}
void DeltaBitPacker::Serialize(float& value, float maxDelta)
{
    SerializeValue(value, maxDelta);
}
void DeltaBitPacker::Serialize(Vector3f& value, float maxDelta)
{
    // Each component has its own change bit: a delta in which only y changes takes 3 bits plus 32
    // for the float.
    SerializeValue(value.x, maxDelta);
    SerializeValue(value.y, maxDelta);
    SerializeValue(value.z, maxDelta);
}
void DeltaBitPacker::Serialize(Quaternionf& value, float maxDelta)
{
    SerializeValue(value.x, maxDelta);
    SerializeValue(value.y, maxDelta);
    SerializeValue(value.z, maxDelta);
    SerializeValue(value.w, maxDelta);
}
void DeltaBitPacker::Serialize(NetworkViewID& value)
{
    SerializeValue(value, 0);
}

std::string DeltaBitPacker::FetchPreviousString()
{
    uint32_t length = 0;
    FetchPrevious(&length, 4);
    const size_t at = m_PreviousPosition;
    // An entry that does not fit counts as empty and ends the previous state.
    if (at > m_PreviousSize || length > m_PreviousSize - at)
    {
        // One past the end makes later fetches fail their bounds check and yield zeros, instead of
        // reading values from the middle of a broken entry.
        m_PreviousPosition = m_PreviousSize + 1;
        return std::string();
    }
    m_PreviousPosition += length;
    return std::string(reinterpret_cast<const char*>(m_Previous + at), length);
}

void DeltaBitPacker::Serialize(std::string& value)
{
    StringCompressor& compressor = *StringCompressor::Instance();
    if (!IsDelta())
    {
        if (!m_Reading)
        {
            compressor.EncodeString(value.c_str(), 4096, &m_Stream);
            m_HasChanges = true;
        }
        else if (!compressor.DecodeString(value, 4096, &m_Stream))
        {
            value.clear();
            m_Ok = false;
        }
        return;
    }
    const std::string previous = FetchPreviousString();
    if (!m_Reading)
    {
        if (value == previous)
            m_Stream.Write0();
        else
        {
            m_Stream.Write1();
            compressor.EncodeString(value.c_str(), 4096, &m_Stream);
            m_HasChanges = true;
        }
    }
    else
    {
        bool changed = false;
        if (!m_Stream.Read(changed))
            m_Ok = false;
        if (!changed)
            value = previous;
        else if (!compressor.DecodeString(value, 4096, &m_Stream))
        {
            m_Ok = false;
            value = previous;
        }
    }
    // Length first, then the characters, as FetchPreviousString expects. The length is recorded
    // even for an empty string, so the following entries keep their places.
    const uint32_t length = static_cast<uint32_t>(value.size());
    Record(&length, 4);
    Record(value.data(), value.size());
}

// Raw bytes bypass both states even in delta mode: they have no change bit, move neither position
// and count as a change whenever written.
void DeltaBitPacker::SerializeBytes(uint8_t* bytes, size_t count)
{
    if (m_Reading)
        m_Ok = m_Stream.Read(bytes, count) && m_Ok;
    else
    {
        m_Stream.Write(bytes, count);
        m_HasChanges = true;
    }
}
