// JSON text of scripts (the JsonUtility.FromJson shape) through the reader
// into a fixed field layout like a script class's, then back to text.

#include <cstring>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/JsonWriteTransfer.h"

namespace
{
struct Item
{
    int32_t id = 0;
    String name;
    static const char* GetTypeString() { return "Item"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(name, "name");
    }
};

// An engine-object reference in the identity form.
struct Reference
{
    int32_t instanceID = 0;
    // Reports itself under an object reference's type name, while the only stored member is the
    // plain integer handed to TransferPPtr.
    static const char* GetTypeString() { return "PPtr<$Object>"; }
    template <class T> void Transfer(T& transfer) { transfer.TransferPPtr(instanceID); }
};

struct Fields
{
    int32_t count = 0;
    float speed = 0;
    uint8_t flag = 0;
    uint16_t character = 0;
    int8_t small = 0;
    String label;
    Vector3f position{0, 0, 0};
    DynamicArray<float> weights{kMemTempAlloc};
    uint64_t hash = 0;
    int64_t wide = 0;
    double precise = 0;
    Reference reference;
    Item item;

    // Serves both passes: with the reader it fills the members, with the writer it emits them, so
    // a field added here is both parsed and written back.
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(speed, "speed");
        // The member is a uint8_t, so its type alone cannot say that the JSON value is a boolean;
        // the flag does. The uint16_t character below needs its flag for the same reason.
        transfer.Transfer(flag, "flag", kJsonMetaBoolean);
        transfer.Transfer(character, "character", kJsonMetaCharacter);
        transfer.Transfer(small, "small");
        transfer.Transfer(label, "label");
        transfer.Transfer(position, "position");
        transfer.Transfer(weights, "weights");
        transfer.Transfer(hash, "hash", kJsonMetaHex64);
        transfer.Transfer(wide, "wide");
        transfer.Transfer(precise, "precise");
        transfer.Transfer(reference, "ref");
        transfer.Transfer(item, "item");
        // Local to the call, so the ids read are dropped on return and the write pass starts from
        // an empty array.
        DynamicArray<int32_t> ids(kMemTempAlloc);
        transfer.Transfer(ids, "ids");
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The script binding parses a NUL-terminated private copy in place.
    char* text = new char[size + 1];
    memcpy(text, data, size);
    text[size] = 0;
    String error;
    JsonReadTransfer* reader = CreateJsonReader(text, 0, true, error);
    if (reader != nullptr)
    {
        Fields fields;
        fields.Transfer(*reader);
        DestroyJsonReader(reader);
        JsonWriteTransfer writer(kJsonTransferEntryOperation);
        fields.Transfer(writer);
        String output;
        // The input's length picks the last argument without using up a byte of the text: 7 bytes
        // pass true, 8 pass false.
        JsonDocumentToText(writer, output, (size & 1) != 0);
    }
    // Freed only after the reader is destroyed, because parsing happens in place in this buffer.
    delete[] text;
    return 0;
}
