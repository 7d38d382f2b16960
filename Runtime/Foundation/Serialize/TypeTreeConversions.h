#pragma once

class TypeTreeReadTransfer;

// Reads the stored value at the guided reader's current field and stores it,
// converted, into data (a value of the requested type); returns success.
using ConversionFunction = bool (*)(void* data, TypeTreeReadTransfer& transfer);

// The conversion table of the guided reader: (stored type name, requested
// type name) -> converter. Made on first use; the strings are kept, not copied.
void RegisterTypeConversion(const char* storedType, const char* requestedType, ConversionFunction converter);
// Null when the pair has no converter.
ConversionFunction FindTypeConversion(const char* storedType, const char* requestedType);
void ClearTypeConversions();

// The engine's numeric conversions: float and double both ways, int to
// float, the integer and bool types among each other (sign extension from
// signed stored types, zero extension otherwise, low-order bits when
// narrowing, not-zero for bool). RegisterTypeTreeConversions adds the
// conversions of type ids beside them.
void RegisterNumericTypeTreeConversions();
