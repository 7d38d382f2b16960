/*
 * Messages add themselves to one shared list as they are constructed; Init sorts that list so that
 * a message's position is its id. The handler setters store functions per class and message id, so
 * they take effect only after Init. Build then passes handlers down the class tree and condenses
 * the outcome into one bit per message and class. Delivery tests that bit first and looks up a
 * function only when it is set. A handler set after Build changes the tables without touching the
 * bits.
 */
#include "Runtime/Objects/MessageIdentifier.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Foundation/Containers/OpenHashMap.h"

namespace
{
// The registration list; allocated on the first registration.
DynamicArray<ScriptMessageID*>* s_MessageList = nullptr;
// Written only by the Init that uses the shared list. It counts every masked message, so it can
// exceed the 32 that have a mask bit.
int s_MaskedMessageCount = 0;

void FreeMessageListEntry(void*)
{
    FreeMessageList();
}

// Creation on first use lets message globals in different source files register in whatever order
// their constructors run; the null pointer is in place before any of them.
DynamicArray<ScriptMessageID*>& MessageListHolder()
{
    if (s_MessageList == nullptr)
    {
        void* memory = LabelAlloc(sizeof(DynamicArray<ScriptMessageID*>), 16, kMemPermanent, 0, __FILE__, __LINE__);
        s_MessageList = new (memory) DynamicArray<ScriptMessageID*>(kMemDynamicArray);
        // Registered together with the allocation, so each list created gets one matching clean-up
        // call.
        RegisterDeferredStaticFunction(nullptr, &FreeMessageListEntry, kDeferredOrderNormal, nullptr);
    }
    return *s_MessageList;
}

bool SameText(const char* a, const char* b)
{
    // Two nulls match and a null never matches a text; strcmp may not be given a null.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Keeps a null out of the %s arguments when a message has no parameter type.
const char* TypeNameOrNull(const TypeDescriptor* type)
{
    return type != nullptr ? type->className : "null";
}
} // namespace

// Only the pointers to the texts are kept, so both strings must outlive the message.
ScriptMessageID::ScriptMessageID(const char* name, uint32_t options, const TypeDescriptor* parameterType,
                                 const char* scriptParameterTypeName)
    : m_Name(name), m_ScriptParameterTypeName(scriptParameterTypeName), m_MessageID(-1), m_ParameterType(parameterType),
      m_Options(options)
{
    MessageListHolder().PushBack(this);
}

ScriptMessageID::~ScriptMessageID()
{
    // The list may be freed before the message globals are destroyed; there is then nothing to
    // leave.
    if (s_MessageList == nullptr)
        return;
    DynamicArray<ScriptMessageID*>& list = *s_MessageList;
    for (size_t i = 0; i < list.Size(); ++i)
    {
        if (list[i] == this)
        {
            list.Erase(i);
            return;
        }
    }
}

const DynamicArray<ScriptMessageID*>& GetMessageList()
{
    return MessageListHolder();
}

// The id is used directly as the index. The -1 of a message without an id and anything past the
// end give null.
const ScriptMessageID* GetMessageByID(int messageId)
{
    const DynamicArray<ScriptMessageID*>& list = GetMessageList();
    if (messageId < 0 || static_cast<size_t>(messageId) >= list.Size())
        return nullptr;
    return list[static_cast<size_t>(messageId)];
}

int GetMaskedMessageCount()
{
    return s_MaskedMessageCount;
}

void FreeMessageList()
{
    if (s_MessageList == nullptr)
        return;
    // The list was built with placement new, so it is destroyed by hand before its memory goes
    // back under the label it was allocated with.
    s_MessageList->~DynamicArray();
    LabelFree(s_MessageList, kMemPermanent);
    // The null makes a second call harmless and tells message destructors that run later to skip
    // the search.
    s_MessageList = nullptr;
}

MessageDispatchTable& GetMessageDispatchTable()
{
    static MessageDispatchTable table;
    return table;
}

int MessageDispatchTable::FinalizeMessageList(DynamicArray<ScriptMessageID*>& messages)
{
    // Holds the first message met under each name, the reference for later ones. Duplicates stay
    // in the list and get ids of their own, whether or not they agree.
    OpenHashMap<const char*, ScriptMessageID*, NameHashTraits> firstByName(kMemBaseObject);
    for (ScriptMessageID* message : messages)
    {
        ScriptMessageID** first = firstByName.Find(message->GetName());
        if (first == nullptr)
        {
            firstByName.Insert(message->GetName(), message);
            continue;
        }
        const String conflict = FormatString("There are conflicting definitions of the message: %s. The parameter "
                                             "of one message has to be the same across all definitions of that "
                                             "message.",
                                             message->GetName());
        if (message->GetParameterType() != (*first)->GetParameterType())
            ErrorString(conflict);
        // Compared as text, since equal names from different source files may have different
        // addresses.
        if (!SameText(message->GetScriptParameterTypeName(), (*first)->GetScriptParameterTypeName()))
            ErrorString(conflict);
        if (message->GetOptions() != (*first)->GetOptions())
            ErrorString(String("There are conflicting options of the message: ") + message->GetName());
    }

    // Masked messages must come first to get the ids below 32 that fit a mask. With B and C masked
    // and A not, the ids are B 0, C 1, A 2. The stable sort keeps messages of equal name and
    // masking in registration order.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const ScriptMessageID* a, const ScriptMessageID* b)
                     {
                         const bool maskedA = a->HasOption(ScriptMessageID::kUseMessageMask);
                         const bool maskedB = b->HasOption(ScriptMessageID::kUseMessageMask);
                         if (maskedA != maskedB)
                             return maskedA;
                         return std::strcmp(a->GetName(), b->GetName()) < 0;
                     });

    int masked = 0;
    for (size_t i = 0; i < messages.Size(); ++i)
    {
        messages[i]->m_MessageID = static_cast<int32_t>(i);
        masked += messages[i]->HasOption(ScriptMessageID::kUseMessageMask) ? 1 : 0;
    }
    // With 33 masked messages the last has id 32, for which GetMaskBit returns 0; finalisation
    // still completes.
    if (masked > 32)
        ErrorString(
            FormatString("%d messages use the handled-messages mask; only the first 32 have a bit in it.", masked));
    return masked;
}

MessageDispatchTable::~MessageDispatchTable()
{
    Clear();
}

// Handlers already stored are not moved: they stay under the ids in force when they were set.
void MessageDispatchTable::Init(TypeRegistry* registry, const TypeDescriptor* rootType)
{
    m_Registry = registry;
    m_RootType = rootType;
    m_Messages = &MessageListHolder();
    s_MaskedMessageCount = FinalizeMessageList(*m_Messages);
}

void MessageDispatchTable::Init(TypeRegistry* registry, const TypeDescriptor* rootType,
                                DynamicArray<ScriptMessageID*>& messages)
{
    m_Registry = registry;
    m_RootType = rootType;
    // The list is referenced, not copied, and Build reads it, so it must stay alive until Build
    // has run.
    m_Messages = &messages;
    FinalizeMessageList(messages);
}

// Grows the class table and never shrinks it. When the allocation returns null, the old table is
// still whole.
bool MessageDispatchTable::EnsureClassEntries(uint32_t count)
{
    if (count <= m_ClassEntryCount)
        return true;
    void* memory = LabelAlloc(sizeof(ClassEntry) * count, 16, kMemBaseObject, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return false;
    ClassEntry* entries = static_cast<ClassEntry*>(memory);
    for (uint32_t i = 0; i < count; ++i)
        new (&entries[i]) ClassEntry();
    for (uint32_t i = 0; i < m_ClassEntryCount; ++i)
    {
        entries[i].handlers = static_cast<DynamicArray<MessageHandler>&&>(m_Classes[i].handlers);
        entries[i].parameterTypes = static_cast<DynamicArray<const TypeDescriptor*>&&>(m_Classes[i].parameterTypes);
        entries[i].generalHandler = m_Classes[i].generalHandler;
        entries[i].canHandle = m_Classes[i].canHandle;
        m_Classes[i].~ClassEntry();
    }
    LabelFree(m_Classes, kMemBaseObject);
    m_Classes = entries;
    m_ClassEntryCount = count;
    return true;
}

// Both arrays are kept at the same length, and a null slot means no handler.
bool MessageDispatchTable::GrowMessageTables(ClassEntry& entry, size_t count)
{
    if (entry.handlers.Size() >= count)
        return true;
    return entry.handlers.Resize(count, nullptr) && entry.parameterTypes.Resize(count, nullptr);
}

void MessageDispatchTable::SetMessageHandler(const TypeDescriptor* type, const ScriptMessageID& message,
                                             MessageHandler handler, const TypeDescriptor* parameterType)
{
    if (type == nullptr || m_RootType == nullptr || type->runtimeIndex == kRuntimeTypeIndexUnassigned ||
        message.GetMessageID() < 0)
        return;
    // Reserves the root's whole subtree at once, so setting its classes one after another needs no
    // regrowth. With the root at index 10 and a subtree of 5, type 12 asks for 15 entries and type
    // 20 for 21.
    const uint32_t count = std::max(m_RootType->runtimeIndex + m_RootType->subtreeCount, type->runtimeIndex + 1);
    if (!EnsureClassEntries(count))
        return;
    ClassEntry& entry = m_Classes[type->runtimeIndex];
    const size_t id = static_cast<size_t>(message.GetMessageID());
    // Grows only as far as this id, so array lengths differ between classes and readers must
    // compare an id with the size first.
    if (!GrowMessageTables(entry, id + 1))
        return;
    entry.handlers[id] = handler;
    entry.parameterTypes[id] = parameterType;
}

void MessageDispatchTable::SetGeneralHandler(const TypeDescriptor* type, MessageHandler handler,
                                             MessageCanHandleCheck canHandle)
{
    if (type == nullptr || m_RootType == nullptr || type->runtimeIndex == kRuntimeTypeIndexUnassigned)
        return;
    const uint32_t count = std::max(m_RootType->runtimeIndex + m_RootType->subtreeCount, type->runtimeIndex + 1);
    if (!EnsureClassEntries(count))
        return;
    m_Classes[type->runtimeIndex].generalHandler = handler;
    m_Classes[type->runtimeIndex].canHandle = canHandle;
}

void MessageDispatchTable::Build()
{
    if (m_Registry == nullptr || m_RootType == nullptr || m_Messages == nullptr)
        return;
    // Covers the indices from 0 to the end of the root's subtree, so types numbered before the
    // root have entries too.
    m_ClassCount = m_RootType->runtimeIndex + m_RootType->subtreeCount;
    m_MessageCount = static_cast<uint32_t>(m_Messages->Size());
    if (!EnsureClassEntries(m_ClassCount))
        return;

    // Handlers and general handlers pass down from every ancestor.
    for (uint32_t index = 0; index < m_ClassCount; ++index)
    {
        const TypeDescriptor* type = m_Registry->GetTypeByRuntimeIndex(index);
        ClassEntry& entry = m_Classes[index];
        // Walks from the nearest ancestor upwards and fills only empty slots, so a class's own
        // handler wins, then that of its closest ancestor.
        for (const TypeDescriptor* ancestor = type->base; ancestor != nullptr; ancestor = ancestor->base)
        {
            if (ancestor->runtimeIndex >= m_ClassCount)
                continue;
            const ClassEntry& from = m_Classes[ancestor->runtimeIndex];
            GrowMessageTables(entry, from.handlers.Size());
            for (size_t m = 0; m < from.handlers.Size() && m < entry.handlers.Size(); ++m)
            {
                if (entry.handlers[m] == nullptr && from.handlers[m] != nullptr)
                {
                    entry.handlers[m] = from.handlers[m];
                    // The parameter type travels with its handler, so the check below judges the
                    // inherited function by the type it was declared with.
                    entry.parameterTypes[m] = from.parameterTypes[m];
                }
            }
            if (entry.generalHandler == nullptr && from.generalHandler != nullptr)
            {
                entry.generalHandler = from.generalHandler;
                // The check belongs to the general handler it was set with, so the two are
                // inherited as a pair.
                entry.canHandle = from.canHandle;
            }
        }
    }

    const size_t bitCount = static_cast<size_t>(m_MessageCount) * m_ClassCount;
    m_DispatchBits.Clear();
    // Rounds up to whole words: 3 messages and 15 classes need 45 bits, hence 2 words.
    m_DispatchBits.Resize((bitCount + 31) / 32, 0u);
    for (uint32_t index = 0; index < m_ClassCount; ++index)
    {
        const ClassEntry& entry = m_Classes[index];
        for (uint32_t m = 0; m < m_MessageCount; ++m)
        {
            const ScriptMessageID& message = *(*m_Messages)[m];
            const bool native = m < entry.handlers.Size() && entry.handlers[m] != nullptr;
            const bool general = entry.generalHandler != nullptr && message.HasOption(ScriptMessageID::kSendToScripts);
            if (!native && !general)
                continue;
            // Null means no type was declared for the handler, and the comparison is skipped.
            const TypeDescriptor* expected = m < entry.parameterTypes.Size() ? entry.parameterTypes[m] : nullptr;
            if (expected != nullptr && expected != message.GetParameterType())
            {
                ErrorString(FormatString("The message: %s in the class with type index: %d uses a parameter type "
                                         "that is different from the message's parameter type: %s != %s.",
                                         message.GetName(), static_cast<int>(index), expected->className,
                                         TypeNameOrNull(message.GetParameterType())));
                // The bit stays clear, so Build leaves the class not receiving a message whose
                // payload its handler would read as another type.
                continue;
            }
            // Each message has a row of class bits. Message 2 and class 4 of 15 give bit 34, which
            // is bit 2 of word 1.
            const size_t bit = static_cast<size_t>(m) * m_ClassCount + index;
            m_DispatchBits[bit / 32] |= 1u << (bit % 32);
        }
    }
    m_Built = true;
}

// The registry, root type and message list are kept, so handlers can be set and Build run again
// without another Init.
void MessageDispatchTable::Clear()
{
    for (uint32_t i = 0; i < m_ClassEntryCount; ++i)
        m_Classes[i].~ClassEntry();
    LabelFree(m_Classes, kMemBaseObject);
    m_Classes = nullptr;
    m_ClassEntryCount = 0;
    m_ClassCount = 0;
    m_MessageCount = 0;
    m_DispatchBits.ClearDealloc();
    m_Built = false;
}

bool MessageDispatchTable::HasHandler(uint32_t runtimeTypeIndex, int messageId) const
{
    // Both counts are 0 before Build and after Clear, so every query then answers false.
    if (runtimeTypeIndex >= m_ClassCount || messageId < 0 || static_cast<uint32_t>(messageId) >= m_MessageCount)
        return false;
    const size_t bit = static_cast<size_t>(messageId) * m_ClassCount + runtimeTypeIndex;
    return (m_DispatchBits[bit / 32] >> (bit % 32) & 1u) != 0;
}

void MessageDispatchTable::SetClassHandlesMessage(uint32_t runtimeTypeIndex, int messageId, bool handles)
{
    if (runtimeTypeIndex >= m_ClassCount || messageId < 0 || static_cast<uint32_t>(messageId) >= m_MessageCount)
        return;
    // After Build the slots include inherited handlers, so a class using an ancestor's function
    // can be switched back on, while one served by its general handler alone cannot. Derived
    // classes have bits of their own and are not affected.
    const ClassEntry& entry = m_Classes[runtimeTypeIndex];
    const size_t id = static_cast<size_t>(messageId);
    // Only a class with a handler of its own may receive the message again.
    if (handles && (id >= entry.handlers.Size() || entry.handlers[id] == nullptr))
        return;
    const size_t bit = static_cast<size_t>(messageId) * m_ClassCount + runtimeTypeIndex;
    if (handles)
        m_DispatchBits[bit / 32] |= 1u << (bit % 32);
    else
        m_DispatchBits[bit / 32] &= ~(1u << (bit % 32));
}

void MessageDispatchTable::DeliverToObjectOfType(Object* object, uint32_t runtimeTypeIndex, int messageId,
                                                 MessagePayload& data) const
{
    if (!HasHandler(runtimeTypeIndex, messageId))
        return;
    const ClassEntry& entry = m_Classes[runtimeTypeIndex];
    const size_t id = static_cast<size_t>(messageId);
    // A class reached through its general handler may have a shorter array or an empty slot here.
    // The general handler's check is not consulted on delivery; callers who need its answer use
    // CanHandleMessage.
    MessageHandler handler = id < entry.handlers.Size() ? entry.handlers[id] : nullptr;
    if (handler == nullptr)
        handler = entry.generalHandler;
    if (handler != nullptr)
        handler(object, messageId, data);
}

void MessageDispatchTable::DeliverToObject(Object* object, const ScriptMessageID& message, MessagePayload& data) const
{
    // A message without an id carries -1, which HasHandler rejects, so nothing is delivered.
    if (object != nullptr)
        DeliverToObjectOfType(object, object->GetRuntimeTypeIndex(), message.GetMessageID(), data);
}

bool MessageDispatchTable::CanHandleMessage(Object* object, uint32_t runtimeTypeIndex,
                                            const ScriptMessageID& message) const
{
    const int messageId = message.GetMessageID();
    if (!HasHandler(runtimeTypeIndex, messageId))
        return false;
    const ClassEntry& entry = m_Classes[runtimeTypeIndex];
    const size_t id = static_cast<size_t>(messageId);
    // A native handler settles the answer without asking the object.
    if (id < entry.handlers.Size() && entry.handlers[id] != nullptr)
        return true;
    if (!message.HasOption(ScriptMessageID::kSendToScripts) || entry.generalHandler == nullptr)
        return false;
    // A general handler set without a check accepts every object.
    if (entry.canHandle == nullptr)
        return true;
    // The check gets a payload with no type and a zero value, so it has to decide from the object
    // and the message id.
    MessagePayload empty;
    return entry.canHandle(object, messageId, empty);
}
