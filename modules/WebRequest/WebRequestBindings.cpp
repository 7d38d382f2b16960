// The script bindings of web requests. A managed SorviWebRequest or
// DownloadHandler keeps its native object's address in its first field and
// one reference on it; disposing or finalising the wrapper aborts and
// unbinds, then drops that reference. A managed request also holds the
// managed handlers attached to it, as its native request holds theirs.
#include "modules/WebRequest/WebRequestBindings.h"

#include <cstring>
#include <iterator>

#include <memory>
#include <unordered_map>

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/DownloadHandlerAssetBundle.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/WebRequest/DownloadHandlerBuffer.h"
#include "Runtime/WebRequest/DownloadHandlerScript.h"
#include "Runtime/WebRequest/SorviWebRequest.h"
#include "Runtime/WebRequest/UploadHandlerRaw.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
constexpr const char kAssembly[] = "SorviEngine.dll";
constexpr const char kNamespace[] = "SorviEngine.Networking";

// Reads the address kept in the first field behind the object header. It gives null for a null
// object and for a wrapper already destroyed, and raises nothing, which is what the destroy calls
// and AttachHandler need. Copying the bytes avoids reading managed memory through an unrelated
// pointer type.
template <class T> T* NativeOf(ScriptingObjectPtr self)
{
    T* native = nullptr;
    if (self != nullptr)
        std::memcpy(&native, reinterpret_cast<const char*>(self) + ScriptingObjectHeaderSize(), sizeof(native));
    return native;
}

// Writes the same field NativeOf reads. T decides which address is stored, so it must be the type
// later used to read it back. self must not be null.
template <class T> void SetNative(ScriptingObjectPtr self, T* native)
{
    std::memcpy(reinterpret_cast<char*>(self) + ScriptingObjectHeaderSize(), &native, sizeof(native));
}

// The managed object each native handler or request was made for, held
// weakly: a handler attached to a request reads back as the same managed
// object, and a strong handle from a handler onto its own owner would keep
// the owner from ever being finalised.
void Upload_InternalDestroy(ScriptingObjectPtr self);
// Declared ahead because the create calls hand these functions to the wrapper table before their
// definitions appear.
void Handler_InternalDestroy(ScriptingObjectPtr self);
void Request_InternalDestroy(ScriptingObjectPtr self);

// Each entry also names the managed destructor of its kind, which lets the
// shut-down release what scripts still own. Finalisers change the table on
// the collector's thread, so it has a lock of its own.
struct WrapperEntry
{
    // Held through a pointer so that moving an entry into the map moves the ownership, while the
    // handle itself stays where it was acquired.
    std::unique_ptr<ManagedHandle> handle;
    // Shut-down holds a mixed list of uploads, downloads and requests, and this pointer is how it
    // knows which clean-up each one needs.
    void (*destroy)(ScriptingObjectPtr self) = nullptr;
};

struct WrapperTable
{
    // Guards entries. Each access to the map in this code takes it first.
    CriticalSection lock;
    std::unordered_map<const void*, WrapperEntry> entries;
};

// Built on first use rather than at program start, so it does not depend on the order in which
// static objects are initialised.
WrapperTable& Wrappers()
{
    static WrapperTable s_Wrappers;
    return s_Wrappers;
}

void RememberWrapper(const void* native, ScriptingObjectPtr object, void (*destroy)(ScriptingObjectPtr))
{
    // The handle is made and acquired before the lock is taken, which keeps the lock's span down
    // to the map change.
    auto handle = std::make_unique<ManagedHandle>();
    handle->Acquire(object, ManagedHandle::kWeak);
    CriticalSection::AutoLock lock(Wrappers().lock);
    // Plain assignment: an entry already stored under this address would be replaced, not
    // duplicated.
    Wrappers().entries[native] = WrapperEntry{std::move(handle), destroy};
}

// Must run while the native object is still alive. Once it is freed, its address may be given to a
// new object, and a late call here would remove that object's entry. An unknown address is
// ignored.
void ForgetWrapper(const void* native)
{
    CriticalSection::AutoLock lock(Wrappers().lock);
    auto found = Wrappers().entries.find(native);
    if (found == Wrappers().entries.end())
        return;
    found->second.handle->Release();
    Wrappers().entries.erase(found);
}

// Gives null for an address that is not in the table, and also when the weak handle no longer has
// a target, so callers have to treat null as a lost wrapper.
ScriptingObjectPtr WrapperOf(const void* native)
{
    CriticalSection::AutoLock lock(Wrappers().lock);
    auto found = Wrappers().entries.find(native);
    return found != Wrappers().entries.end() ? found->second.handle->GetTarget() : nullptr;
}

// The handle rule: the native object of a handle class, or the
// null-reference exception with the class's message.
template <class T> T* LiveOrRaise(ScriptingObjectPtr self, const char* className)
{
    // Null is still returned after the raise. The bindings test the result and fall through to a
    // neutral value such as null, 0 or false, so none of them touches a missing native object.
    T* native = NativeOf<T>(self);
    if (native == nullptr)
        RaiseNullReferenceExceptionFormat("%s has already been destroyed", className);
    return native;
}

SorviWebRequest* RequestOf(ScriptingObjectPtr self)
{
    return LiveOrRaise<SorviWebRequest>(self, "SorviWebRequest");
}

// A refused change becomes an exception with the code's text.
void RaiseOnError(int32_t result)
{
    // The result is judged by IsWebRequestSuccess and not by comparing with one constant, so each
    // code counted as success passes silently.
    if (!IsWebRequestSuccess(result))
        RaiseInvalidOperationException("%s", GetWebRequestResultMessage(result));
}

// The modifiable check: a request no longer in its first state refuses
// every change with the binding's own message.
SorviWebRequest* ModifiableOrRaise(ScriptingObjectPtr self, const char* message)
{
    // RequestOf has already raised for a destroyed wrapper. Such a null passes straight through,
    // so the "already been sent" message does not replace the first exception.
    SorviWebRequest* request = RequestOf(self);
    if (request != nullptr && !request->IsModifiable())
    {
        RaiseInvalidOperationException("%s", message);
        return nullptr;
    }
    return request;
}

// A null script string becomes an empty String. Setters therefore treat null and "" alike and
// leave it to the request to accept or refuse the value.
String TextOf(ScriptingStringPtr text)
{
    return text != nullptr ? ScriptingStringToUTF8(text) : String(kMemWebRequest);
}

ScriptingClassPtr ByteClass()
{
    return ScriptingClassFromName(ScriptingGetCorlibImage(), "System", "Byte");
}

ScriptingArrayPtr NewByteArray(const uint8_t* bytes, size_t count)
{
    // A count of 0 gives an empty array rather than null, and bytes may then be null because the
    // copy is skipped. If the array cannot be made, null is returned.
    ScriptingArrayPtr array = ScriptingArrayNew(ByteClass(), count);
    if (array != nullptr && count > 0)
        std::memcpy(ScriptingArrayElementPtr(array, 0, 1), bytes, count);
    return array;
}

// The managed methods script handlers and redirects call: the four
// overridable methods of the managed DownloadHandler and the static
// "RedirectTo". Built on first use on the main thread, dropped before the
// scripting domain unloads and rebuilt after it reloads; an entry stays
// empty where the assembly lacks the method (or no runtime is loaded).
class DownloadHandlerMethodCache
{
public:
    // These values index both kLookups and s_Methods, so a new entry needs its row at the same
    // position. The order differs from that of ManagedDownloadHandlerScript::Method, where the
    // last two handler methods are swapped.
    enum Entry
    {
        kReceiveData,
        kGetProgress,
        kCompleteContent,
        kReceiveContentLength,
        kRedirectTo,
        kEntryCount
    };

    static ScriptingMethodHandle Get(Entry entry)
    {
        // The test is on s_Built and not on the entry, since a method the assembly lacks stays
        // null and would otherwise be searched for on each call.
        if (!s_Built)
            Build();
        return s_Methods[entry];
    }
    // Hands Build and Clear to the class cache, so the methods are dropped and found again around
    // a domain reload.
    static void Register() { RegisterScriptingClassCacheCallbacks(&Build, &Clear); }

private:
    static void Build()
    {
        struct Lookup
        {
            const char* nameSpace;
            const char* className;
            const char* method;
            int parameters;
        };
        // The rows follow Entry. The last number is the parameter count and takes part in the
        // lookup, so a managed method whose signature changes its length is no longer found.
        static constexpr Lookup kLookups[kEntryCount] = {
            {kNamespace, "DownloadHandler", "ReceiveData", 2},
            {kNamespace, "DownloadHandler", "GetProgress", 0},
            {kNamespace, "DownloadHandler", "CompleteContent", 0},
            {kNamespace, "DownloadHandler", "ReceiveContentLength", 1},
            {"SorviEngineInternal", "WebRequestUtils", "RedirectTo", 2},
        };
        for (int i = 0; i < kEntryCount; ++i)
        {
            // A missing class leaves this entry null and the loop goes on, so one absent class
            // does not cost the other entries.
            ScriptingClassPtr klass = GetScriptingClassByName(kAssembly, kLookups[i].nameSpace, kLookups[i].className);
            s_Methods[i] = klass != nullptr
                               ? FindScriptingMethodByName(klass, kLookups[i].method, kLookups[i].parameters).method
                               : nullptr;
        }
        // Set even when some lookups failed. The nulls then stand until Clear or another Build
        // runs.
        s_Built = true;
    }
    static void Clear()
    {
        for (ScriptingMethodHandle& method : s_Methods)
            method = nullptr;
        // Makes the next Get build the table again, even if it comes before the reload callback.
        s_Built = false;
    }

    static inline ScriptingMethodHandle s_Methods[kEntryCount] = {};
    static inline bool s_Built = false;
};

// A script handler calling the overrides of its managed object.
class ManagedDownloadHandlerScript final : public DownloadHandlerScript
{
public:
    // Indexes m_Methods. BindOverrides translates it to the cache's own order through kEntries, so
    // the two lists must be changed together.
    enum Method
    {
        kReceiveData,
        kGetProgress,
        kReceiveContentLength,
        kCompleteContent,
        kMethodCount
    };

    ManagedDownloadHandlerScript() = default;

    // Received bytes go into this array from now on (none: a new array per delivery).
    void SetPreallocatedBuffer(ScriptingArrayPtr buffer)
    {
        // The old array is let go first, so calling this with null returns the handler to a new
        // array for each delivery.
        m_Buffer.Release();
        m_BufferLength = 0;
        if (buffer != nullptr)
        {
            // The handle is strong because the script need not keep the array itself, and a
            // collected array could not receive later deliveries.
            m_Buffer.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(buffer));
            // The length is remembered here so that GetDeliveryLimit can answer without touching
            // the managed array.
            m_BufferLength = static_cast<uint32_t>(ScriptingArrayLength(buffer));
        }
    }
    ~ManagedDownloadHandlerScript() override
    {
        m_Object.Release();
        m_Buffer.Release();
    }

    void OnBindScriptingObject(void* object) override
    {
        // The overrides depend on the class of the actual managed object, which is known only now
        // and not in the constructor. A null object skips this part but still reaches the base
        // class.
        if (object != nullptr)
        {
            ScriptingObjectPtr target = static_cast<ScriptingObjectPtr>(object);
            m_Object.Acquire(target, ManagedHandle::kWeak);
            BindOverrides(target);
        }
        DownloadHandlerScript::OnBindScriptingObject(object);
    }
    void OnUnbindScriptingObject() override
    {
        // A request may keep the native handler after its wrapper is destroyed. With the methods
        // empty, each call below reports that nothing is bound and no managed code is entered.
        for (ScriptingMethodHandle& method : m_Methods)
            method = nullptr;
        DownloadHandlerScript::OnUnbindScriptingObject();
    }

protected:
    CallResult CallReceiveData(const uint8_t* bytes, uint32_t count) override
    {
        // The target is fetched again on each call because the weak handle does not keep the
        // object alive between deliveries.
        ScriptingObjectPtr target = m_Object.GetTarget();
        if (m_Methods[kReceiveData] == nullptr || target == nullptr)
            return CallResult::kNotBound;
        // Without a preallocated buffer each delivery gets its own array of exactly count bytes.
        // With one, the bytes are written from index 0 over the previous delivery, so a script
        // must use or copy them before it returns.
        ScriptingArrayPtr array =
            m_Buffer.IsEmpty() ? NewByteArray(bytes, count) : reinterpret_cast<ScriptingArrayPtr>(m_Buffer.GetTarget());
        // This copy does not check the size. It relies on count staying within the limit that
        // GetDeliveryLimit reports, which is the buffer's length.
        if (!m_Buffer.IsEmpty())
            std::memcpy(ScriptingArrayElementPtr(array, 0, 1), bytes, count);
        // The script gets the number of valid bytes separately, because a preallocated array can
        // be longer than the delivery: 100 bytes in a 1024-byte buffer arrive as that array and
        // 100.
        int32_t length = static_cast<int32_t>(count);
        void* arguments[] = {array, &length};
        ScriptingObjectPtr result = Invoke(kReceiveData, target, arguments);
        // Invoke gives null when the override threw, and the download stops just as if the script
        // had returned false.
        if (result == nullptr)
            return CallResult::kStop;
        return *static_cast<bool*>(ScriptingObjectUnbox(result)) ? CallResult::kContinue : CallResult::kStop;
    }
    CallResult CallReceiveContentLength(uint32_t length) override
    {
        ScriptingObjectPtr target = m_Object.GetTarget();
        if (m_Methods[kReceiveContentLength] == nullptr || target == nullptr)
            return CallResult::kNotBound;
        int32_t value = static_cast<int32_t>(length);
        void* arguments[] = {&value};
        // This override returns nothing, so a null result would say nothing about failure.
        // InvokeThrew looks at the exception instead, and a throw stops the download.
        return InvokeThrew(kReceiveContentLength, target, arguments) ? CallResult::kStop : CallResult::kContinue;
    }
    CallResult CallCompleteContent() override
    {
        ScriptingObjectPtr target = m_Object.GetTarget();
        if (m_Methods[kCompleteContent] == nullptr || target == nullptr)
            return CallResult::kNotBound;
        // The outcome is ignored on purpose of flow: the content is already complete, so there is
        // nothing left that an exception could stop.
        InvokeThrew(kCompleteContent, target, nullptr);
        return CallResult::kContinue;
    }
    bool CallGetProgress(float& progress) override
    {
        ScriptingObjectPtr target = m_Object.GetTarget();
        if (m_Methods[kGetProgress] == nullptr || target == nullptr)
            return false;
        // progress is written only after a successful call. On false the caller's value is
        // untouched and it has to supply its own figure.
        ScriptingObjectPtr result = Invoke(kGetProgress, target, nullptr);
        if (result == nullptr)
            return false;
        progress = *static_cast<float*>(ScriptingObjectUnbox(result));
        return true;
    }
    // With a preallocated buffer a delivery may be no larger than that array; otherwise UINT32_MAX
    // stands for no limit.
    uint32_t GetDeliveryLimit() override { return m_Buffer.IsEmpty() ? UINT32_MAX : m_BufferLength; }

private:
    // The managed class's overrides of the base class's four methods.
    void BindOverrides(ScriptingObjectPtr target)
    {
        // Listed in the order of Method, with the content length before the completion, and
        // holding the cache's name for each.
        static constexpr DownloadHandlerMethodCache::Entry kEntries[kMethodCount] = {
            DownloadHandlerMethodCache::kReceiveData, DownloadHandlerMethodCache::kGetProgress,
            DownloadHandlerMethodCache::kReceiveContentLength, DownloadHandlerMethodCache::kCompleteContent};
        for (int i = 0; i < kMethodCount; ++i)
        {
            ScriptingMethodHandle declared = DownloadHandlerMethodCache::Get(kEntries[i]);
            // The assembly lacks this method, so there is nothing to compare an override with and
            // the slot is left as it is.
            if (declared == nullptr)
                continue;
            const ScriptingMethod actual = ScriptingObjectGetVirtualMethod(target, declared);
            // If the virtual lookup ends at the base class's own method, the script has not
            // overridden it. Storing null then makes the call report "not bound" instead of
            // running the managed base version.
            m_Methods[i] = actual.method != declared ? actual.method : nullptr;
        }
    }
    // An exception and a null return value both come back as null, which suits the overrides that
    // return a boxed value: null there means there is nothing to unbox.
    ScriptingObjectPtr Invoke(Method method, ScriptingObjectPtr target, void** arguments)
    {
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = ScriptingMethodInvoke(m_Methods[method], target, arguments, &exception);
        return exception != nullptr ? nullptr : result;
    }
    // For the overrides without a return value, where the exception is the one sign of failure.
    bool InvokeThrew(Method method, ScriptingObjectPtr target, void** arguments)
    {
        ScriptingExceptionPtr exception = nullptr;
        ScriptingMethodInvoke(m_Methods[method], target, arguments, &exception);
        return exception != nullptr;
    }

    // Weak, set on binding; m_Buffer below is strong. The two differ because the handler's wrapper
    // has owners on the managed side, while the buffer may have none but this handler.
    ManagedHandle m_Object;
    ManagedHandle m_Buffer;
    uint32_t m_BufferLength = 0;
    // Null in a slot means not overridden or not bound; the calls above test it before they
    // invoke.
    ScriptingMethodHandle m_Methods[kMethodCount] = {};
};

// ---------------------------------------------------------------------------
// Upload handlers

UploadHandler* UploadOf(ScriptingObjectPtr self, const char* className)
{
    // The class name is passed in because the exception names the concrete handler class the
    // script was using.
    return LiveOrRaise<UploadHandler>(self, className);
}

void Upload_InternalCreateRaw(ScriptingObjectPtr self, ScriptingArrayPtr data)
{
    // Three cases: no array makes a handler without a payload, an empty array is refused, and
    // anything else becomes the payload. Null and empty are therefore not the same thing here.
    UploadHandler* handler = nullptr;
    if (data != nullptr)
    {
        const uintptr_t length = ScriptingArrayLength(data);
        if (length == 0)
        {
            // Raised before a handler exists or the wrapper's field is written, so there is
            // nothing to undo.
            RaiseArgumentException("Cannot create a data handler without payload data");
            return;
        }
        handler = NewWebRequestHandler<UploadHandlerRaw>(ScriptingArrayElementPtr(data, 0, 1), uint32_t(length));
    }
    else
        handler = NewWebRequestHandler<UploadHandlerRaw>();
    // The wrapper takes over the reference the new handler was born with; no further one is added.
    // Upload_InternalDestroy is what gives it back.
    SetNative(self, handler);
    RememberWrapper(handler, self, &Upload_InternalDestroy);
    handler->OnBindScriptingObject(self);
}

void Upload_InternalDestroy(ScriptingObjectPtr self)
{
    // A wrapper can be disposed by the script and later finalised, or released at shut-down. The
    // cleared field turns each further call into nothing, so the reference is dropped once.
    if (UploadHandler* handler = NativeOf<UploadHandler>(self))
    {
        SetNative<UploadHandler>(self, nullptr);
        // The table entry goes before the reference does, since Release may free the handler and
        // its address could then be reused.
        ForgetWrapper(handler);
        // The handler can outlive this call when a request still holds it, so it is told to forget
        // its managed object before the wrapper's reference is dropped.
        handler->OnUnbindScriptingObject();
        handler->Release();
    }
}

ScriptingStringPtr UploadRaw_InternalGetContentType(ScriptingObjectPtr self)
{
    UploadHandler* handler = UploadOf(self, "UploadHandlerRaw");
    return handler != nullptr ? ScriptingStringNewUTF8(handler->GetContentType().CStr()) : nullptr;
}

void UploadRaw_InternalSetContentType(ScriptingObjectPtr self, ScriptingStringPtr type)
{
    if (UploadHandler* handler = UploadOf(self, "UploadHandlerRaw"))
        handler->SetContentType(TextOf(type));
}

// The whole payload at every moment of the upload: what is sent and what is
// still to send.
ScriptingArrayPtr UploadRaw_InternalGetData(ScriptingObjectPtr self)
{
    UploadHandler* handler = UploadOf(self, "UploadHandlerRaw");
    if (handler == nullptr)
        return nullptr;
    // The parts already read and still unread add up to the whole payload: after 4 of 6 bytes were
    // read this is 4 + 2 = 6. A handler without data counts as 0 and gives an empty array.
    const size_t length = handler->GetData() != nullptr ? handler->GetPosition() + handler->GetRemaining() : 0;
    return NewByteArray(handler->GetData(), length);
}

float UploadRaw_InternalGetProgress(ScriptingObjectPtr self)
{
    UploadHandler* handler = UploadOf(self, "UploadHandlerRaw");
    return handler != nullptr ? handler->GetProgress() : 0.0f;
}

// ---------------------------------------------------------------------------
// Download handlers

DownloadHandler* HandlerOf(ScriptingObjectPtr self, const char* className)
{
    return LiveOrRaise<DownloadHandler>(self, className);
}

// Shared by the download handler create calls, so each kind is stored, remembered and bound in the
// same order. The handler is stored as a DownloadHandler pointer, the type the other bindings read
// back.
void BindNewHandler(ScriptingObjectPtr self, DownloadHandler* handler)
{
    SetNative(self, handler);
    RememberWrapper(handler, self, &Handler_InternalDestroy);
    handler->OnBindScriptingObject(self);
}

void Handler_InternalCreateBuffer(ScriptingObjectPtr self)
{
    BindNewHandler(self, NewWebRequestHandler<DownloadHandlerBuffer>());
}

void Handler_InternalCreateScript(ScriptingObjectPtr self)
{
    // Binding calls this class's own OnBindScriptingObject, which is where the script's overrides
    // are found.
    BindNewHandler(self, NewWebRequestHandler<ManagedDownloadHandlerScript>());
}

void Handler_InternalCreateTexture(ScriptingObjectPtr self, bool readable)
{
    BindNewHandler(self, NewWebRequestHandler<DownloadHandlerTexture>(readable));
}

void Handler_InternalCreateAssetBundle(ScriptingObjectPtr self, ScriptingStringPtr url, uint32_t crc)
{
    BindNewHandler(self, NewWebRequestHandler<DownloadHandlerAssetBundle>(TextOf(url), crc));
}

void Handler_INTERNAL_CALL_InternalCreateAssetBundle(ScriptingObjectPtr self, ScriptingStringPtr url,
                                                     const Hash128* hash, uint32_t crc)
{
    // The hash arrives by address and is read at once, so it must not be null. The other create
    // call makes a handler with no hash.
    BindNewHandler(self, NewWebRequestHandler<DownloadHandlerAssetBundle>(TextOf(url), *hash, crc));
}

void Handler_InternalDestroy(ScriptingObjectPtr self)
{
    // Follows the same order as the upload side: clear the field, remove the entry, unbind,
    // release. A second call finds a null field and does nothing.
    if (DownloadHandler* handler = NativeOf<DownloadHandler>(self))
    {
        SetNative<DownloadHandler>(self, nullptr);
        ForgetWrapper(handler);
        handler->OnUnbindScriptingObject();
        handler->Release();
    }
}

bool Handler_get_isDone(ScriptingObjectPtr self)
{
    DownloadHandler* handler = HandlerOf(self, "DownloadHandler");
    // A destroyed wrapper has raised by now, and the false is just the value that goes with the
    // exception.
    return handler != nullptr && handler->IsDone();
}

// The received bytes of a buffering handler as a new array, copied once
// from the handler's chunks; null once the body was dropped (too long or
// out of memory). The body only grows, so the length read first is there.
ScriptingArrayPtr CopyHandlerDataToManagedArray(DownloadHandler* handler)
{
    // Both the buffer and the texture bindings come through here. A handler that does not buffer
    // gives an empty array, while a null handler, whose exception was raised by the caller, gives
    // null.
    DownloadHandlerBuffer* buffer = dynamic_cast<DownloadHandlerBuffer*>(handler);
    if (buffer == nullptr)
        return handler != nullptr ? NewByteArray(nullptr, 0) : nullptr;
    if (buffer->LostTheBody())
        return nullptr;
    const size_t length = buffer->GetDataLength();
    ScriptingArrayPtr array = ScriptingArrayNew(ByteClass(), length);
    // The copy is bounded by the length the array was made with and not by a newly read one, so
    // bytes that arrive in between cannot run past its end.
    if (array != nullptr && length > 0)
        buffer->CopyBytes(ScriptingArrayElementPtr(array, 0, 1), length);
    return array;
}

ScriptingArrayPtr Buffer_InternalGetData(ScriptingObjectPtr self)
{
    return CopyHandlerDataToManagedArray(HandlerOf(self, "DownloadHandlerBuffer"));
}

ScriptingStringPtr Buffer_InternalGetText(ScriptingObjectPtr self)
{
    // The cast gives null for a destroyed wrapper and for a handler of another kind, so one test
    // covers both.
    DownloadHandlerBuffer* buffer = dynamic_cast<DownloadHandlerBuffer*>(HandlerOf(self, "DownloadHandlerBuffer"));
    if (buffer == nullptr || buffer->LostTheBody())
        return nullptr;
    // Works on a copy of the bytes and passes their count along, so the text does not depend on a
    // terminating zero in the body.
    const std::vector<uint8_t> bytes = buffer->CopyData();
    return ScriptingStringNewLength(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void Script_InternalSetPreallocatedBuffer(ScriptingObjectPtr self, ScriptingArrayPtr buffer)
{
    // A handler of another kind is ignored without an exception; a destroyed one has raised in
    // HandlerOf.
    if (auto* handler = dynamic_cast<ManagedDownloadHandlerScript*>(HandlerOf(self, "DownloadHandlerScript")))
        handler->SetPreallocatedBuffer(buffer);
}

ScriptingObjectPtr Texture_InternalGetTexture(ScriptingObjectPtr self)
{
    auto* handler = dynamic_cast<DownloadHandlerTexture*>(HandlerOf(self, "DownloadHandlerTexture"));
    if (handler == nullptr)
        return nullptr;
    // The done check comes before GetTexture, so a script gets an exception that explains the wait
    // rather than an unfinished texture.
    if (!handler->IsDone())
    {
        RaiseInvalidOperationException("Texture has not yet finished downloading");
        return nullptr;
    }
    return GetScriptingWrapper(handler->GetTexture());
}

ScriptingArrayPtr Texture_InternalGetData(ScriptingObjectPtr self)
{
    // Needs no done check, unlike the texture itself: the bytes received so far can be read at any
    // time.
    return CopyHandlerDataToManagedArray(HandlerOf(self, "DownloadHandlerTexture"));
}

ScriptingObjectPtr AssetBundle_get_assetBundle(ScriptingObjectPtr self)
{
    auto* handler = dynamic_cast<DownloadHandlerAssetBundle*>(HandlerOf(self, "DownloadHandlerAssetBundle"));
    // Unlike the texture getter this one raises nothing before completion; it passes on whatever
    // bundle the handler has at that moment.
    return handler != nullptr ? GetScriptingWrapper(handler->GetAssetBundle()) : nullptr;
}

// ---------------------------------------------------------------------------
// SorviEngine.Networking.SorviWebRequest

void Request_InternalCreate(ScriptingObjectPtr self)
{
    SorviWebRequest* request = SorviWebRequest::Create();
    if (request == nullptr)
        ErrorString("Unable to initialize SorviWebRequest");
    // Stored even when null, so that later calls on a failed request raise the destroyed exception
    // instead of reading an old value. A null request is kept out of the table.
    SetNative(self, request);
    if (request != nullptr)
        RememberWrapper(request, self, &Request_InternalDestroy);
}

void Request_InternalDestroy(ScriptingObjectPtr self)
{
    if (SorviWebRequest* request = NativeOf<SorviWebRequest>(self))
    {
        // The field is cleared before the abort, so a script call made from here on already sees a
        // destroyed request and a second destroy does nothing.
        SetNative<SorviWebRequest>(self, nullptr);
        ForgetWrapper(request);
        // Others may hold references to a running request, so dropping the wrapper's alone need
        // not end it; the abort does that first.
        request->Abort();
        request->Release();
    }
}

// The operation: one reference for the managed wrapper, one for the request.
ScriptingObjectPtr Request_InternalBegin(ScriptingObjectPtr self)
{
    SorviWebRequest* request =
        ModifiableOrRaise(self, "SorviWebRequest has already been sent; cannot begin sending the request again");
    // A second begin ends here, before an operation is made, so the operation of the first one is
    // not replaced.
    if (request == nullptr)
        return nullptr;
    WebRequestAsyncOperation* operation = NewRefCounted<WebRequestAsyncOperation>(kMemWebRequest, request);
    // The operation starts with one reference and this adds the second. Each later path that
    // yields no wrapper must release exactly one of them.
    operation->Retain();
    // Attached before Begin, so the request already has its operation when it starts running.
    request->SetAsyncOperation(operation);
    const int32_t result = request->Begin();
    // The value 1 also counts as started here and goes on to the wrapper.
    if (result != kWebRequestResultOK && result != 1)
    {
        // Gives back the reference meant for the wrapper. The request keeps its own, since the
        // operation was already attached to it.
        operation->Release();
        RaiseOnError(result);
        return nullptr;
    }
    ScriptingClassPtr klass = GetScriptingType(kAssembly, "SorviEngine", "AsyncOperation");
    ScriptingObjectPtr wrapper = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    // By this point the request has begun. If the class is missing or the object cannot be made,
    // the script gets null and the wrapper's share is released.
    if (wrapper == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    // Stored under the base type, because the managed class is the general AsyncOperation. The
    // conversion happens before the address is written, so it stays right even if the base part
    // sits at another offset.
    SetNative<AsyncOperation>(wrapper, operation);
    return wrapper;
}

void Request_InternalAbort(ScriptingObjectPtr self)
{
    // Uses RequestOf and not the modifiable check, because aborting is meant for a request that
    // has already been sent.
    if (SorviWebRequest* request = RequestOf(self))
        request->Abort();
}

// Shared by the numeric and the custom method setters, so both refuse a change with the same
// words.
constexpr const char kMethodMessage[] = "SorviWebRequest has already been sent and its request method can no longer be "
                                        "altered";

void Request_InternalSetMethod(ScriptingObjectPtr self, int32_t code)
{
    if (SorviWebRequest* request = ModifiableOrRaise(self, kMethodMessage))
        RaiseOnError(request->SetMethod(code));
}

void Request_InternalSetCustomMethod(ScriptingObjectPtr self, ScriptingStringPtr verb)
{
    // A null verb is passed on as an empty string, and the request's own result decides whether it
    // raises.
    if (SorviWebRequest* request = ModifiableOrRaise(self, kMethodMessage))
        RaiseOnError(request->SetCustomMethod(TextOf(verb)));
}

int32_t Request_InternalGetMethod(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    // The 0 accompanies the exception of a destroyed wrapper, as in the other number getters
    // below.
    return request != nullptr ? request->GetMethod() : 0;
}

ScriptingStringPtr Request_InternalGetCustomMethod(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr ? ScriptingStringNewUTF8(request->GetCustomMethod().CStr()) : nullptr;
}

int32_t Request_InternalGetError(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr ? request->GetErrorCode() : 0;
}

ScriptingStringPtr Request_get_error(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    const char* text = request != nullptr ? request->GetErrorText() : nullptr;
    // A request without an error text gives the script null and not an empty string.
    return text != nullptr ? ScriptingStringNewUTF8(text) : nullptr;
}

bool Request_get_useHttpContinue(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr && request->GetUseHttpContinue();
}

void Request_set_useHttpContinue(ScriptingObjectPtr self, bool use)
{
    // Reading the setting is allowed at any time, but changing it only before the request is sent,
    // as with the other setters here.
    if (SorviWebRequest* request = ModifiableOrRaise(
            self, "SorviWebRequest has already been sent and its 100-Continue setting cannot be altered"))
        RaiseOnError(request->SetUseHttpContinue(use));
}

ScriptingStringPtr Request_InternalGetUrl(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr ? ScriptingStringNewUTF8(request->GetUrl().CStr()) : nullptr;
}

void Request_InternalSetUrl(ScriptingObjectPtr self, ScriptingStringPtr url)
{
    if (SorviWebRequest* request =
            ModifiableOrRaise(self, "SorviWebRequest has already been sent and its URL cannot be altered"))
        RaiseOnError(request->SetUrl(TextOf(url)));
}

int64_t Request_get_responseCode(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr ? int64_t(request->GetResponseCode()) : 0;
}

// -1 until the request is sent.
float Request_get_uploadProgress(ScriptingObjectPtr self)
{
    // The modifiable test comes first, so the request is not asked for its progress before
    // sending. The same -1 is returned for a destroyed wrapper, together with its exception.
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr && !request->IsModifiable() ? request->GetUploadProgress() : -1.0f;
}

float Request_get_downloadProgress(ScriptingObjectPtr self)
{
    // Follows the upload rule: -1 means "not sent yet", which a script can tell apart from 0, a
    // download that has not received anything.
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr && !request->IsModifiable() ? request->GetDownloadProgress() : -1.0f;
}

bool Request_get_isModifiable(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr && request->IsModifiable();
}

bool Request_get_isDone(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr && request->IsDone();
}

bool Request_get_isError(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr && request->IsError();
}

uint64_t Request_get_uploadedBytes(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr ? uint64_t(request->GetUploadedBytes()) : 0;
}

uint64_t Request_get_downloadedBytes(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr ? uint64_t(request->GetDownloadedBytes()) : 0;
}

int32_t Request_get_redirectLimit(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    // Gives -1 for a destroyed wrapper, unlike the other whole-number getters, which give 0.
    return request != nullptr ? request->GetRedirectCounter().GetLimit() : -1;
}

void Request_set_redirectLimit(ScriptingObjectPtr self, int32_t limit)
{
    // The highest accepted limit: 128 passes and 129 raises. Lower bounds are not tested here, so
    // a negative limit goes to the request, whose result decides.
    constexpr int32_t kMostRedirects = 128;
    SorviWebRequest* request =
        ModifiableOrRaise(self, "SorviWebRequest has already been sent and its redirect limit cannot be altered");
    if (request == nullptr)
        return;
    // Checked after the modifiable rule, so a sent request reports that it was sent even when the
    // limit is also too high.
    if (limit > kMostRedirects)
    {
        RaiseArgumentException("Cannot set a redirect limit higher than %d redirects", kMostRedirects);
        return;
    }
    RaiseOnError(request->SetRedirectLimit(limit));
}

bool Request_get_chunkedTransfer(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr && request->GetChunkedTransfer();
}

void Request_set_chunkedTransfer(ScriptingObjectPtr self, bool chunked)
{
    if (SorviWebRequest* request = ModifiableOrRaise(
            self, "SorviWebRequest has already been sent and its chunked transfer encoding setting cannot be altered"))
        RaiseOnError(request->SetChunkedTransfer(chunked));
}

ScriptingStringPtr Request_GetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    SorviWebRequest* request = RequestOf(self);
    // Asking for a null name gives null without an exception. The setter differs: there a null
    // name becomes an empty string, which the request judges.
    if (request == nullptr || name == nullptr)
        return nullptr;
    // The converted name is a temporary that lives until the end of this statement, long enough
    // for the lookup; its address must not be kept beyond it.
    const String* value = request->GetRequestHeader(ScriptingStringToUTF8(name).CStr());
    return value != nullptr ? ScriptingStringNewUTF8(value->CStr()) : nullptr;
}

void Request_InternalSetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingStringPtr value)
{
    if (SorviWebRequest* request =
            ModifiableOrRaise(self, "SorviWebRequest has already been sent and its request headers cannot be altered"))
        RaiseOnError(request->SetRequestHeader(TextOf(name), TextOf(value)));
}

ScriptingStringPtr Request_GetResponseHeader(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    SorviWebRequest* request = RequestOf(self);
    if (request == nullptr || name == nullptr)
        return nullptr;
    // A header that was not received gives null, so a script can tell it apart from one with an
    // empty value.
    const String* value = request->GetResponseHeader(ScriptingStringToUTF8(name).CStr());
    return value != nullptr ? ScriptingStringNewUTF8(value->CStr()) : nullptr;
}

ScriptingArrayPtr Request_InternalGetResponseHeaderKeys(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    if (request == nullptr)
        return nullptr;
    const DownloadHandler* handler = request->GetDownloadHandler();
    // In HTTP the headers come before the body, so a first received byte shows that they are in.
    // Until then, or until the request is done, the script gets null. Without a download handler,
    // completion is the one sign left.
    if (!request->IsDone() && (handler == nullptr || handler->GetReceivedBytes() == 0))
        return nullptr;
    const std::vector<String> names = request->GetResponseHeaderNames();
    // No headers also gives null and not an empty array, so callers meet one form of "none".
    return names.empty() ? nullptr : ScriptingStringArrayFromVector(names);
}

// The managed object an attached handler was made for.
template <class Handler> ScriptingObjectPtr AttachedHandlerObject(Handler* handler, const char* className)
{
    // Nothing attached is an ordinary answer and raises nothing, unlike the case below.
    if (handler == nullptr)
        return nullptr;
    ScriptingObjectPtr object = WrapperOf(handler);
    // The request keeps its native handler alive even after the script disposed the managed one.
    // The wrapper is then missing from the table, or its field no longer names this handler, and
    // the script gets the destroyed exception.
    if (object == nullptr || NativeOf<Handler>(object) != handler)
    {
        RaiseNullReferenceExceptionFormat("%s has already been destroyed", className);
        return nullptr;
    }
    return object;
}

// Attaches the managed handler's native one to the request. The managed
// request also holds the managed handler, in the field of its kind: the
// handler's wrapper, and with it a script handler's methods, lives as long
// as the request's, whatever the script keeps. A destroyed handler attaches
// none and is not held.
template <class Handler>
void AttachHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler, int32_t (SorviWebRequest::*attach)(Handler*),
                   const char* field, const char* refusal)
{
    SorviWebRequest* request = ModifiableOrRaise(self, refusal);
    if (request == nullptr)
        return;
    // Read without raising, so null and a destroyed handler both mean "attach none".
    Handler* native = NativeOf<Handler>(handler);
    const int32_t result = (request->*attach)(native);
    ScriptingFieldPtr holder = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(self), field);
    // The field changes only when the native attach succeeded, so the managed and native sides
    // name the same handler. Writing null for a missing handler also lets go of the one held
    // before.
    if (IsWebRequestSuccess(result) && holder != nullptr)
        ScriptingFieldSetValue(self, holder, native != nullptr ? handler : nullptr);
    // Raised last, once the field is settled, so a refused attach leaves the previous handler in
    // place in the managed request.
    RaiseOnError(result);
}

ScriptingObjectPtr Request_get_uploadHandler(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr ? AttachedHandlerObject(request->GetUploadHandler(), "UploadHandler") : nullptr;
}

void Request_set_uploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    // The field name must match the one in the managed class. If it is not found, the handler is
    // still attached, but the managed request does not keep its wrapper alive.
    AttachHandler(self, handler, &SorviWebRequest::SetUploadHandler, "m_UploadHandler",
                  "SorviWebRequest has already been sent; cannot modify the upload handler");
}

ScriptingObjectPtr Request_get_downloadHandler(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr ? AttachedHandlerObject(request->GetDownloadHandler(), "DownloadHandler") : nullptr;
}

void Request_set_downloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    // Keeping the wrapper alive matters most on this side: a script handler reaches its object
    // through a weak handle, and once that is collected its overrides are no longer called.
    AttachHandler(self, handler, &SorviWebRequest::SetDownloadHandler, "m_DownloadHandler",
                  "SorviWebRequest has already been sent; cannot modify the download handler");
}

String ManagedRedirectTo(const String& url, const String& location)
{
    // Without the scripting runtime (engine services, tests) the engine resolves alone.
    ScriptingMethodHandle method = DownloadHandlerMethodCache::Get(DownloadHandlerMethodCache::kRedirectTo);
    // Utils_InternalResolve gives scripts the same resolver, so both ways lead to
    // ResolveUrlReference.
    if (method == nullptr)
        return ResolveUrlReference(url, location);
    void* arguments[] = {ScriptingStringNewUTF8(url.CStr()), ScriptingStringNewUTF8(location.CStr())};
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = ScriptingMethodInvoke(method, nullptr, arguments, &exception);
    if (exception != nullptr)
    {
        // The redirect belongs to no engine object at this point, so the log entry carries
        // instance ID 0 and the prefix says where it came from.
        LogScriptingException(exception, 0, "SorviWebRequest redirect failed: ");
        // A throw and a null result both give the caller an empty address.
        return String(kMemWebRequest);
    }
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)) : String();
}

// The managed "RedirectTo" resolves through the engine's resolver.
ScriptingStringPtr Utils_InternalResolve(ScriptingStringPtr url, ScriptingStringPtr reference)
{
    // A null address or reference is resolved as an empty string.
    return ScriptingStringNewUTF8(ResolveUrlReference(TextOf(url), TextOf(reference)).CStr());
}

// Names and functions are paired by position and both lists end with null, the same form as the
// generated tables below.
const char* const kUtilsNames[] = {"SorviEngineInternal.WebRequestUtils::InternalResolve", nullptr};
const void* const kUtilsFunctions[] = {reinterpret_cast<const void*>(&Utils_InternalResolve), nullptr};

// Adapts the free function to the interface the engine calls for redirects. It has no state of its
// own, so one instance serves all requests.
class ManagedRedirects final : public RedirectResolverInterface
{
public:
    String Resolve(const String& url, const String& location) override { return ManagedRedirectTo(url, location); }
};
// Initialised at compile time, so its address can be installed regardless of the order of other
// static objects. It must have static lifetime because the engine is given its address.
constinit ManagedRedirects s_ManagedRedirects;

// The three tables, in registration order.
#define SORVI_UPLOAD_HANDLER_BINDINGS(X)                                                                               \
    X("UploadHandler::InternalCreateRaw", Upload_InternalCreateRaw)                                                    \
    X("UploadHandler::InternalDestroy", Upload_InternalDestroy)                                                        \
    X("UploadHandlerRaw::InternalGetContentType", UploadRaw_InternalGetContentType)                                    \
    X("UploadHandlerRaw::InternalSetContentType", UploadRaw_InternalSetContentType)                                    \
    X("UploadHandlerRaw::InternalGetData", UploadRaw_InternalGetData)                                                  \
    X("UploadHandlerRaw::InternalGetProgress", UploadRaw_InternalGetProgress)
// Each row gives a script name without its namespace and the function behind it. Adding or
// removing one means changing the count in the assertion below the tables.
#define SORVI_DOWNLOAD_HANDLER_BINDINGS(X)                                                                             \
    X("DownloadHandler::InternalCreateBuffer", Handler_InternalCreateBuffer)                                           \
    X("DownloadHandler::InternalCreateScript", Handler_InternalCreateScript)                                           \
    X("DownloadHandler::InternalCreateTexture", Handler_InternalCreateTexture)                                         \
    X("DownloadHandler::InternalCreateAssetBundle", Handler_InternalCreateAssetBundle)                                 \
    X("DownloadHandler::INTERNAL_CALL_InternalCreateAssetBundle", Handler_INTERNAL_CALL_InternalCreateAssetBundle)     \
    X("DownloadHandler::InternalDestroy", Handler_InternalDestroy)                                                     \
    X("DownloadHandler::get_isDone", Handler_get_isDone)                                                               \
    X("DownloadHandlerBuffer::InternalGetData", Buffer_InternalGetData)                                                \
    X("DownloadHandlerBuffer::InternalGetText", Buffer_InternalGetText)                                                \
    X("DownloadHandlerScript::InternalSetPreallocatedBuffer", Script_InternalSetPreallocatedBuffer)                    \
    X("DownloadHandlerTexture::InternalGetTexture", Texture_InternalGetTexture)                                        \
    X("DownloadHandlerTexture::InternalGetData", Texture_InternalGetData)                                              \
    X("DownloadHandlerAssetBundle::get_assetBundle", AssetBundle_get_assetBundle)
// The getters here stay usable after the request is sent; the setters go through ModifiableOrRaise
// and refuse from then on.
#define SORVI_REQUEST_BINDINGS(X)                                                                                      \
    X("SorviWebRequest::InternalCreate", Request_InternalCreate)                                                       \
    X("SorviWebRequest::InternalDestroy", Request_InternalDestroy)                                                     \
    X("SorviWebRequest::InternalBegin", Request_InternalBegin)                                                         \
    X("SorviWebRequest::InternalAbort", Request_InternalAbort)                                                         \
    X("SorviWebRequest::InternalSetMethod", Request_InternalSetMethod)                                                 \
    X("SorviWebRequest::InternalSetCustomMethod", Request_InternalSetCustomMethod)                                     \
    X("SorviWebRequest::InternalGetMethod", Request_InternalGetMethod)                                                 \
    X("SorviWebRequest::InternalGetCustomMethod", Request_InternalGetCustomMethod)                                     \
    X("SorviWebRequest::InternalGetError", Request_InternalGetError)                                                   \
    X("SorviWebRequest::get_error", Request_get_error)                                                                 \
    X("SorviWebRequest::get_useHttpContinue", Request_get_useHttpContinue)                                             \
    X("SorviWebRequest::set_useHttpContinue", Request_set_useHttpContinue)                                             \
    X("SorviWebRequest::InternalGetUrl", Request_InternalGetUrl)                                                       \
    X("SorviWebRequest::InternalSetUrl", Request_InternalSetUrl)                                                       \
    X("SorviWebRequest::get_responseCode", Request_get_responseCode)                                                   \
    X("SorviWebRequest::get_uploadProgress", Request_get_uploadProgress)                                               \
    X("SorviWebRequest::get_downloadProgress", Request_get_downloadProgress)                                           \
    X("SorviWebRequest::get_isModifiable", Request_get_isModifiable)                                                   \
    X("SorviWebRequest::get_isDone", Request_get_isDone)                                                               \
    X("SorviWebRequest::get_isError", Request_get_isError)                                                             \
    X("SorviWebRequest::get_uploadedBytes", Request_get_uploadedBytes)                                                 \
    X("SorviWebRequest::get_downloadedBytes", Request_get_downloadedBytes)                                             \
    X("SorviWebRequest::get_redirectLimit", Request_get_redirectLimit)                                                 \
    X("SorviWebRequest::set_redirectLimit", Request_set_redirectLimit)                                                 \
    X("SorviWebRequest::get_chunkedTransfer", Request_get_chunkedTransfer)                                             \
    X("SorviWebRequest::set_chunkedTransfer", Request_set_chunkedTransfer)                                             \
    X("SorviWebRequest::GetRequestHeader", Request_GetRequestHeader)                                                   \
    X("SorviWebRequest::InternalSetRequestHeader", Request_InternalSetRequestHeader)                                   \
    X("SorviWebRequest::GetResponseHeader", Request_GetResponseHeader)                                                 \
    X("SorviWebRequest::InternalGetResponseHeaderKeys", Request_InternalGetResponseHeaderKeys)                         \
    X("SorviWebRequest::get_uploadHandler", Request_get_uploadHandler)                                                 \
    X("SorviWebRequest::set_uploadHandler", Request_set_uploadHandler)                                                 \
    X("SorviWebRequest::get_downloadHandler", Request_get_downloadHandler)                                             \
    X("SorviWebRequest::set_downloadHandler", Request_set_downloadHandler)

// Puts the namespace in front by joining the string literals, so "SorviWebRequest::get_isDone"
// becomes "SorviEngine.Networking.SorviWebRequest::get_isDone". The trailing comma separates the
// rows.
#define SORVI_WEB_NAME(name, function) "SorviEngine.Networking." name,
// Casts away the signature, so the compiler cannot check it against the managed declaration. A
// changed parameter has to be changed on both sides by hand.
#define SORVI_WEB_FUNCTION(name, function) reinterpret_cast<const void*>(&function),
// Expands the same list twice, once for names and once for functions, so the two arrays cannot
// differ in length or order. The null ends each of them.
#define SORVI_WEB_TABLE(Table, LIST)                                                                                   \
    const char* const k##Table##Names[] = {LIST(SORVI_WEB_NAME) nullptr};                                              \
    const void* const k##Table##Functions[] = {LIST(SORVI_WEB_FUNCTION) nullptr};
// Makes kUploadHandlerNames and kUploadHandlerFunctions, and the next two lines do the same for
// their lists. In the assertion that follows, the + 1 is the closing null: 6 upload rows give 7
// elements.
SORVI_WEB_TABLE(UploadHandler, SORVI_UPLOAD_HANDLER_BINDINGS)
SORVI_WEB_TABLE(DownloadHandler, SORVI_DOWNLOAD_HANDLER_BINDINGS)
SORVI_WEB_TABLE(Request, SORVI_REQUEST_BINDINGS)
#undef SORVI_WEB_TABLE
#undef SORVI_WEB_FUNCTION
#undef SORVI_WEB_NAME
static_assert(std::size(kUploadHandlerNames) == 6 + 1 && std::size(kDownloadHandlerNames) == 13 + 1 &&
              std::size(kRequestNames) == 34 + 1);
} // namespace

namespace WebRequestBindings
{
void ReleaseScriptOwnedObjects()
{
    // The live objects are copied out first. Each destroy erases its entry through ForgetWrapper
    // and takes the lock itself, so calling it inside the loop over the map would change the map
    // under the loop.
    std::vector<std::pair<ScriptingObjectPtr, void (*)(ScriptingObjectPtr)>> owned;
    {
        // The inner block ends the lock before the first destroy runs, because destroying aborts
        // requests and releases objects, which should not happen under the table's lock.
        CriticalSection::AutoLock lock(Wrappers().lock);
        // An entry whose wrapper the weak handle can no longer reach is skipped, since the destroy
        // functions need the managed object to find the native one.
        for (const auto& [native, entry] : Wrappers().entries)
            if (ScriptingObjectPtr object = entry.handle->GetTarget())
                owned.emplace_back(object, entry.destroy);
    }
    // Each call takes its entry out of the list.
    for (const auto& [object, destroy] : owned)
        destroy(object);
}

// Registers the four tables and then the method cache's callbacks. No managed method is looked up
// here; that waits for the first use or for the class cache to call Build.
void RegisterBindings()
{
    RegisterBindingTable(kUploadHandlerNames, kUploadHandlerFunctions);
    RegisterBindingTable(kDownloadHandlerNames, kDownloadHandlerFunctions);
    RegisterBindingTable(kRequestNames, kRequestFunctions);
    RegisterBindingTable(kUtilsNames, kUtilsFunctions);
    DownloadHandlerMethodCache::Register();
}

void InstallManagedRedirects()
{
    // Installed apart from the bindings. From then on redirects go through the managed
    // "RedirectTo", or straight to the engine's resolver while that method cannot be found.
    RedirectResolverSeam().Install(&s_ManagedRedirects);
}
} // namespace WebRequestBindings
