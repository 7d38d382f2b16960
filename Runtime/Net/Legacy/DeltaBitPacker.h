#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Net/Legacy/NetworkViewID.h"

class BitStream;

// Writes or reads the values of one object with the same call sequence on
// both ends. Plain mode sends every value in full. Delta mode (a new-state
// vector is given) compares each value with the previous state and sends a
// changed bit, then the value only when it changed; both modes' states
// record each value at a fixed width in call order, so the previous and the
// new state share one layout. A read past the end clears ok and leaves the
// value as it stands (the previous value in delta mode).
class DeltaBitPacker
{
public:
    DeltaBitPacker(BitStream& stream, bool reading, const uint8_t* previous = nullptr, size_t previousSize = 0,
                   std::vector<uint8_t>* newState = nullptr)
        : m_Stream(stream), m_Previous(previous), m_PreviousSize(previous != nullptr ? previousSize : 0),
          m_NewState(newState), m_Reading(reading)
    {
    }

    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(int16_t& value);
    void Serialize(int32_t& value);
    void Serialize(float& value, float maxDelta);
    void Serialize(Vector3f& value, float maxDelta);
    void Serialize(Quaternionf& value, float maxDelta);
    void Serialize(NetworkViewID& value);
    // At most 4095 UTF-8 bytes travel.
    void Serialize(std::string& value);
    // Plain mode only: n bytes as n * 8 bits.
    void SerializeBytes(uint8_t* bytes, size_t count);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool HasChanges() const { return m_HasChanges; }
    bool IsOk() const { return m_Ok; }
    bool IsDelta() const { return m_NewState != nullptr; }
    BitStream& GetStream() { return m_Stream; }

private:
    template <class T> void SerializeValue(T& value, float maxDelta);
    void FetchPrevious(void* out, size_t size);
    void Record(const void* bytes, size_t size);
    std::string FetchPreviousString();

    BitStream& m_Stream;
    const uint8_t* m_Previous;
    size_t m_PreviousSize;
    size_t m_PreviousPosition = 0;
    std::vector<uint8_t>* m_NewState;
    size_t m_NewPosition = 0;
    bool m_HasChanges = false;
    bool m_Reading;
    bool m_Ok = true;
};
