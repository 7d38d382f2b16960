// The script bindings of Event, a handle class over an input event record:
// its life, its fields, the filtered types and the GUI event queue.
#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "Runtime/Devices/GUIEventQueue.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/IMGUI/IMGUIBindings.h"
#include "modules/IMGUI/GUIStateHelpers.h"

namespace
{
// Where an event keeps its record: read from the runtime on first use and
// again after every assembly reload. Every script reads the type of the
// current event many times a frame, so the lookup is not repeated per call.
int s_RecordOffset = -1;
void ForgetRecordOffset()
{
    s_RecordOffset = -1;
}
void KeepRecordOffset() {}

// The record behind an event ("GetRef" when there is none).
InputEventRecord* RecordOf(ScriptingObjectPtr self)
{
    InputEventRecord* record = nullptr;
    if (self != nullptr && s_RecordOffset < 0)
    {
        static bool s_CallbacksRegistered = false;
        if (!s_CallbacksRegistered)
        {
            s_CallbacksRegistered = true;
            RegisterScriptingClassCacheCallbacks(&KeepRecordOffset, &ForgetRecordOffset);
        }
        ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(self), "m_Ptr");
        s_RecordOffset = field != nullptr ? int(ScriptingFieldGetOffset(field)) : -1;
    }
    if (self != nullptr && s_RecordOffset >= 0)
        record = *reinterpret_cast<InputEventRecord**>(reinterpret_cast<char*>(self) + s_RecordOffset);
    if (record == nullptr)
        RaiseNullReferenceExceptionFormat("GetRef");
    return record;
}

InputEventRecord* NewRecord()
{
    return CreateManagedRecord<InputEventRecord>();
}

void FreeRecord(InputEventRecord* record)
{
    if (record == nullptr)
        return;
    for (int i = 0; i < kGUIDisplayCount; ++i)
        if (GUIContext* context = GetGUIContext(i); context != nullptr && context->event == record)
            context->event = nullptr; // the display no longer reads it
    record->FreeOwnedText();
    DestroyManagedRecord(record);
}

void Store(ScriptingObjectPtr self, InputEventRecord* record)
{
    if (void** slot = ManagedRecordSlot(self))
        *slot = record;
}

// A record whose display index names no GUI state is read as display 0's.
template <class Filter> int32_t OnValidDisplay(const InputEventRecord& record, Filter filter)
{
    if (record.displayIndex >= 0 && record.displayIndex < kGUIDisplayCount)
        return filter(record);
    InputEventRecord copy = record;
    copy.ownedText = nullptr;
    copy.displayIndex = 0;
    return filter(copy);
}

void Event_Init(ScriptingObjectPtr self, int32_t displayIndex)
{
    InputEventRecord* record = NewRecord();
    record->Init(displayIndex);
    Store(self, record);
}
void Event_InitCopy(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    void** slot = ManagedRecordSlot(other);
    InputEventRecord* source = slot != nullptr ? static_cast<InputEventRecord*>(*slot) : nullptr;
    if (source == nullptr)
    {
        RaiseNullReferenceExceptionFormat("GetRef");
        return;
    }
    InputEventRecord* record = NewRecord();
    record->Init(0);
    record->Assign(*source);
    Store(self, record);
}
void Event_InitPtr(ScriptingObjectPtr self, void* ptr)
{
    Store(self, static_cast<InputEventRecord*>(ptr));
}
void Event_Cleanup(ScriptingObjectPtr self)
{
    void** slot = ManagedRecordSlot(self);
    if (slot == nullptr || *slot == nullptr)
        return;
    FreeRecord(static_cast<InputEventRecord*>(*slot));
    *slot = nullptr;
}
void Event_CopyFromPtr(ScriptingObjectPtr self, const InputEventRecord* ptr)
{
    if (InputEventRecord* record = RecordOf(self); record != nullptr && ptr != nullptr)
        record->CopyFrom(*ptr);
}

int32_t Event_get_type(ScriptingObjectPtr self)
{
    InputEventRecord* record = RecordOf(self);
    return record != nullptr ? OnValidDisplay(*record, [](const InputEventRecord& r) { return GetEventTypeForGUI(r); })
                             : 0;
}
int32_t Event_GetTypeForControl(ScriptingObjectPtr self, int32_t controlId)
{
    InputEventRecord* record = RecordOf(self);
    return record != nullptr ? OnValidDisplay(*record, [controlId](const InputEventRecord& r)
                                              { return GetEventTypeForControl(r, controlId); })
                             : 0;
}

// The two-float vectors of the record.
template <size_t Offset> void GetVector(ScriptingObjectPtr self, Vector2f* value)
{
    if (InputEventRecord* record = RecordOf(self))
        std::memcpy(value, reinterpret_cast<const char*>(record) + Offset, sizeof(Vector2f));
}
template <size_t Offset> void SetVector(ScriptingObjectPtr self, const Vector2f* value)
{
    if (InputEventRecord* record = RecordOf(self))
        std::memcpy(reinterpret_cast<char*>(record) + Offset, value, sizeof(Vector2f));
}
constexpr size_t kPosition = offsetof(InputEventRecord, position);
constexpr size_t kDelta = offsetof(InputEventRecord, delta);

// Plain fields: script name, field, script type.
#define EVENT_FIELDS(X)                                                                                                \
    X(rawType, type, int32_t)                                                                                          \
    X(button, button, int32_t)                                                                                         \
    X(modifiers, modifiers, int32_t)                                                                                   \
    X(pressure, pressure, float)                                                                                       \
    X(clickCount, clickCount, int32_t)                                                                                 \
    X(displayIndex, displayIndex, int32_t)                                                                             \
    X(character, character, uint16_t)                                                                                  \
    X(keyCode, keyCode, int32_t)

#define EVENT_FIELD(Name, Field, Type)                                                                                 \
    Type Event_get_##Name(ScriptingObjectPtr self)                                                                     \
    {                                                                                                                  \
        InputEventRecord* record = RecordOf(self);                                                                     \
        return record != nullptr ? Type(record->Field) : Type();                                                       \
    }                                                                                                                  \
    void Event_set_##Name(ScriptingObjectPtr self, Type value)                                                         \
    {                                                                                                                  \
        if (InputEventRecord* record = RecordOf(self))                                                                 \
            record->Field = decltype(record->Field)(value);                                                            \
    }
EVENT_FIELDS(EVENT_FIELD)
#undef EVENT_FIELD

ScriptingStringPtr Event_get_commandName(ScriptingObjectPtr self)
{
    InputEventRecord* record = RecordOf(self);
    if (record == nullptr)
        return nullptr;
    return ScriptingStringNewUTF8(record->commandName != nullptr ? record->commandName : "");
}
// Records copy their command name pointer verbatim, so the names scripts
// set are kept for the whole process (there are few of them); a null name
// stores none.
void Event_set_commandName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    InputEventRecord* record = RecordOf(self);
    if (record == nullptr)
        return;
    static std::set<std::string> s_Names;
    record->commandName =
        name != nullptr ? s_Names.insert(std::string(ScriptingStringToUTF8(name).CStr())).first->c_str() : nullptr;
}
void Event_Internal_Use(ScriptingObjectPtr self)
{
    if (InputEventRecord* record = RecordOf(self))
        record->type = 12;
}

// The GUI event queue as scripts read it: its oldest event moved into the
// event's record (the record unchanged when it is empty), and its length.
bool Event_PopEvent(ScriptingObjectPtr self)
{
    InputEventRecord* record = RecordOf(self);
    GUIEventQueue& queue = GetGUIEventManager();
    if (record == nullptr || queue.Size() == 0)
        return false;
    record->FreeOwnedText();
    return queue.PopFront(*record);
}
int32_t Event_GetEventCount()
{
    return int32_t(GetGUIEventManager().Size());
}
// The record becomes the current event of its display's state (display 0's
// for an index outside 0..7); the state does not own it.
void Event_Internal_SetNativeEvent(void* ptr)
{
    InputEventRecord* record = static_cast<InputEventRecord*>(ptr);
    if (record == nullptr || !AreGUIContextsCreated())
        return;
    GUIContext& context = GetGUIStateForDisplay(record->displayIndex);
    if (context.event == record)
        return;
    if (context.ownsEvent && context.event != nullptr)
    {
        context.event->FreeOwnedText();
        delete context.event;
    }
    context.event = record;
    context.ownsEvent = false;
}

#define EVENT_BINDINGS(X)                                                                                              \
    X(Init, Event_Init)                                                                                                \
    X(InitCopy, Event_InitCopy)                                                                                        \
    X(InitPtr, Event_InitPtr)                                                                                          \
    X(Cleanup, Event_Cleanup)                                                                                          \
    X(CopyFromPtr, Event_CopyFromPtr)                                                                                  \
    X(get_rawType, Event_get_rawType)                                                                                  \
    X(set_type, Event_set_rawType)                                                                                     \
    X(get_type, Event_get_type)                                                                                        \
    X(GetTypeForControl, Event_GetTypeForControl)                                                                      \
    X(Internal_GetMousePosition, GetVector<kPosition>)                                                                 \
    X(INTERNAL_CALL_Internal_SetMousePosition, SetVector<kPosition>)                                                   \
    X(Internal_GetMouseDelta, GetVector<kDelta>)                                                                       \
    X(INTERNAL_CALL_Internal_SetMouseDelta, SetVector<kDelta>)                                                         \
    X(get_button, Event_get_button)                                                                                    \
    X(set_button, Event_set_button)                                                                                    \
    X(get_modifiers, Event_get_modifiers)                                                                              \
    X(set_modifiers, Event_set_modifiers)                                                                              \
    X(get_pressure, Event_get_pressure)                                                                                \
    X(set_pressure, Event_set_pressure)                                                                                \
    X(get_clickCount, Event_get_clickCount)                                                                            \
    X(set_clickCount, Event_set_clickCount)                                                                            \
    X(get_displayIndex, Event_get_displayIndex)                                                                        \
    X(set_displayIndex, Event_set_displayIndex)                                                                        \
    X(get_character, Event_get_character)                                                                              \
    X(set_character, Event_set_character)                                                                              \
    X(get_keyCode, Event_get_keyCode)                                                                                  \
    X(set_keyCode, Event_set_keyCode)                                                                                  \
    X(get_commandName, Event_get_commandName)                                                                          \
    X(set_commandName, Event_set_commandName)                                                                          \
    X(Internal_Use, Event_Internal_Use)                                                                                \
    X(PopEvent, Event_PopEvent)                                                                                        \
    X(GetEventCount, Event_GetEventCount)                                                                              \
    X(Internal_SetNativeEvent, Event_Internal_SetNativeEvent)

#define EVENT_BINDING_NAME(Name, Function) "SorviEngine.Event::" #Name,
const char* const kNames[] = {EVENT_BINDINGS(EVENT_BINDING_NAME) nullptr};
#define EVENT_BINDING_FUNCTION(Name, Function) reinterpret_cast<const void*>(&Function),
const void* const kFunctions[] = {EVENT_BINDINGS(EVENT_BINDING_FUNCTION) nullptr};
static_assert(std::size(kNames) == 34, "the Event table has 33 bindings");
} // namespace

void IMGUIModule::RegisterEventBindings()
{
    RegisterBindingTable(kNames, kFunctions);
}
