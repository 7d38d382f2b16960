/*
 * Moves fields and arrays of managed objects through any transfer type, with the transfer fixed at
 * compile time and the field described by a command. MakeFieldCommandKind builds a table of
 * function pointers for a transfer type; each handler receives the field's arguments and a frame
 * that carries the transfer and the command cursor. Arrays and lists pass through ArrayExecutor,
 * which unpacks them into an ArraySlot, calls an Elements handler on it and stores the result
 * back. A nested class runs its own commands, which directly follow its field's command in the
 * same list.
 */
#pragma once

// The field handlers of every transfer kind, written once over the transfer
// type: each moves one managed field (or one managed array) between the
// instance's memory and the transfer function.

#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/RectOffset.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/RemapTransfer.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Foundation/ModuleSlots/GUIStyleData.h"
#include "Runtime/Mono/Json/JsonReadTransfer.h"
#include "Runtime/Mono/Json/JsonWriteTransfer.h"
#include "Runtime/Mono/Serialization/ManagedFieldTransfer.h"
#include "Runtime/Mono/Serialization/ManagedValueKind.h"

// ---- What each transfer type is ---------------------------------------------------------

template <class TF> constexpr bool kIsJsonRead = std::is_same_v<TF, JsonReadTransfer>;
template <class TF> constexpr bool kIsJsonWrite = std::is_same_v<TF, JsonWriteTransfer>;
template <class TF> constexpr bool kIsJson = kIsJsonRead<TF> || kIsJsonWrite<TF>;
template <class TF> constexpr bool kIsTypeTreeRead = std::is_same_v<TF, TypeTreeReadTransfer>;
template <class TF> constexpr bool kIsTypeTreeBuild = std::is_same_v<TF, TypeTreeBuildTransfer>;
template <class TF> constexpr bool kIsRemap = std::is_same_v<TF, RemapTransfer>;
template <class TF>
constexpr bool kIsStreamRead = std::is_same_v<TF, BinaryReadTransfer> || std::is_same_v<TF, SwappedBinaryReadTransfer>;
template <class TF> constexpr bool kIsStreamWrite = std::is_same_v<TF, BinaryWriteTransfer>;
// The remapper and the tree builder belong to neither kIsRead nor kIsWrite, so a handler that must
// act for them has to name them.
template <class TF> constexpr bool kIsRead = kIsStreamRead<TF> || kIsTypeTreeRead<TF> || kIsJsonRead<TF>;
template <class TF> constexpr bool kIsWrite = kIsStreamWrite<TF> || kIsJsonWrite<TF>;

// Whether the last value looked up was found: a stream read finds it unless
// the data ended before it (a field the stored data lacks keeps its value).
template <class TF> bool DidReadValue(TF& transfer)
{
    // The answer concerns the latest lookup only, so it must be asked before the next value is
    // transferred. Writers, the remapper and the tree builder look nothing up and get true.
    if constexpr (kIsTypeTreeRead<TF>)
        return transfer.DidReadLastField();
    else if constexpr (kIsJsonRead<TF>)
        return transfer.DidReadLastProperty();
    else if constexpr (kIsStreamRead<TF>)
        return !transfer.GetCachedReader().IsStopped() && !transfer.GetCachedReader().IsOutOfBounds();
    else
        return true;
}

// ---- Engine forms of managed values whose layout the stream form does not give ----------

// Stored as "ColorRGBA" version 2 with one 32-bit "rgba"; JSON as four numbers.
struct ManagedColor32
{
    // PlainHandlers lays this struct directly over the managed field, so its size and the order of
    // its members must match the managed value. The same holds for the other forms in the Plain
    // family.
    uint8_t r, g, b, a;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TF> void Transfer(TF& transfer)
    {
        if constexpr (kIsJson<TF>)
        {
            transfer.Transfer(r, "r");
            transfer.Transfer(g, "g");
            transfer.Transfer(b, "b");
            transfer.Transfer(a, "a");
        }
        else
        {
            transfer.SetVersion(2);
            // Red goes into the lowest byte: r=1, g=2, b=3, a=4 packs to 0x04030201, which a
            // little-endian stream stores as the bytes 1, 2, 3, 4.
            uint32_t rgba = uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
            transfer.Transfer(rgba, "rgba", 1);
            // The bytes keep their stream order whatever the file's byte order.
            if constexpr (std::is_same_v<TF, SwappedBinaryReadTransfer>)
                SwapEndianBytes(rgba);
            // The unpacking also runs when writing, where it gives back the same four bytes.
            r = uint8_t(rgba);
            g = uint8_t(rgba >> 8);
            b = uint8_t(rgba >> 16);
            a = uint8_t(rgba >> 24);
        }
    }
};

struct ManagedLayerMask
{
    uint32_t m_Bits;
    static const char* GetTypeString() { return "BitField"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.SetVersion(2);
        // In a version 1 JSON read, bit 5 alone decides whether the upper half is filled: 0x21
        // becomes 0xFFFF0021, while 0x01 stays as it is.
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
        // Masks of the first layout kept the built-in layers in the upper half.
        if constexpr (kIsJsonRead<TF>)
            if (transfer.GetDataVersion() == 1 && (m_Bits & 0x20) != 0)
                m_Bits |= 0xFFFF0000u;
    }
};

struct ManagedRect
{
    Rectf rect;
    static const char* GetTypeString() { return "Rectf"; }
    template <class TF> void Transfer(TF& transfer)
    {
        if constexpr (kIsJsonWrite<TF>)
            transfer.WriteSerializedVersion(2);
        rect.Transfer(transfer);
    }
};

struct ManagedPropertyName
{
    // The value moved is this 32-bit id, although the type name given for it is that of a string.
    int32_t id;
    static const char* GetTypeString() { return "string"; }
    template <class TF> void Transfer(TF& transfer) { transfer.Transfer(id, "id"); }
};

// A reference to an engine object, by instance id.
struct ManagedPPtr
{
    int32_t instanceID;
    // Only a general pattern. ReferenceHandlers passes a name built from the field's class
    // instead, wherever the transfer takes a type name.
    static const char* GetTypeString() { return "PPtr<$>"; }
    template <class TF> void Transfer(TF& transfer) { transfer.TransferPPtr(instanceID, 1); }
};

struct ManagedAnimationCurve
{
    using Native = AnimationCurve;
    AnimationCurve value;
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TF> void Transfer(TF& transfer)
    {
        if constexpr (kIsJsonWrite<TF>)
            WriteJson(transfer);
        else
            value.Transfer(transfer);
        // Reading replaces the keys behind the curve's cache, so the cache is dropped here, before
        // EngineBackedHandlers copies the curve into the managed object's engine value.
        if constexpr (kIsRead<TF>)
            value.InvalidateCache();
    }
    // JSON gives the curve and each of its keys a "serializedVersion".
    void WriteJson(JsonWriteTransfer& transfer);
};

struct ManagedGradient
{
    using Native = Gradient;
    Gradient value;
    static const char* GetTypeString() { return "Gradient"; }
    template <class TF> void Transfer(TF& transfer)
    {
        if constexpr (kIsJsonWrite<TF>)
            transfer.WriteSerializedVersion(2);
        // Data up to version 1 must not reach value.Transfer, which reads the current layout, so
        // the old path does the whole read and returns.
        if constexpr (kIsJsonRead<TF>)
            if (transfer.GetDataVersion() <= 1)
            {
                ReadVersion1(transfer);
                return;
            }
        value.Transfer(transfer);
    }
    // Colour keys of the first JSON layout are bytes.
    void ReadVersion1(JsonReadTransfer& transfer);
};

// A GUIStyle field: the style's native record, field by field.
struct ManagedGUIStyle
{
    using Native = GUIStyleData;
    GUIStyleData value;
    static const char* GetTypeString() { return "GUIStyle"; }
    template <class TF> void Transfer(TF& transfer) { value.Transfer(transfer); }
};

struct ManagedRectOffset
{
    using Native = RectOffset;
    RectOffset value;
    static const char* GetTypeString() { return "RectOffset"; }
    template <class TF> void Transfer(TF& transfer) { value.Transfer(transfer); }
};

// ---- Helpers --------------------------------------------------------------------------

// The managed array in the slot is reused when it has count elements, else
// replaced by a new one of the element class.
void ReplaceOrReuseArray(ArraySlot& slot, ScriptingClassPtr elementClass, size_t count);
void* ArrayElementAddress(ScriptingArrayPtr array, size_t index, int elementSize);
// The engine value a managed engine-backed object points at (its first field).
void* GetEngineBackedPointer(ScriptingObjectPtr object);
// The field's object, or a new constructed one (not stored).
ScriptingObjectPtr GetOrCreateManagedObject(ScriptingObjectPtr current, ScriptingClassPtr klass);
// The wrapper of an instance id read for a field of the class; null when the
// object is missing or its class does not derive from the field's.
ScriptingObjectPtr ReferenceForField(int32_t instanceID, uint32_t transferFlags, ScriptingClassPtr fieldClass);
// ReferenceHandlers passes whatever the slot holds, so null references reach this call as well.
int32_t InstanceIDOfManaged(ScriptingObjectPtr object);
ScriptingObjectPtr NewManagedString(const String& text);
// The string handlers call this with the content of a slot unchecked, null included.
String ManagedStringText(ScriptingObjectPtr text);

template <class TF> TF& TransferOf(CommandFrame& frame)
{
    // The frame carries the transfer without its type. The cast is right only while a table built
    // for TF is run with a transfer of exactly that type.
    return *static_cast<TF*>(frame.transfer);
}

// A dummy for descriptions without an instance.
template <class T> T* ValueAddressOrDummy(const FieldArguments& arguments, CommandFrame& frame, T& dummy)
{
    // The result may point at dummy, so dummy must live in the caller for as long as the pointer
    // is used. Whatever is read into it is lost.
    void* address = FieldAddress(arguments, frame);
    return address != nullptr ? static_cast<T*>(address) : &dummy;
}

// Array transfer with an element type name that is known only at run time
// (the type-tree kinds need it; the others take the element's own).
template <class TF, class Container>
bool TransferNamedArray(TF& transfer, Container& data, const FieldArguments& arguments, const char* elementTypeName)
{
    using Element = typename Container::value_type;
    if constexpr (kIsTypeTreeBuild<TF>)
    {
        transfer.BeginTransfer(arguments.name, "vector", nullptr, arguments.metaFlags);
        int32_t size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, 0);
        // One default element stands for all of them, because a type tree describes an array once,
        // whatever its length.
        Element element = Element();
        transfer.TransferWithTypeString(element, "data", elementTypeName);
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
        // Callers look at the result only when reading, so a description can answer false.
        return false;
    }
    else if constexpr (kIsTypeTreeRead<TF>)
    {
        ConversionFunction converter = nullptr;
        const int found = transfer.BeginTransfer(arguments.name, "vector", &converter, true);
        // Not found means that no node was opened, so there is nothing to close. Any other result
        // needs the EndTransfer below, even one that is not above zero and for which no element is
        // read.
        if (found == TypeTreeReadTransfer::kNotFound)
            return false;
        int32_t size = 0;
        if (found > 0 && transfer.BeginArrayTransfer("Array", "Array", size))
        {
            // If the resize fails the container is emptied. The loop below runs over data.Size()
            // and not over the stored size, so it then reads nothing.
            if (!data.Resize(static_cast<size_t>(size)))
                data.Resize(0);
            for (size_t i = 0; i < data.Size(); ++i)
                transfer.TransferWithTypeString(data[i], "data", elementTypeName);
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
        return found > 0;
    }
    else
    {
        transfer.Transfer(data, arguments.name, arguments.metaFlags);
        return DidReadValue(transfer);
    }
}

// ---- Plain values: numbers, engine value types -------------------------------------------

template <class TF, class T> struct PlainHandlers
{
    // Values shorter than four bytes are followed by an Align: a bool takes one byte and the next
    // field starts aligned. ManagedPropertyName is four bytes long and is named here to be aligned
    // as well.
    static constexpr bool kAligns = sizeof(T) < 4 || std::is_same_v<T, ManagedPropertyName>;

    static void Field(const FieldArguments& arguments, CommandFrame& frame)
    {
        TF& transfer = TransferOf<TF>(frame);
        T dummy{};
        T& value = *ValueAddressOrDummy(arguments, frame, dummy);
        if constexpr (kIsStreamRead<TF>)
        {
            // Read aside: a value past the end of the data is not stored.
            T read = value;
            transfer.Transfer(read, arguments.name, arguments.metaFlags);
            if constexpr (kAligns)
                transfer.Align();
            if (DidReadValue(transfer))
                value = read;
        }
        else
        {
            transfer.Transfer(value, arguments.name, arguments.metaFlags);
            if constexpr (kAligns)
                transfer.Align();
        }
    }

    static void Elements(const FieldArguments& arguments, CommandFrame& frame)
    {
        TF& transfer = TransferOf<TF>(frame);
        ArraySlot& slot = *frame.arraySlot;
        // The memcpy calls below need managed elements and engine values of equal size. An array
        // whose elements have another size is left alone, and nothing is transferred for it.
        const int elementSize = ScriptingClassArrayElementSize(arguments.targetClass);
        if (elementSize != static_cast<int>(sizeof(T)))
            return;
        DynamicArray<T> values(kMemTempAlloc);
        // A length of 0 or -1 leaves values empty, so a missing array is transferred as an empty
        // one.
        if constexpr (kIsWrite<TF>)
            if (slot.length > 0 && values.Resize(static_cast<size_t>(slot.length)))
                std::memcpy(values.Data(), ArrayElementAddress(slot.array, 0, elementSize), values.Size() * sizeof(T));
        TransferNamedArray(transfer, values, arguments, SerializeTraits<T>::GetTypeString());
        // The array is aligned once as a whole and not after each element: three bools lie side by
        // side and only the last is followed by alignment.
        if constexpr (kAligns)
            transfer.Align();
        if constexpr (kIsRead<TF>)
        {
            // A stream that ended before the array leaves it as it was (a
            // stored tree or JSON that lacks it empties it).
            if constexpr (kIsStreamRead<TF>)
                if (!DidReadValue(transfer))
                    return;
            // The slot may get a new array here. ArrayExecutor puts it into the field or list
            // afterwards, so this handler changes only the slot.
            ReplaceOrReuseArray(slot, arguments.targetClass, values.Size());
            if (!values.Empty() && slot.array != nullptr)
                std::memcpy(ArrayElementAddress(slot.array, 0, elementSize), values.Data(), values.Size() * sizeof(T));
        }
    }
};

// ---- Strings ------------------------------------------------------------------------------

template <class TF, class Unused> struct StringHandlers
{
    static void Field(const FieldArguments& arguments, CommandFrame& frame)
    {
        TF& transfer = TransferOf<TF>(frame);
        void* slot = FieldAddress(arguments, frame);
        String text(kMemTempAlloc);
        if constexpr (kIsWrite<TF>)
            if (slot != nullptr)
                text = ManagedStringText(*static_cast<ScriptingObjectPtr*>(slot));
        transfer.Transfer(text, arguments.name, arguments.metaFlags);
        // The text was read into a temporary, and the slot gets a new managed string only if the
        // value was found. A field that the data lacks keeps its old string.
        if constexpr (kIsRead<TF>)
            if (slot != nullptr && DidReadValue(transfer))
                StoreManagedReference(slot, NewManagedString(text));
    }

    static void Elements(const FieldArguments& arguments, CommandFrame& frame)
    {
        TF& transfer = TransferOf<TF>(frame);
        ArraySlot& slot = *frame.arraySlot;
        const int elementSize = static_cast<int>(sizeof(ScriptingObjectPtr));
        TransferVector<String> texts;
        if constexpr (kIsWrite<TF>)
            for (int32_t i = 0; i < slot.length; ++i)
                texts.push_back(ManagedStringText(
                    *static_cast<ScriptingObjectPtr*>(ArrayElementAddress(slot.array, i, elementSize))));
        const bool found = TransferNamedArray(transfer, texts, arguments, "string");
        if constexpr (kIsRead<TF>)
        {
            // A missing array keeps its old elements in every reading kind here, whereas
            // PlainHandlers empties it when a type tree or JSON lacks it.
            if (!found)
                return;
            ReplaceOrReuseArray(slot, arguments.targetClass, texts.size());
            for (size_t i = 0; i < texts.size(); ++i)
                StoreManagedReference(ArrayElementAddress(slot.array, i, elementSize), NewManagedString(texts[i]));
        }
    }
};

// ---- References to engine objects ----------------------------------------------------

template <class TF, class Unused> struct ReferenceHandlers
{
    static void Field(const FieldArguments& arguments, CommandFrame& frame)
    {
        TF& transfer = TransferOf<TF>(frame);
        void* slot = FieldAddress(arguments, frame);
        // Without an instance, as when a type tree is described, the id is 0.
        ManagedPPtr reference{slot != nullptr ? InstanceIDOfManaged(*static_cast<ScriptingObjectPtr*>(slot)) : 0};
        char typeName[256];
        if constexpr (kIsRemap<TF>)
        {
            // The remapper's TransferPPtr takes no meta flags, so they are pushed around this one
            // reference. The push and the pop must stay under the same condition, or the flags
            // would leak into later fields.
            if (arguments.metaFlags != 0)
                transfer.PushMetaFlag(arguments.metaFlags);
            transfer.TransferPPtr(reference.instanceID, 0);
            if (arguments.metaFlags != 0)
                transfer.PopMetaFlag();
        }
        else
            transfer.TransferWithTypeString(reference, arguments.name,
                                            MakeManagedPPtrTypeName(typeName, sizeof(typeName), arguments.klass),
                                            arguments.metaFlags);
        // The remapper counts as a reader here because it may have changed the id. DidReadValue is
        // true for it, so the slot is given the wrapper of whatever id came back, changed or not.
        if constexpr (kIsRead<TF> || kIsRemap<TF>)
            if (slot != nullptr && DidReadValue(transfer))
                StoreManagedReference(slot,
                                      ReferenceForField(reference.instanceID, transfer.GetFlags(), arguments.klass));
    }

    static void Elements(const FieldArguments& arguments, CommandFrame& frame)
    {
        TF& transfer = TransferOf<TF>(frame);
        ArraySlot& slot = *frame.arraySlot;
        const int elementSize = static_cast<int>(sizeof(ScriptingObjectPtr));
        DynamicArray<ManagedPPtr> ids(kMemTempAlloc);
        if constexpr (kIsWrite<TF> || kIsRemap<TF>)
            for (int32_t i = 0; i < slot.length; ++i)
                ids.PushBack(ManagedPPtr{InstanceIDOfManaged(
                    *static_cast<ScriptingObjectPtr*>(ArrayElementAddress(slot.array, i, elementSize)))});
        // This starts as true for the remapper, which does not look the array up by name and so
        // has nothing that could be missing.
        bool found = true;
        if constexpr (kIsRemap<TF>)
        {
            if (arguments.metaFlags != 0)
                transfer.PushMetaFlag(arguments.metaFlags);
            // The ids go through one by one, without a count or names. They are changed in place
            // in the temporary and reach the managed array in the loop below.
            for (ManagedPPtr& id : ids)
                transfer.TransferPPtr(id.instanceID, 0);
            if (arguments.metaFlags != 0)
                transfer.PopMetaFlag();
        }
        else
        {
            char typeName[256];
            found = TransferNamedArray(transfer, ids, arguments,
                                       MakeManagedPPtrTypeName(typeName, sizeof(typeName), arguments.targetClass));
        }
        if constexpr (kIsRead<TF> || kIsRemap<TF>)
        {
            if (!found)
                return;
            ReplaceOrReuseArray(slot, arguments.targetClass, ids.Size());
            for (size_t i = 0; i < ids.Size(); ++i)
                StoreManagedReference(ArrayElementAddress(slot.array, i, elementSize),
                                      ReferenceForField(ids[i].instanceID, transfer.GetFlags(), arguments.targetClass));
        }
    }
};

// ---- Engine-backed classes: the managed object points at its engine value --------------

template <class TF, class Form> struct EngineBackedHandlers
{
    using Native = typename Form::Native;

    static void AssignTo(ScriptingObjectPtr object, const Native& value)
    {
        // An object without an engine value is skipped, and the value read for it is dropped.
        if (Native* native = static_cast<Native*>(GetEngineBackedPointer(object)))
            *native = value;
    }
    static void CopyFrom(ScriptingObjectPtr object, Form& form)
    {
        // Without an engine value the form keeps its default, and that default is what gets
        // written.
        if (const Native* native = static_cast<const Native*>(GetEngineBackedPointer(object)))
            form.value = *native;
    }

    static void Field(const FieldArguments& arguments, CommandFrame& frame)
    {
        TF& transfer = TransferOf<TF>(frame);
        void* slot = FieldAddress(arguments, frame);
        ScriptingObjectPtr current = slot != nullptr ? *static_cast<ScriptingObjectPtr*>(slot) : nullptr;
        Form form;
        // A null field is written with the values of a newly constructed object. That object
        // serves only as the source and is not stored in the field.
        if constexpr (kIsWrite<TF>)
            CopyFrom(GetOrCreateManagedObject(current, arguments.klass), form);
        transfer.Transfer(form, arguments.name, arguments.metaFlags);
        if constexpr (kIsRead<TF>)
        {
            if (slot == nullptr || !DidReadValue(transfer))
                return;
            // An existing object is filled in place, so other managed references to it see the new
            // values too. Only a null field gets a new object.
            ScriptingObjectPtr object = GetOrCreateManagedObject(current, arguments.klass);
            AssignTo(object, form.value);
            StoreManagedReference(slot, object);
        }
    }

    static void Elements(const FieldArguments& arguments, CommandFrame& frame)
    {
        TF& transfer = TransferOf<TF>(frame);
        ArraySlot& slot = *frame.arraySlot;
        const int elementSize = static_cast<int>(sizeof(ScriptingObjectPtr));
        TransferVector<Form> values;
        if constexpr (kIsWrite<TF>)
            for (int32_t i = 0; i < slot.length; ++i)
            {
                // Null entries get a form too, so that the indexes stay in step with the managed
                // array. Such an entry is written with the form's defaults, not with those of a
                // constructed object as in Field.
                values.emplace_back();
                ScriptingObjectPtr element =
                    *static_cast<ScriptingObjectPtr*>(ArrayElementAddress(slot.array, i, elementSize));
                if (element != nullptr)
                    CopyFrom(element, values.back());
            }
        const bool found = TransferNamedArray(transfer, values, arguments, Form::GetTypeString());
        if constexpr (kIsRead<TF>)
        {
            if (!found)
                return;
            ReplaceOrReuseArray(slot, arguments.targetClass, values.size());
            for (size_t i = 0; i < values.size(); ++i)
            {
                void* elementSlot = ArrayElementAddress(slot.array, i, elementSize);
                // Elements that a reused array already holds are overwritten in place, and null
                // entries are given a new object.
                ScriptingObjectPtr element =
                    GetOrCreateManagedObject(*static_cast<ScriptingObjectPtr*>(elementSlot), arguments.targetClass);
                AssignTo(element, values[i].value);
                StoreManagedReference(elementSlot, element);
            }
        }
    }
};

// ---- Nested classes ---------------------------------------------------------------------

// Runs a nested class's commands where a transfer expects a compound value.
struct NestedCommands
{
    const FieldCommand* begin;
    const FieldCommand* end;
    CommandTarget target;
    template <class TF> void Transfer(TF& transfer)
    {
        // Each call starts a cursor of its own at begin, so the same commands can run once per
        // element while the outer cursor stays where it is.
        CommandCursor cursor{begin, begin, end, static_cast<size_t>(end - begin)};
        RunFieldCommands(cursor, &transfer, target);
    }
};

template <class TF> struct NestedHandlers
{
    // The nested value of one field or element under a name, with its class's commands.
    static void TransferNested(TF& transfer, const FieldArguments& arguments, const char* name, NestedCommands& nested)
    {
        const char* typeName = arguments.elementTypeName != nullptr ? arguments.elementTypeName : "Generic Mono";
        // What surrounds the nested fields depends on the transfer: the type-tree kinds open and
        // close a named node, JSON a named member, and the remapper only pushes the meta flags.
        // The streams store nothing around them, so the nested fields follow the previous field
        // directly.
        if constexpr (kIsTypeTreeRead<TF>)
        {
            ConversionFunction converter = nullptr;
            const int found = transfer.BeginTransfer(name, typeName, &converter, true);
            if (found == TypeTreeReadTransfer::kNotFound)
                return;
            if (found > 0)
                nested.Transfer(transfer);
            transfer.EndTransfer();
        }
        else if constexpr (kIsTypeTreeBuild<TF>)
        {
            transfer.BeginTransfer(name, typeName, nested.target.base, arguments.metaFlags);
            nested.Transfer(transfer);
            transfer.EndTransfer();
        }
        else if constexpr (kIsRemap<TF>)
        {
            if (arguments.metaFlags != 0)
                transfer.PushMetaFlag(arguments.metaFlags);
            nested.Transfer(transfer);
            if (arguments.metaFlags != 0)
                transfer.PopMetaFlag();
        }
        else if constexpr (kIsJson<TF>)
            transfer.TransferWithTypeString(nested, name, typeName, arguments.metaFlags);
        else
            nested.Transfer(transfer);
    }

    static void Field(const FieldArguments& arguments, CommandFrame& frame)
    {
        // The nested commands start at the cursor: with a nestedCount of 3 the range is current,
        // current + 1 and current + 2. It is taken before SkipOwnedCommands moves the cursor,
        // which keeps the outer run from executing these commands as fields of the outer object.
        NestedCommands nested{frame.cursor->current, frame.cursor->current + arguments.nestedCount,
                              ResolveNestedTarget(arguments, frame)};
        SkipOwnedCommands(arguments, frame);
        TransferNested(TransferOf<TF>(frame), arguments, arguments.name, nested);
    }

    static CommandTarget ElementTarget(const FieldArguments& arguments, ArraySlot& slot, size_t index, int elementSize)
    {
        void* address = ArrayElementAddress(slot.array, index, elementSize);
        if (arguments.isValueType)
        {
            // Elements of a value type lie inside the array, so the target is the array object
            // itself with an offset: the distance from the start of the array plus one object
            // header. An element 40 bytes in, with a header of 16 bytes, gives 56.
            const int32_t offset = static_cast<int32_t>(
                static_cast<uint8_t*>(address) - reinterpret_cast<uint8_t*>(slot.array) + ScriptingObjectHeaderSize());
            return CommandTarget{false, slot.array, arguments.targetClass, offset};
        }
        ScriptingObjectPtr element = *static_cast<ScriptingObjectPtr*>(address);
        // The commands need an instance to work on, so a null element is replaced by a new object
        // that is also stored in the array. This happens for every transfer that comes here,
        // writes and remaps included.
        if (element == nullptr)
        {
            element = GetOrCreateManagedObject(nullptr, arguments.targetClass);
            StoreManagedReference(address, element);
        }
        return CommandTarget{true, element, arguments.targetClass, -1};
    }

    static void RunElements(TF& transfer, const FieldArguments& arguments, CommandFrame& frame, NestedCommands& nested)
    {
        ArraySlot& slot = *frame.arraySlot;
        const int elementSize = ScriptingClassArrayElementSize(arguments.targetClass);
        for (int32_t i = 0; i < slot.length; ++i)
        {
            nested.target = ElementTarget(arguments, slot, static_cast<size_t>(i), elementSize);
            // JSON and the type-tree reader need a node around each element. The other kinds run
            // the commands directly; for the remapper this also means that the meta flags, which
            // Elements has already pushed, are not pushed again for each element.
            if constexpr (kIsJson<TF> || kIsTypeTreeRead<TF>)
                TransferNested(transfer, arguments, "data", nested);
            else
                nested.Transfer(transfer);
        }
    }

    static void Elements(const FieldArguments& arguments, CommandFrame& frame);
};

void LogUnexpectedArrayNode();

// JSON: the member becomes an array of objects, one per element.
template <class TF> struct NestedJsonArray
{
    const FieldArguments* arguments;
    CommandFrame* frame;
    NestedCommands* nested;
    void Transfer(TF& transfer)
    {
        ArraySlot& slot = *frame->arraySlot;
        if constexpr (kIsJsonWrite<TF>)
        {
            JsonValue* array = transfer.GetCurrentNode();
            // The node becomes an array before any element is written, so an empty list still
            // gives [].
            array->SetArray();
            NestedHandlers<TF>::RunElements(transfer, *arguments, *frame, *nested);
            // Writing the elements may move the current node, so it is put back to the array.
            transfer.SetCurrentNode(array);
        }
        else
        {
            const JsonValue* node = transfer.GetCurrentNode();
            // A JSON null gives an empty array. A member of any other type that is not an array is
            // logged and leaves the managed array as it was.
            if (node->IsNull())
            {
                ReplaceOrReuseArray(slot, arguments->targetClass, 0);
                return;
            }
            if (!node->IsArray())
            {
                LogUnexpectedArrayNode();
                return;
            }
            // The managed array is sized from the node first, so that index i means the same
            // element on both sides of the loop.
            ReplaceOrReuseArray(slot, arguments->targetClass, node->Size());
            const int elementSize = ScriptingClassArrayElementSize(arguments->targetClass);
            const char* typeName = arguments->elementTypeName != nullptr ? arguments->elementTypeName : "Generic Mono";
            const char* savedType = transfer.GetCurrentTypeName();
            for (int32_t i = 0; i < slot.length; ++i)
            {
                nested->target =
                    NestedHandlers<TF>::ElementTarget(*arguments, slot, static_cast<size_t>(i), elementSize);
                // The reader looks fields up in its current node, so each element is made current
                // before its commands run. This is why the loop does not go through RunElements.
                transfer.SetCurrentNode(&(*node)[static_cast<rapidjson::SizeType>(i)]);
                transfer.SetCurrentTypeName(typeName);
                nested->Transfer(transfer);
            }
            // The reader goes back to the array node and the outer type name; otherwise later
            // lookups would start from the last element.
            transfer.SetCurrentNode(node);
            transfer.SetCurrentTypeName(savedType);
        }
    }
};

template <class TF> void NestedHandlers<TF>::Elements(const FieldArguments& arguments, CommandFrame& frame)
{
    TF& transfer = TransferOf<TF>(frame);
    // The target is left empty here because it differs per element; it is set just before each
    // run.
    NestedCommands nested{frame.cursor->current, frame.cursor->current + arguments.nestedCount, CommandTarget{}};
    // This comes ahead of every early return below. The outer run would otherwise go on into the
    // element commands.
    SkipOwnedCommands(arguments, frame);
    ArraySlot& slot = *frame.arraySlot;
    const char* typeName = arguments.elementTypeName != nullptr ? arguments.elementTypeName : "Generic Mono";
    if constexpr (kIsStreamRead<TF>)
    {
        // A count that is negative or cannot fit in what remains is refused.
        int32_t count = transfer.ReadInt();
        // The check counts at least one byte per element: 10 elements with 4 bytes left are
        // refused, while 3 pass. A negative count is handed over as the largest possible number,
        // which cannot fit either.
        if (count < 0)
        {
            transfer.CheckCount(~uint64_t(0), 1);
            count = 0;
        }
        else if (!transfer.CheckCount(uint64_t(count), 1))
            count = 0;
        // Data that ended before the array leaves the array as it was.
        if (!DidReadValue(transfer))
            return;
        ReplaceOrReuseArray(slot, arguments.targetClass, static_cast<size_t>(count));
        RunElements(transfer, arguments, frame, nested);
    }
    else if constexpr (kIsStreamWrite<TF>)
    {
        // A missing array is stored as a count of 0, never as -1.
        transfer.WriteInt(slot.length > 0 ? slot.length : 0);
        RunElements(transfer, arguments, frame, nested);
    }
    else if constexpr (kIsRemap<TF>)
    {
        if (arguments.metaFlags != 0)
            transfer.PushMetaFlag(arguments.metaFlags);
        RunElements(transfer, arguments, frame, nested);
        if (arguments.metaFlags != 0)
            transfer.PopMetaFlag();
    }
    else if constexpr (kIsTypeTreeBuild<TF>)
    {
        transfer.BeginTransfer(arguments.name, typeName, nullptr, arguments.metaFlags);
        int32_t size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, 0);
        // One element describes them all. A value type gets a scratch instance for its commands,
        // while a class is described without one, so its plain fields use their dummies.
        nested.target = CommandTarget{true, arguments.isValueType ? ScriptingObjectNew(arguments.targetClass) : nullptr,
                                      arguments.targetClass, -1};
        transfer.BeginTransfer("data", typeName, nullptr, 0);
        nested.Transfer(transfer);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (kIsTypeTreeRead<TF>)
    {
        ConversionFunction converter = nullptr;
        const int found = transfer.BeginTransfer(arguments.name, typeName, &converter, true);
        if (found == TypeTreeReadTransfer::kNotFound)
            return;
        int32_t size = 0;
        if (found > 0 && transfer.BeginArrayTransfer("Array", "Array", size))
        {
            // The array takes the stored size before RunElements, which loops over slot.length and
            // not over the stored count.
            ReplaceOrReuseArray(slot, arguments.targetClass, static_cast<size_t>(size));
            RunElements(transfer, arguments, frame, nested);
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    else
    {
        // The wrapper lets the array pass as an ordinary compound value: the transfer deals with
        // the member's name, and NestedJsonArray with its content.
        NestedJsonArray<TF> array{&arguments, &frame, &nested};
        transfer.TransferWithTypeString(array, arguments.name, "vector", arguments.metaFlags);
    }
}

// ---- The array command and the callbacks ------------------------------------------------

// Where a List`1 keeps its element array and count (read from the runtime).
struct ListLayout
{
    // -1 marks an offset that is not known. Lists are handled only when both offsets are, since
    // reading one without the other would pair an array with the wrong count.
    int32_t itemsOffset = -1;
    int32_t sizeOffset = -1;
    bool IsValid() const { return itemsOffset >= 0 && sizeOffset >= 0; }
};
ListLayout GetListLayout(ScriptingClassPtr listClass);

template <class TF> void ArrayExecutor(const FieldArguments& arguments, CommandFrame& frame)
{
    TF& transfer = TransferOf<TF>(frame);
    void* fieldSlot = FieldAddress(arguments, frame);
    const bool isList = arguments.elementType == kElementGenericInstance;
    // The slot gives the element handlers one view of arrays and lists. They may exchange its
    // array and length, and the end of this function carries the result back to the field.
    ArraySlot slot;
    ScriptingObjectPtr list = nullptr;
    ListLayout layout;
    if (fieldSlot != nullptr)
    {
        ScriptingObjectPtr current = *static_cast<ScriptingObjectPtr*>(fieldSlot);
        if (isList)
        {
            layout = GetListLayout(arguments.klass);
            list = layout.IsValid() ? GetOrCreateManagedObject(current, arguments.klass) : nullptr;
            if (list == nullptr)
                return;
            uint8_t* bytes = reinterpret_cast<uint8_t*>(list);
            // The item array of a list is usually longer than the list, so the length comes from
            // the size field: 3 items in an array of 4 give a length of 3.
            slot.array = *reinterpret_cast<ScriptingArrayPtr*>(bytes + layout.itemsOffset);
            std::memcpy(&slot.length, bytes + layout.sizeOffset, sizeof(int32_t));
        }
        else
        {
            slot.array = reinterpret_cast<ScriptingArrayPtr>(current);
            // -1 tells a null array from an empty one, whose length is 0.
            slot.length = slot.array != nullptr ? static_cast<int32_t>(ScriptingArrayLength(slot.array)) : -1;
        }
    }
    // Writers and the remapper get an empty array in place of a null one, so the element handlers
    // have an array to work with and a null field is written like an empty one.
    if constexpr (kIsWrite<TF> || kIsRemap<TF>)
        if (fieldSlot != nullptr && slot.array == nullptr)
            slot = ArraySlot{ScriptingArrayNew(arguments.targetClass, 0), 0};
    frame.arraySlot = &slot;
    arguments.elementHandler(arguments, frame);
    // The slot lives on this function's stack, so the frame must not keep the pointer after the
    // call.
    frame.arraySlot = nullptr;
    bool store = kIsRead<TF>;
    if constexpr (kIsRemap<TF>)
        store = transfer.IsReadingPPtr();
    // A length still at -1 means that the field was null and nothing was read for it, so it stays
    // null. The remapper stores only while it reads references back; plain writes never store.
    if (!store || fieldSlot == nullptr || slot.length == -1)
        return;
    if (!isList)
    {
        StoreManagedReference(fieldSlot, reinterpret_cast<ScriptingObjectPtr>(slot.array));
        return;
    }
    // The item array and the count must change together, or the list would claim items that it
    // does not hold. The list goes into the field last, so a list created above is complete before
    // the field refers to it.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(list);
    StoreManagedReference(bytes + layout.itemsOffset, reinterpret_cast<ScriptingObjectPtr>(slot.array));
    std::memcpy(bytes + layout.sizeOffset, &slot.length, sizeof(int32_t));
    StoreManagedReference(fieldSlot, list);
}

template <class TF> void SerializationCallbackHandler(const FieldArguments& arguments, CommandFrame& frame)
{
    TF& transfer = TransferOf<TF>(frame);
    constexpr uint32_t kSuppressCallbacks = 0x80;
    // A read runs the callback that follows deserialization, and a write the one that precedes
    // serialization. The remapper does both jobs: it runs the first callback on every pass, and
    // the second only when references are read back. Building a type tree runs neither. The
    // suppress option affects only commands marked as suppressible, and only in reads.
    bool run = false;
    if constexpr (kIsRead<TF>)
        run = arguments.callbackAfter && !(arguments.callbackSuppressible && transfer.HasOption(kSuppressCallbacks));
    else if constexpr (kIsWrite<TF>)
        run = arguments.callbackBefore;
    else if constexpr (kIsRemap<TF>)
        run = arguments.callbackBefore || (arguments.callbackAfter && transfer.IsReadingPPtr());
    (void)transfer;
    if (run)
        InvokeSerializationCallback(arguments, frame);
}

// ---- The handler tables of a kind ---------------------------------------------------------

// Value kind -> handler family and engine form.
#define SORVI_MANAGED_VALUE_FORMS(X)                                                                                   \
    X(Bool, Plain, uint8_t)                                                                                            \
    X(Char, Plain, uint16_t)                                                                                           \
    X(SInt8, Plain, int8_t)                                                                                            \
    X(UInt8, Plain, uint8_t)                                                                                           \
    X(SInt16, Plain, int16_t)                                                                                          \
    X(UInt16, Plain, uint16_t)                                                                                         \
    X(SInt32, Plain, int32_t)                                                                                          \
    X(UInt32, Plain, uint32_t)                                                                                         \
    X(SInt64, Plain, int64_t)                                                                                          \
    X(UInt64, Plain, uint64_t)                                                                                         \
    X(Float, Plain, float)                                                                                             \
    X(Double, Plain, double)                                                                                           \
    X(String, String, String)                                                                                          \
    X(Vector3, Plain, Vector3f)                                                                                        \
    X(Vector2, Plain, Vector2f)                                                                                        \
    X(Vector4, Plain, Vector4f)                                                                                        \
    X(Rect, Plain, ManagedRect)                                                                                        \
    X(Quaternion, Plain, Quaternionf)                                                                                  \
    X(Matrix4x4, Plain, Matrix4x4f)                                                                                    \
    X(Bounds, Plain, AABB)                                                                                             \
    X(Color, Plain, ColorRGBA)                                                                                         \
    X(Color32, Plain, ManagedColor32)                                                                                  \
    X(LayerMask, Plain, ManagedLayerMask)                                                                              \
    X(PropertyName, Plain, ManagedPropertyName)                                                                        \
    X(AnimationCurve, EngineBacked, ManagedAnimationCurve)                                                             \
    X(Gradient, EngineBacked, ManagedGradient)                                                                         \
    X(RectOffset, EngineBacked, ManagedRectOffset)                                                                     \
    X(GUIStyle, EngineBacked, ManagedGUIStyle)                                                                         \
    X(Reference, Reference, ManagedPPtr)

// Both members of a handler family have the same signature, so kElements merely picks between the
// one for a field and the one for an array. Null means that this transfer has no handler for the
// value kind, so callers must check for it.
template <class TF, bool kElements> FieldHandler ValueHandlerFor(ManagedValueKind value)
{
    if constexpr (kIsRemap<TF>)
    {
        // Only references are remapped.
        if (value != ManagedValueKind::Reference)
            return nullptr;
        return kElements ? &ReferenceHandlers<TF, ManagedPPtr>::Elements : &ReferenceHandlers<TF, ManagedPPtr>::Field;
    }
    else
    {
        switch (value)
        {
// Each row of the list becomes one case: X(Rect, Plain, ManagedRect) returns PlainHandlers<TF,
// ManagedRect>::Field or its Elements. A new row therefore serves every transfer type except the
// remapper, which has returned above.
#define SORVI_MANAGED_VALUE_CASE(name, family, form)                                                                   \
    case ManagedValueKind::name:                                                                                       \
        return kElements ? &family##Handlers<TF, form>::Elements : &family##Handlers<TF, form>::Field;
            SORVI_MANAGED_VALUE_FORMS(SORVI_MANAGED_VALUE_CASE)
#undef SORVI_MANAGED_VALUE_CASE
        default:
            return nullptr;
        }
    }
}

template <class TF> const FieldCommandKind& MakeFieldCommandKind(uint16_t kind)
{
    // There is one table per transfer type, built on the first call. The kind number of that call
    // stays in it, so a transfer type must be used with a single number. The entries are matched
    // to the members of FieldCommandKind by position.
    static const FieldCommandKind table{kind,
                                        &ValueHandlerFor<TF, false>,
                                        &ValueHandlerFor<TF, true>,
                                        &NestedHandlers<TF>::Field,
                                        &ArrayExecutor<TF>,
                                        &NestedHandlers<TF>::Elements,
                                        &SerializationCallbackHandler<TF>};
    return table;
}
