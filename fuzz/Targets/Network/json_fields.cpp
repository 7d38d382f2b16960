// JSON text of scripts (the JsonUtility.FromJson shape) through the reader
// into a fixed field layout like a script class's, then back to text.

#include <cstddef>
#include <cstring>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/Serialization/JsonFieldCommands.h"
#include "Runtime/Mono/Json/JsonWriteTransfer.h"
#include "Runtime/Mono/Serialization/ManagedFieldHandlers.h"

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

    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(speed, "speed");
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
        DynamicArray<int32_t> ids(kMemTempAlloc);
        transfer.Transfer(ids, "ids");
    }
};
// A script object's memory as the field commands see it: a header of two
// words, then the fields, one of them a struct stored inline.
struct ManagedLike
{
    void* header[2];
    int32_t count;
    float speed;
    uint8_t flag;
    uint16_t character;
    Vector3f position;
    uint32_t mask;
    uint8_t color[4];
    Matrix4x4f matrix;
    int64_t wide;
    struct
    {
        int32_t a;
        double b;
    } inner;
};

int32_t OffsetOf(size_t offset)
{
    return static_cast<int32_t>(offset);
}

// The command list a class of that layout gets for a JSON kind.
DynamicArray<FieldCommand> MakeCommands(const FieldCommandKind& kind)
{
    struct Field
    {
        const char* name;
        ManagedValueKind value;
        size_t offset;
        uint32_t meta;
    };
    const Field fields[] = {
        {"count", ManagedValueKind::SInt32, offsetof(ManagedLike, count), 0},
        {"speed", ManagedValueKind::Float, offsetof(ManagedLike, speed), 0},
        {"flag", ManagedValueKind::Bool, offsetof(ManagedLike, flag), kManagedMetaBoolean},
        {"character", ManagedValueKind::Char, offsetof(ManagedLike, character), kManagedMetaCharacter},
        {"position", ManagedValueKind::Vector3, offsetof(ManagedLike, position), 0},
        {"mask", ManagedValueKind::LayerMask, offsetof(ManagedLike, mask), 0},
        {"color", ManagedValueKind::Color32, offsetof(ManagedLike, color), 0},
        {"matrix", ManagedValueKind::Matrix4x4, offsetof(ManagedLike, matrix), 0},
        {"wide", ManagedValueKind::SInt64, offsetof(ManagedLike, wide), 0},
    };
    DynamicArray<FieldCommand> commands(kMemTempAlloc);
    for (const Field& field : fields)
    {
        FieldCommand command;
        command.handler = kind.scalar(field.value);
        command.arguments.name = field.name;
        command.arguments.offset = OffsetOf(field.offset);
        command.arguments.metaFlags = field.meta;
        commands.PushBack(command);
    }
    // The inline struct owns the two commands after it; their offsets count
    // from a boxed header of their own.
    FieldCommand nested;
    nested.handler = kind.nested;
    nested.arguments.name = "inner";
    nested.arguments.offset = OffsetOf(offsetof(ManagedLike, inner));
    nested.arguments.isValueType = true;
    nested.arguments.nestedCount = 2;
    nested.arguments.elementTypeName = "Inner";
    commands.PushBack(nested);
    FieldCommand a;
    a.handler = kind.scalar(ManagedValueKind::SInt32);
    a.arguments.name = "a";
    a.arguments.offset = OffsetOf(sizeof(void*) * 2);
    commands.PushBack(a);
    FieldCommand b;
    b.handler = kind.scalar(ManagedValueKind::Double);
    b.arguments.name = "b";
    b.arguments.offset = OffsetOf(sizeof(void*) * 2 + 8);
    commands.PushBack(b);
    return commands;
}

void RunCommands(const DynamicArray<FieldCommand>& commands, void* transfer, ManagedLike& object)
{
    CommandTarget target{true, &object, nullptr, -1};
    CommandCursor cursor{commands.Data(), commands.Data(), commands.Data() + commands.Size(), commands.Size()};
    RunFieldCommands(cursor, transfer, target);
}

// The same text through the field commands of a script object's layout.
void ReadThroughFieldCommands(char* text, bool pretty)
{
    String error;
    JsonReadTransfer* reader = CreateJsonReader(text, 0, true, error);
    if (reader == nullptr)
        return;
    ManagedLike object{};
    RunCommands(MakeCommands(GetJsonFieldCommandKind(kManagedJSONRead)), reader, object);
    DestroyJsonReader(reader);
    JsonWriteTransfer writer(kJsonTransferEntryOperation);
    RunCommands(MakeCommands(GetJsonFieldCommandKind(kManagedJSONWrite)), &writer, object);
    String output;
    JsonDocumentToText(writer, output, pretty);
}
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
        JsonDocumentToText(writer, output, (size & 1) != 0);
    }
    // In-place parsing changed the buffer; the second pass gets a fresh copy.
    memcpy(text, data, size);
    ReadThroughFieldCommands(text, (size & 2) != 0);
    delete[] text;
    return 0;
}
