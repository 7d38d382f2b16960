// The script bindings of analytics: the session handler, whose calls answer
// result codes (1 for a managed handler without one), custom event data, and
// the remote settings' typed values.
#include <iterator>
#include <new>

#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsEvents.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsHandler.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsSessionService.h"
#include "Runtime/OnlineServices/Analytics/RemoteSettingsStore.h"
#include "Runtime/OnlineServices/Reports/CrashReportManager.h"

namespace
{
// The native object in a handle class's "m_Ptr" field.
template <class T> T* NativeOf(ScriptingObjectPtr self)
{
    // The slot holds an untyped pointer, so nothing checks T here. It must be the type that
    // SetNative stored for that managed class, AnalyticsHandler or CustomEventData. A record
    // without a slot and a slot holding null both come back as null, so callers need one test for
    // both.
    void** slot = ManagedRecordSlot(self);
    return slot != nullptr ? static_cast<T*>(*slot) : nullptr;
}

// Writes the field that NativeOf reads. Reference counts and memory are left to the create and
// destroy calls, so overwriting a live pointer here frees nothing. When there is no slot, the
// write is skipped silently.
template <class T> void SetNative(ScriptingObjectPtr self, T* native)
{
    if (void** slot = ManagedRecordSlot(self))
        *slot = native;
}

// Turns a null script string into an empty one, so optional text such as a receipt can be passed
// on without a test. Where null must be told apart from empty, RaiseIfNull has to run before this
// conversion loses the difference.
String TextOf(ScriptingStringPtr text)
{
    return text != nullptr ? ScriptingStringToUTF8(text) : String();
}

// A null text argument is the null-reference exception "<name> is null".
bool RaiseIfNull(ScriptingStringPtr text, const char* name)
{
    if (text != nullptr)
        return false;
    // The name reaches the script as part of the message, so "userId" gives "userId is null". The
    // binding tests compare this text exactly.
    RaiseNullReferenceExceptionFormat("%s is null", name);
    // True means an exception is pending. The caller must then return at once with some result
    // code rather than go on to the native call.
    return true;
}

// ---------------------------------------------------------------------------
// SorviAnalyticsHandler

void Handler_InternalCreate(ScriptingObjectPtr self)
{
    // Without an analytics manager the managed object is still created, with null in its slot.
    // That is not an error at this point: the later handler calls answer
    // kAnalyticsResultNotInitialized instead.
    SorviAnalyticsManager* manager = GetSorviAnalyticsManager();
    AnalyticsHandler* handler = manager != nullptr ? manager->GetOrCreateHandler() : nullptr;
    // The managed object takes a reference of its own, because GetOrCreateHandler can hand the
    // same handler to several managed objects. Handler_InternalDestroy gives this reference back.
    if (handler != nullptr)
        handler->AddRef();
    SetNative(self, handler);
}

// Gives back the reference taken in Handler_InternalCreate. The call may be repeated, for instance
// by an explicit dispose followed by a finalizer: the second one finds null in the slot and does
// nothing.
void Handler_InternalDestroy(ScriptingObjectPtr self)
{
    if (AnalyticsHandler* handler = NativeOf<AnalyticsHandler>(self))
    {
        // The slot is cleared before the release, so the managed object never holds a pointer to a
        // handler that the release may have deleted. T is spelled out because it cannot be deduced
        // from nullptr.
        SetNative<AnalyticsHandler>(self, nullptr);
        handler->Release();
    }
}

// Shows the pattern of the handler calls: the result code of the native handler is passed through
// unchanged, and a managed handler with no native one answers kAnalyticsResultNotInitialized
// without raising.
int32_t Handler_FlushEvents(ScriptingObjectPtr self)
{
    AnalyticsHandler* handler = NativeOf<AnalyticsHandler>(self);
    return handler != nullptr ? handler->FlushEvents() : kAnalyticsResultNotInitialized;
}

int32_t Handler_SetUserId(ScriptingObjectPtr self, ScriptingStringPtr id)
{
    // The argument is checked before the handler, so a null id raises even when analytics is not
    // running. The code returned beside the exception is just a value to leave with.
    if (RaiseIfNull(id, "userId"))
        return kAnalyticsResultNotInitialized;
    AnalyticsHandler* handler = NativeOf<AnalyticsHandler>(self);
    return handler != nullptr ? handler->SetUserId(TextOf(id)) : kAnalyticsResultNotInitialized;
}

// The gender travels as a plain integer and is not checked here. Whatever the native handler makes
// of it comes back as the result code.
int32_t Handler_SetUserGender(ScriptingObjectPtr self, int32_t gender)
{
    AnalyticsHandler* handler = NativeOf<AnalyticsHandler>(self);
    return handler != nullptr ? handler->SetUserGender(gender) : kAnalyticsResultNotInitialized;
}

int32_t Handler_SetUserBirthYear(ScriptingObjectPtr self, int32_t year)
{
    AnalyticsHandler* handler = NativeOf<AnalyticsHandler>(self);
    return handler != nullptr ? handler->SetUserBirthYear(year) : kAnalyticsResultNotInitialized;
}

int32_t Handler_InternalTransaction(ScriptingObjectPtr self, ScriptingStringPtr productId, double amount,
                                    ScriptingStringPtr currency, ScriptingStringPtr receipt,
                                    ScriptingStringPtr signature, bool usingIAPService)
{
    // The two checks are joined by ||, so when both texts are null just productId is reported and
    // a single exception is raised. Receipt and signature are left out of the check on purpose of
    // being optional: TextOf makes them empty when null.
    if (RaiseIfNull(productId, "productId") || RaiseIfNull(currency, "currency"))
        return kAnalyticsResultNotInitialized;
    AnalyticsHandler* handler = NativeOf<AnalyticsHandler>(self);
    return handler != nullptr ? handler->InternalTransaction(TextOf(productId), amount, TextOf(currency),
                                                             TextOf(receipt), TextOf(signature), usingIAPService)
                              : kAnalyticsResultNotInitialized;
}

int32_t Handler_Transaction(ScriptingObjectPtr self, ScriptingStringPtr productId, double amount,
                            ScriptingStringPtr currency)
{
    // The short form is the full transaction with null receipt and signature, which arrive as
    // empty text, and with the purchase service flag off. Null checks and result codes are
    // therefore the same for both script calls.
    return Handler_InternalTransaction(self, productId, amount, currency, nullptr, nullptr, false);
}

int32_t Handler_SendCustomEventName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    if (RaiseIfNull(name, "customEventName"))
        return kAnalyticsResultNotInitialized;
    AnalyticsHandler* handler = NativeOf<AnalyticsHandler>(self);
    return handler != nullptr ? handler->SendCustomEventName(TextOf(name)) : kAnalyticsResultNotInitialized;
}

// The event is checked before the handler.
int32_t Handler_SendCustomEvent(ScriptingObjectPtr self, ScriptingObjectPtr eventData)
{
    // An event that was never created and one already destroyed look the same here, since both
    // leave null in the slot. Sending a destroyed event is thus reported as "UserCustomEvent is
    // null", whereas adding a parameter to it gives the message in EventOf.
    const CustomEventData* data = NativeOf<CustomEventData>(eventData);
    if (data == nullptr)
    {
        RaiseNullReferenceExceptionFormat("UserCustomEvent is null");
        return kAnalyticsResultNotInitialized;
    }
    AnalyticsHandler* handler = NativeOf<AnalyticsHandler>(self);
    // The event is passed by const reference and stays owned by its managed object, which still
    // has to destroy it after sending.
    return handler != nullptr ? handler->SendCustomEvent(*data) : kAnalyticsResultNotInitialized;
}

// ---------------------------------------------------------------------------
// CustomEventData

CustomEventData* EventOf(ScriptingObjectPtr self)
{
    // Resolves the event for the calls that add parameters. On null the exception is already
    // raised, so those calls just return false.
    CustomEventData* data = NativeOf<CustomEventData>(self);
    if (data == nullptr)
        RaiseNullReferenceExceptionFormat("UserCustomEvent has already been destroyed");
    return data;
}

void Event_InternalCreate(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The memory comes from the labelled allocator and the object is built in place.
    // Event_InternalDestroy must mirror this with an explicit destructor call and LabelFree under
    // the same label; a plain delete would not match.
    void* memory = LabelAlloc(sizeof(CustomEventData), 16, kMemDefault, 0, __FILE__, __LINE__);
    // A null name does not raise here; it becomes an event with an empty name.
    SetNative(self, new (memory) CustomEventData(TextOf(name)));
}

void Event_InternalDestroy(ScriptingObjectPtr self)
{
    if (CustomEventData* data = NativeOf<CustomEventData>(self))
    {
        // The slot is emptied first, so a second destroy does nothing and a later add raises
        // through EventOf instead of touching freed memory. The destructor has to run before
        // LabelFree, which returns just the raw memory.
        SetNative<CustomEventData>(self, nullptr);
        data->~CustomEventData();
        LabelFree(data, kMemDefault);
    }
}

// False covers two cases: the event refused the parameter, or the event is gone and an exception
// is pending. A null key or value is passed on as empty text.
bool Event_AddString(ScriptingObjectPtr self, ScriptingStringPtr key, ScriptingStringPtr value)
{
    CustomEventData* data = EventOf(self);
    return data != nullptr && data->AddString(TextOf(key), TextOf(value));
}

// A parameter of one native kind from the managed value's type.
template <class Managed, class Native, bool (CustomEventData::*Add)(const String&, Native)>
bool Event_Add(ScriptingObjectPtr self, ScriptingStringPtr key, Managed value)
{
    // Managed is the type the script passes and Native the type the event stores. A signed byte of
    // -1 widens to the int32 -1 and an unsigned byte of 255 to 255, so the sign follows the
    // managed type. Declaring the wrong Managed type in the table would change the stored number.
    CustomEventData* data = EventOf(self);
    return data != nullptr && (data->*Add)(TextOf(key), static_cast<Native>(value));
}

// ---------------------------------------------------------------------------
// RemoteSettings

const RemoteSettingsStore* Store()
{
    // The settings belong to the session service, so the pointer is valid only as long as that
    // service. The getters fetch it anew on every call instead of keeping it.
    AnalyticsSessionService* service = GetAnalyticsSessionService();
    return service != nullptr ? &service->GetRemoteSettings() : nullptr;
}

// The fallback has two uses: it is returned directly when there is no service, and otherwise it is
// handed to the store along with the key. The float and bool getters work the same way.
int32_t Remote_GetInt(ScriptingStringPtr key, int32_t fallback)
{
    return Store() != nullptr ? Store()->GetInt(TextOf(key), fallback) : fallback;
}
float Remote_GetFloat(ScriptingStringPtr key, float fallback)
{
    return Store() != nullptr ? Store()->GetFloat(TextOf(key), fallback) : fallback;
}
bool Remote_GetBool(ScriptingStringPtr key, bool fallback)
{
    return Store() != nullptr ? Store()->GetBool(TextOf(key), fallback) : fallback;
}
ScriptingStringPtr Remote_GetString(ScriptingStringPtr key, ScriptingStringPtr fallback)
{
    // Both paths go through a native String, so a null fallback comes back to the script as an
    // empty string and not as null. The result is a newly made managed string, even when the
    // fallback itself is the answer.
    const String value = Store() != nullptr ? Store()->GetString(TextOf(key), TextOf(fallback)) : TextOf(fallback);
    return ScriptingStringNewUTF8(value.CStr());
}
bool Remote_HasKey(ScriptingStringPtr key)
{
    return Store() != nullptr && Store()->HasKey(TextOf(key));
}

// One row per script call: the managed type and method name, then the function behind it. The
// signature of the function must match the managed declaration, because the table stores bare
// addresses and the compiler cannot compare the two.
#define SORVI_ANALYTICS_HANDLER_BINDINGS(X)                                                                            \
    X("SorviEngine.Analytics.SorviAnalyticsHandler::InternalCreate", Handler_InternalCreate)                           \
    X("SorviEngine.Analytics.SorviAnalyticsHandler::InternalDestroy", Handler_InternalDestroy)                         \
    X("SorviEngine.Analytics.SorviAnalyticsHandler::FlushEvents", Handler_FlushEvents)                                 \
    X("SorviEngine.Analytics.SorviAnalyticsHandler::SetUserId", Handler_SetUserId)                                     \
    X("SorviEngine.Analytics.SorviAnalyticsHandler::SetUserGender", Handler_SetUserGender)                             \
    X("SorviEngine.Analytics.SorviAnalyticsHandler::SetUserBirthYear", Handler_SetUserBirthYear)                       \
    X("SorviEngine.Analytics.SorviAnalyticsHandler::Transaction", Handler_Transaction)                                 \
    X("SorviEngine.Analytics.SorviAnalyticsHandler::InternalTransaction", Handler_InternalTransaction)                 \
    X("SorviEngine.Analytics.SorviAnalyticsHandler::SendCustomEventName", Handler_SendCustomEventName)                 \
    X("SorviEngine.Analytics.SorviAnalyticsHandler::SendCustomEvent", Handler_SendCustomEvent)
// Rows that name a template with several arguments are wrapped in parentheses; otherwise the
// preprocessor would split them at the commas. The narrow integer types and char share AddInt32,
// while uint32 has its own call, since a value such as 4294967295 does not fit into an int32.
#define SORVI_CUSTOM_EVENT_BINDINGS(X)                                                                                 \
    X("SorviEngine.Analytics.CustomEventData::InternalCreate", Event_InternalCreate)                                   \
    X("SorviEngine.Analytics.CustomEventData::InternalDestroy", Event_InternalDestroy)                                 \
    X("SorviEngine.Analytics.CustomEventData::AddString", Event_AddString)                                             \
    X("SorviEngine.Analytics.CustomEventData::AddBool", (Event_Add<bool, bool, &CustomEventData::AddBool>))            \
    X("SorviEngine.Analytics.CustomEventData::AddChar", (Event_Add<uint16_t, int32_t, &CustomEventData::AddInt32>))    \
    X("SorviEngine.Analytics.CustomEventData::AddByte", (Event_Add<uint8_t, int32_t, &CustomEventData::AddInt32>))     \
    X("SorviEngine.Analytics.CustomEventData::AddSByte", (Event_Add<int8_t, int32_t, &CustomEventData::AddInt32>))     \
    X("SorviEngine.Analytics.CustomEventData::AddInt16", (Event_Add<int16_t, int32_t, &CustomEventData::AddInt32>))    \
    X("SorviEngine.Analytics.CustomEventData::AddUInt16", (Event_Add<uint16_t, int32_t, &CustomEventData::AddInt32>))  \
    X("SorviEngine.Analytics.CustomEventData::AddInt32", (Event_Add<int32_t, int32_t, &CustomEventData::AddInt32>))    \
    X("SorviEngine.Analytics.CustomEventData::AddUInt32",                                                              \
      (Event_Add<uint32_t, uint32_t, &CustomEventData::AddUInt32>))                                                    \
    X("SorviEngine.Analytics.CustomEventData::AddInt64", (Event_Add<int64_t, int64_t, &CustomEventData::AddInt64>))    \
    X("SorviEngine.Analytics.CustomEventData::AddUInt64", (Event_Add<uint64_t, int64_t, &CustomEventData::AddInt64>))  \
    X("SorviEngine.Analytics.CustomEventData::AddDouble", (Event_Add<double, double, &CustomEventData::AddDouble>))
#define SORVI_REMOTE_SETTINGS_BINDINGS(X)                                                                              \
    X("SorviEngine.RemoteSettings::GetInt", Remote_GetInt)                                                             \
    X("SorviEngine.RemoteSettings::GetFloat", Remote_GetFloat)                                                         \
    X("SorviEngine.RemoteSettings::GetBool", Remote_GetBool)                                                           \
    X("SorviEngine.RemoteSettings::GetString", Remote_GetString)                                                       \
    X("SorviEngine.RemoteSettings::HasKey", Remote_HasKey)

// ---------------------------------------------------------------------------
// CrashReportHandler: the capture switch of the running session's service; a
// later service starts capturing again.

bool CrashReports_get_enableCaptureExceptions()
{
    // Without a crash report service the switch reads as off.
    const CrashReportService* service = GetCrashReportService();
    return service != nullptr && service->GetCaptureExceptions();
}

// The value is stored in the service and nowhere else. Set while no service exists, it is dropped
// and not remembered for a later one.
void CrashReports_set_enableCaptureExceptions(bool capture)
{
    if (CrashReportService* service = GetCrashReportService())
        service->SetCaptureExceptions(capture);
}

#define SORVI_CRASH_REPORT_BINDINGS(X)                                                                                 \
    X("SorviEngine.CrashReportHandler.CrashReportHandler::get_enableCaptureExceptions",                                \
      CrashReports_get_enableCaptureExceptions)                                                                        \
    X("SorviEngine.CrashReportHandler.CrashReportHandler::set_enableCaptureExceptions",                                \
      CrashReports_set_enableCaptureExceptions)

#define SORVI_ANALYTICS_NAME(name, function) name,
#define SORVI_ANALYTICS_FUNCTION(name, function) reinterpret_cast<const void*>(&function),
// Expands one list twice, once for names and once for functions, so entry i of both arrays comes
// from the same row. Each row leaves a trailing comma, and the nullptr after it ends the table.
#define SORVI_ANALYTICS_TABLE(Table, LIST)                                                                             \
    const char* const k##Table##Names[] = {LIST(SORVI_ANALYTICS_NAME) nullptr};                                        \
    const void* const k##Table##Functions[] = {LIST(SORVI_ANALYTICS_FUNCTION) nullptr};
// Produces kHandlerNames and kHandlerFunctions, and the next lines do the same for the other
// lists. The assertion below counts the rows plus the closing null, so adding a binding means
// raising its number too, for example from 10 + 1 to 11 + 1 for the handler.
SORVI_ANALYTICS_TABLE(Handler, SORVI_ANALYTICS_HANDLER_BINDINGS)
SORVI_ANALYTICS_TABLE(Event, SORVI_CUSTOM_EVENT_BINDINGS)
SORVI_ANALYTICS_TABLE(Remote, SORVI_REMOTE_SETTINGS_BINDINGS)
SORVI_ANALYTICS_TABLE(CrashReport, SORVI_CRASH_REPORT_BINDINGS)
#undef SORVI_ANALYTICS_TABLE
#undef SORVI_ANALYTICS_FUNCTION
#undef SORVI_ANALYTICS_NAME
static_assert(std::size(kHandlerNames) == 10 + 1 && std::size(kEventNames) == 14 + 1 &&
              std::size(kRemoteNames) == 5 + 1 && std::size(kCrashReportNames) == 2 + 1);

void RegisterAnalyticsBindings()
{
    RegisterBindingTable(kHandlerNames, kHandlerFunctions);
    RegisterBindingTable(kEventNames, kEventFunctions);
    RegisterBindingTable(kRemoteNames, kRemoteFunctions);
    RegisterBindingTable(kCrashReportNames, kCrashReportFunctions);
}
} // namespace

void RegisterAnalyticsModuleArea(RegistrationLevel level)
{
    // The function may be called for several registration levels. Acting on one of them keeps the
    // step from being added more than once.
    if (level != RegistrationLevel::kCore)
        return;
    // The bindings are not registered here: the function is handed over as a step, to be run when
    // script bindings are set up.
    AddModuleScriptBindingsStep(&RegisterAnalyticsBindings);
}
