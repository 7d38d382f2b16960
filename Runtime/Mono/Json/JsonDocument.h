#pragma once

#include <cstddef>

#include "Runtime/Foundation/Strings/String.h"

// RapidJSON reports misuse through this hook; our code checks node kinds
// before every access, so a failed check only means a fault of ours and
// must not end the process.
#ifndef RAPIDJSON_ASSERT
#define RAPIDJSON_ASSERT(condition) ((void)0)
#endif
#define RAPIDJSON_HAS_STDSTRING 0
#include <rapidjson/document.h>
#include <rapidjson/reader.h>

// RapidJSON storage on the engine heap (label TempAlloc, 16-byte alignment),
// freed block by block.
class JsonAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size);
    void* Realloc(void* original, size_t originalSize, size_t newSize);
    static void Free(void* pointer);
};

using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonAllocator, JsonAllocator>;
using JsonValue = JsonDocument::ValueType;

// Objects and arrays nested deeper than this are refused as a parse error.
constexpr int kJsonNestingLimit = 512;

// Our own error code beside RapidJSON's: the input nests too deeply.
constexpr int kJsonParseErrorNestingTooDeep = 1000;

// Parses the NUL-terminated UTF-8 text into the document: iterative, with
// the literals NaN and (-)Infinity as doubles. In place, the text buffer is
// decoded and the string nodes point into it. Returns 0 or the error code
// (RapidJSON's codes, or kJsonParseErrorNestingTooDeep).
int ParseJsonText(JsonDocument& document, char* text, bool inPlace);
// The English message of a parse error code.
const char* GetJsonParseErrorText(int errorCode);

// The document's root as JSON text: compact (no whitespace), or pretty with
// four spaces per level.
void JsonValueToText(const JsonValue& value, String& output, bool prettyPrint);
