/*
 * Keeps one global table of converter functions, keyed by the stored type name and the requested
 * type name. Registration creates the table on first use and lookup searches it linearly. A
 * converter reads the stored value through the transfer and writes it to the caller's memory in
 * the requested type. The numeric converters are templates, registered here by name pair.
 */
#include "Runtime/Foundation/Serialize/TypeTreeConversions.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"

namespace
{
// Only the name pointers are kept, so both strings must outlive the table; string literals do.
struct Conversion
{
    const char* storedType;
    const char* requestedType;
    ConversionFunction converter;
};

DynamicArray<Conversion>* s_Conversions = nullptr;

DynamicArray<Conversion>* GetConversions()
{
    // If the allocation fails the pointer stays null, the registration is dropped, and the next
    // one tries again.
    if (s_Conversions == nullptr)
    {
        void* memory = LabelAlloc(sizeof(DynamicArray<Conversion>), alignof(DynamicArray<Conversion>),
                                  kMemSerialization, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (memory != nullptr)
            s_Conversions = new (memory) DynamicArray<Conversion>(kMemSerialization);
    }
    return s_Conversions;
}

template <class Requested> void StoreConverted(void* data, uint64_t bits, bool isSigned, size_t storedSize)
{
    // Sign or zero extension of the stored value to 64 bits, then the
    // requested width keeps the low-order bits.
    uint64_t value = bits;
    if (isSigned && storedSize < 8)
    {
        const uint64_t sign = uint64_t(1) << (storedSize * 8 - 1);
        // Flipping the sign bit and subtracting it extends the sign. For a stored SInt8 of -2,
        // 0xFE becomes 0x7E, and minus 0x80 gives 0xFFFFFFFFFFFFFFFE; a stored 5 stays 5.
        value = (bits ^ sign) - sign;
    }
    // Tests all the stored bits, so a UInt16 of 256 gives true, while a request for UInt8 would
    // keep the low byte, 0.
    if constexpr (std::is_same_v<Requested, bool>)
        *static_cast<bool*>(data) = bits != 0;
    else
        *static_cast<Requested*>(data) = static_cast<Requested>(value);
}

template <class Stored, class Requested> bool ConvertInteger(void* data, TypeTreeReadTransfer& transfer)
{
    Stored stored{};
    transfer.ReadStoredValue(stored);
    uint64_t bits = 0;
    // On a little-endian host this fills the low-order bytes and the rest stay zero, as
    // StoreConverted expects.
    std::memcpy(&bits, &stored, sizeof(Stored));
    StoreConverted<Requested>(data, bits, std::is_signed_v<Stored>, sizeof(Stored));
    return true;
}

template <class Stored, class Requested> bool ConvertFloating(void* data, TypeTreeReadTransfer& transfer)
{
    Stored stored{};
    transfer.ReadStoredValue(stored);
    *static_cast<Requested*>(data) = static_cast<Requested>(stored);
    return true;
}

// Stored must match the width and signedness that storedName stands for, since it decides how the
// value is read and extended.
template <class Stored> void RegisterIntegerRow(const char* storedName)
{
    RegisterTypeConversion(storedName, "UInt64", &ConvertInteger<Stored, uint64_t>);
    RegisterTypeConversion(storedName, "SInt64", &ConvertInteger<Stored, int64_t>);
    RegisterTypeConversion(storedName, "int", &ConvertInteger<Stored, int32_t>);
    RegisterTypeConversion(storedName, "unsigned int", &ConvertInteger<Stored, uint32_t>);
    RegisterTypeConversion(storedName, "UInt16", &ConvertInteger<Stored, uint16_t>);
    RegisterTypeConversion(storedName, "SInt16", &ConvertInteger<Stored, int16_t>);
    RegisterTypeConversion(storedName, "UInt8", &ConvertInteger<Stored, uint8_t>);
    RegisterTypeConversion(storedName, "SInt8", &ConvertInteger<Stored, int8_t>);
    RegisterTypeConversion(storedName, "bool", &ConvertInteger<Stored, bool>);
}
} // namespace

void RegisterTypeConversion(const char* storedType, const char* requestedType, ConversionFunction converter)
{
    DynamicArray<Conversion>* conversions = GetConversions();
    if (conversions == nullptr || storedType == nullptr || requestedType == nullptr)
        return;
    // A pair occurs at most once: registering it again replaces the converter, so repeated setup
    // doesn't grow the table.
    for (Conversion& entry : *conversions)
    {
        if (std::strcmp(entry.storedType, storedType) == 0 && std::strcmp(entry.requestedType, requestedType) == 0)
        {
            entry.converter = converter;
            return;
        }
    }
    conversions->PushBack(Conversion{storedType, requestedType, converter});
}

// The order of the names matters: "int" to "float" is a different entry from "float" to "int".
// Null means that no converter is registered, and a lookup never creates the table.
ConversionFunction FindTypeConversion(const char* storedType, const char* requestedType)
{
    if (s_Conversions == nullptr || storedType == nullptr || requestedType == nullptr)
        return nullptr;
    for (const Conversion& entry : *s_Conversions)
        if (std::strcmp(entry.storedType, storedType) == 0 && std::strcmp(entry.requestedType, requestedType) == 0)
            return entry.converter;
    return nullptr;
}

void ClearTypeConversions()
{
    if (s_Conversions == nullptr)
        return;
    // The table was built with placement new, so it is destroyed by hand before its memory is
    // freed. Resetting the pointer lets a later registration start a new table.
    s_Conversions->~DynamicArray<Conversion>();
    LabelFree(s_Conversions, kMemSerialization);
    s_Conversions = nullptr;
}

void RegisterNumericTypeTreeConversions()
{
    RegisterTypeConversion("float", "double", &ConvertFloating<float, double>);
    RegisterTypeConversion("double", "float", &ConvertFloating<double, float>);
    // Large values are rounded to what a float can hold: 16777217 becomes 16777216.
    RegisterTypeConversion("int", "float", &ConvertFloating<int32_t, float>);
    RegisterIntegerRow<uint64_t>("UInt64");
    RegisterIntegerRow<int32_t>("int");
    RegisterIntegerRow<uint32_t>("unsigned int");
    RegisterIntegerRow<uint16_t>("UInt16");
    RegisterIntegerRow<int16_t>("SInt16");
    RegisterIntegerRow<uint8_t>("UInt8");
    RegisterIntegerRow<int8_t>("SInt8");
    RegisterIntegerRow<uint8_t>("bool"); // a stored bool is one byte, zero-extended
}
