// The script bindings of web requests. A managed SorviWebRequest or
// DownloadHandler keeps its native object's address in its first field and
// one reference on it; disposing or finalising the wrapper aborts and
// unbinds, then drops that reference.
#include "modules/WebRequest/WebRequestBindings.h"

#include <cstring>
#include <iterator>

#include "Runtime/Bundles/WebRequest/DownloadHandlerBuffer.h"
#include "Runtime/Bundles/WebRequest/DownloadHandlerScript.h"
#include "Runtime/Bundles/WebRequest/SorviWebRequest.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
constexpr const char kAssembly[] = "SorviEngine.dll";
constexpr const char kNamespace[] = "SorviEngine.Networking";

template <class T> T* NativeOf(ScriptingObjectPtr self)
{
    T* native = nullptr;
    if (self != nullptr)
        std::memcpy(&native, reinterpret_cast<const char*>(self) + ScriptingObjectHeaderSize(), sizeof(native));
    return native;
}

template <class T> void SetNative(ScriptingObjectPtr self, T* native)
{
    std::memcpy(reinterpret_cast<char*>(self) + ScriptingObjectHeaderSize(), &native, sizeof(native));
}

SorviWebRequest* RequestOf(ScriptingObjectPtr self)
{
    SorviWebRequest* request = NativeOf<SorviWebRequest>(self);
    if (request == nullptr)
        RaiseNullReferenceException();
    return request;
}

DownloadHandler* HandlerOf(ScriptingObjectPtr self)
{
    DownloadHandler* handler = NativeOf<DownloadHandler>(self);
    if (handler == nullptr)
        RaiseArgumentException("DownloadHandler has already been destroyed");
    return handler;
}

// A refused configuration becomes an exception with the code's message.
void RaiseOnError(int32_t result)
{
    if (!IsWebRequestSuccess(result))
        RaiseInvalidOperationException("%s", GetWebRequestResultMessage(result));
}

ScriptingClassPtr ByteClass()
{
    return ScriptingClassFromName(ScriptingGetCorlibImage(), "System", "Byte");
}

ScriptingArrayPtr NewByteArray(const uint8_t* bytes, size_t count)
{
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
        if (!s_Built)
            Build();
        return s_Methods[entry];
    }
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
        static constexpr Lookup kLookups[kEntryCount] = {
            {kNamespace, "DownloadHandler", "ReceiveData", 2},
            {kNamespace, "DownloadHandler", "GetProgress", 0},
            {kNamespace, "DownloadHandler", "CompleteContent", 0},
            {kNamespace, "DownloadHandler", "ReceiveContentLength", 1},
            {"SorviEngineInternal", "WebRequestUtils", "RedirectTo", 2},
        };
        for (int i = 0; i < kEntryCount; ++i)
        {
            ScriptingClassPtr klass = GetScriptingClassByName(kAssembly, kLookups[i].nameSpace, kLookups[i].className);
            s_Methods[i] = klass != nullptr
                               ? FindScriptingMethodByName(klass, kLookups[i].method, kLookups[i].parameters).method
                               : nullptr;
        }
        s_Built = true;
    }
    static void Clear()
    {
        for (ScriptingMethodHandle& method : s_Methods)
            method = nullptr;
        s_Built = false;
    }

    static inline ScriptingMethodHandle s_Methods[kEntryCount] = {};
    static inline bool s_Built = false;
};

// A script handler calling the overrides of its managed object.
class ManagedDownloadHandlerScript final : public DownloadHandlerScript
{
public:
    enum Method
    {
        kReceiveData,
        kGetProgress,
        kReceiveContentLength,
        kCompleteContent,
        kMethodCount
    };

    explicit ManagedDownloadHandlerScript(ScriptingArrayPtr preallocated)
    {
        if (preallocated != nullptr)
        {
            m_Buffer.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(preallocated));
            m_BufferLength = static_cast<uint32_t>(ScriptingArrayLength(preallocated));
        }
    }
    ~ManagedDownloadHandlerScript() override
    {
        m_Object.Release();
        m_Buffer.Release();
    }

    void OnBindScriptingObject(void* object) override
    {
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
        for (ScriptingMethodHandle& method : m_Methods)
            method = nullptr;
        DownloadHandlerScript::OnUnbindScriptingObject();
    }

protected:
    CallResult CallReceiveData(const uint8_t* bytes, uint32_t count) override
    {
        ScriptingObjectPtr target = m_Object.GetTarget();
        if (m_Methods[kReceiveData] == nullptr || target == nullptr)
            return CallResult::kNotBound;
        ScriptingArrayPtr array =
            m_Buffer.IsEmpty() ? NewByteArray(bytes, count) : reinterpret_cast<ScriptingArrayPtr>(m_Buffer.GetTarget());
        if (!m_Buffer.IsEmpty())
            std::memcpy(ScriptingArrayElementPtr(array, 0, 1), bytes, count);
        int32_t length = static_cast<int32_t>(count);
        void* arguments[] = {array, &length};
        ScriptingObjectPtr result = Invoke(kReceiveData, target, arguments);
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
        return InvokeThrew(kReceiveContentLength, target, arguments) ? CallResult::kStop : CallResult::kContinue;
    }
    CallResult CallCompleteContent() override
    {
        ScriptingObjectPtr target = m_Object.GetTarget();
        if (m_Methods[kCompleteContent] == nullptr || target == nullptr)
            return CallResult::kNotBound;
        InvokeThrew(kCompleteContent, target, nullptr);
        return CallResult::kContinue;
    }
    bool CallGetProgress(float& progress) override
    {
        ScriptingObjectPtr target = m_Object.GetTarget();
        if (m_Methods[kGetProgress] == nullptr || target == nullptr)
            return false;
        ScriptingObjectPtr result = Invoke(kGetProgress, target, nullptr);
        if (result == nullptr)
            return false;
        progress = *static_cast<float*>(ScriptingObjectUnbox(result));
        return true;
    }
    uint32_t GetDeliveryLimit() override { return m_Buffer.IsEmpty() ? UINT32_MAX : m_BufferLength; }

private:
    // The managed class's overrides of the base class's four methods.
    void BindOverrides(ScriptingObjectPtr target)
    {
        static constexpr DownloadHandlerMethodCache::Entry kEntries[kMethodCount] = {
            DownloadHandlerMethodCache::kReceiveData, DownloadHandlerMethodCache::kGetProgress,
            DownloadHandlerMethodCache::kReceiveContentLength, DownloadHandlerMethodCache::kCompleteContent};
        for (int i = 0; i < kMethodCount; ++i)
        {
            ScriptingMethodHandle declared = DownloadHandlerMethodCache::Get(kEntries[i]);
            if (declared == nullptr)
                continue;
            const ScriptingMethod actual = ScriptingObjectGetVirtualMethod(target, declared);
            m_Methods[i] = actual.method != declared ? actual.method : nullptr;
        }
    }
    ScriptingObjectPtr Invoke(Method method, ScriptingObjectPtr target, void** arguments)
    {
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = ScriptingMethodInvoke(m_Methods[method], target, arguments, &exception);
        return exception != nullptr ? nullptr : result;
    }
    bool InvokeThrew(Method method, ScriptingObjectPtr target, void** arguments)
    {
        ScriptingExceptionPtr exception = nullptr;
        ScriptingMethodInvoke(m_Methods[method], target, arguments, &exception);
        return exception != nullptr;
    }

    ManagedHandle m_Object;
    ManagedHandle m_Buffer;
    uint32_t m_BufferLength = 0;
    ScriptingMethodHandle m_Methods[kMethodCount] = {};
};

// SorviEngine.Networking.SorviWebRequest

void Request_InternalCreate(ScriptingObjectPtr self)
{
    SorviWebRequest* request = SorviWebRequest::Create();
    if (request == nullptr)
        ErrorString("Unable to initialize SorviWebRequest");
    SetNative(self, request);
}

void Request_InternalDestroy(ScriptingObjectPtr self)
{
    if (SorviWebRequest* request = NativeOf<SorviWebRequest>(self))
    {
        SetNative<SorviWebRequest>(self, nullptr);
        request->Abort();
        request->Release();
    }
}

ScriptingStringPtr Request_get_url(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr ? ScriptingStringNewUTF8(request->GetUrl().CStr()) : nullptr;
}

void Request_set_url(ScriptingObjectPtr self, ScriptingStringPtr url)
{
    if (SorviWebRequest* request = RequestOf(self))
        RaiseOnError(request->SetUrl(url != nullptr ? ScriptingStringToUTF8(url) : String()));
}

constexpr const char* kMethodNames[] = {"GET", "POST", "PUT", "HEAD"};

ScriptingStringPtr Request_get_method(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    if (request == nullptr)
        return nullptr;
    const int32_t method = request->GetMethod();
    return ScriptingStringNewUTF8(method >= 0 && method < 4 ? kMethodNames[method] : "CUSTOM");
}

void Request_set_method(ScriptingObjectPtr self, ScriptingStringPtr verb)
{
    SorviWebRequest* request = RequestOf(self);
    if (request == nullptr)
        return;
    const String text = verb != nullptr ? ScriptingStringToUTF8(verb) : String();
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kMethodNames)); ++i)
        if (text == kMethodNames[i])
            return RaiseOnError(request->SetMethod(i));
    RaiseOnError(request->SetCustomMethod(text));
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

ScriptingStringPtr Request_get_error(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    const char* text = request != nullptr ? request->GetErrorText() : nullptr;
    return text != nullptr ? ScriptingStringNewUTF8(text) : nullptr;
}

int64_t Request_get_responseCode(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    return request != nullptr ? request->GetResponseCode() : 0;
}

// The operation: one reference for the managed wrapper, one for the request.
ScriptingObjectPtr Request_Send(ScriptingObjectPtr self)
{
    SorviWebRequest* request = RequestOf(self);
    if (request == nullptr)
        return nullptr;
    WebRequestAsyncOperation* operation = NewRefCounted<WebRequestAsyncOperation>(kMemWebRequest, request);
    operation->Retain();
    request->SetAsyncOperation(operation);
    const int32_t result = request->Begin();
    if (result != kWebRequestResultOK)
    {
        request->SetAsyncOperation(nullptr);
        operation->Release();
        operation->Release();
        RaiseOnError(result);
        return nullptr;
    }
    ScriptingClassPtr klass = GetScriptingType(kAssembly, "SorviEngine", "AsyncOperation");
    ScriptingObjectPtr wrapper = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (wrapper == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    SetNative<AsyncOperation>(wrapper, operation);
    return wrapper;
}

void Request_Abort(ScriptingObjectPtr self)
{
    if (SorviWebRequest* request = RequestOf(self))
        request->Abort();
}

void Request_SetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingStringPtr value)
{
    if (SorviWebRequest* request = RequestOf(self))
        RaiseOnError(request->SetRequestHeader(name != nullptr ? ScriptingStringToUTF8(name) : String(),
                                               value != nullptr ? ScriptingStringToUTF8(value) : String()));
}

ScriptingStringPtr Request_GetResponseHeader(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    SorviWebRequest* request = RequestOf(self);
    if (request == nullptr || name == nullptr)
        return nullptr;
    const String* value = request->GetResponseHeader(ScriptingStringToUTF8(name).CStr());
    return value != nullptr ? ScriptingStringNewUTF8(value->CStr()) : nullptr;
}

void Request_InternalSetDownloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    if (SorviWebRequest* request = RequestOf(self))
        RaiseOnError(request->SetDownloadHandler(NativeOf<DownloadHandler>(handler)));
}

// SorviEngine.Networking.DownloadHandler

void Handler_InternalCreateBuffer(ScriptingObjectPtr self)
{
    DownloadHandler* handler = NewWebRequestHandler<DownloadHandlerBuffer>();
    SetNative(self, handler);
    handler->OnBindScriptingObject(self);
}

void Handler_InternalCreateScript(ScriptingObjectPtr self, ScriptingArrayPtr preallocated)
{
    DownloadHandler* handler = NewWebRequestHandler<ManagedDownloadHandlerScript>(preallocated);
    SetNative(self, handler);
    handler->OnBindScriptingObject(self);
}

void Handler_InternalDestroy(ScriptingObjectPtr self)
{
    if (DownloadHandler* handler = NativeOf<DownloadHandler>(self))
    {
        SetNative<DownloadHandler>(self, nullptr);
        handler->OnUnbindScriptingObject();
        handler->Release();
    }
}

bool Handler_get_isDone(ScriptingObjectPtr self)
{
    DownloadHandler* handler = HandlerOf(self);
    return handler != nullptr && handler->IsDone();
}

ScriptingArrayPtr Handler_InternalGetData(ScriptingObjectPtr self)
{
    DownloadHandler* handler = HandlerOf(self);
    if (handler == nullptr)
        return nullptr;
    if (DownloadHandlerBuffer* buffer = dynamic_cast<DownloadHandlerBuffer*>(handler))
    {
        const std::vector<uint8_t> bytes = buffer->CopyData();
        return NewByteArray(bytes.data(), bytes.size());
    }
    return NewByteArray(nullptr, 0);
}

ScriptingStringPtr Handler_InternalGetText(ScriptingObjectPtr self)
{
    DownloadHandler* handler = HandlerOf(self);
    DownloadHandlerBuffer* buffer = dynamic_cast<DownloadHandlerBuffer*>(handler);
    if (buffer == nullptr)
        return ScriptingStringNewUTF8("");
    std::vector<uint8_t> bytes = buffer->CopyData();
    bytes.push_back(0);
    return ScriptingStringNewUTF8(reinterpret_cast<const char*>(bytes.data()));
}

String ManagedRedirectTo(const String& url, const String& location)
{
    // Without the scripting runtime (engine services, tests) the engine resolves alone.
    ScriptingMethodHandle method = DownloadHandlerMethodCache::Get(DownloadHandlerMethodCache::kRedirectTo);
    if (method == nullptr)
        return ResolveUrlReference(url, location);
    void* arguments[] = {ScriptingStringNewUTF8(url.CStr()), ScriptingStringNewUTF8(location.CStr())};
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = ScriptingMethodInvoke(method, nullptr, arguments, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, 0, "SorviWebRequest redirect failed: ");
        return String(kMemWebRequest);
    }
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)) : String();
}

#define NETWORKING "SorviEngine.Networking."
const char* const kNames[] = {
    NETWORKING "SorviWebRequest::InternalCreate",
    NETWORKING "SorviWebRequest::InternalDestroy",
    NETWORKING "SorviWebRequest::get_url",
    NETWORKING "SorviWebRequest::set_url",
    NETWORKING "SorviWebRequest::get_method",
    NETWORKING "SorviWebRequest::set_method",
    NETWORKING "SorviWebRequest::get_isDone",
    NETWORKING "SorviWebRequest::get_isError",
    NETWORKING "SorviWebRequest::get_error",
    NETWORKING "SorviWebRequest::get_responseCode",
    NETWORKING "SorviWebRequest::Send",
    NETWORKING "SorviWebRequest::Abort",
    NETWORKING "SorviWebRequest::SetRequestHeader",
    NETWORKING "SorviWebRequest::GetResponseHeader",
    NETWORKING "SorviWebRequest::InternalSetDownloadHandler",
    NETWORKING "DownloadHandler::InternalCreateBuffer",
    NETWORKING "DownloadHandler::InternalCreateScript",
    NETWORKING "DownloadHandler::InternalDestroy",
    NETWORKING "DownloadHandler::get_isDone",
    NETWORKING "DownloadHandler::InternalGetData",
    NETWORKING "DownloadHandler::InternalGetText",
    nullptr,
};
#undef NETWORKING
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Request_InternalCreate),
    reinterpret_cast<const void*>(&Request_InternalDestroy),
    reinterpret_cast<const void*>(&Request_get_url),
    reinterpret_cast<const void*>(&Request_set_url),
    reinterpret_cast<const void*>(&Request_get_method),
    reinterpret_cast<const void*>(&Request_set_method),
    reinterpret_cast<const void*>(&Request_get_isDone),
    reinterpret_cast<const void*>(&Request_get_isError),
    reinterpret_cast<const void*>(&Request_get_error),
    reinterpret_cast<const void*>(&Request_get_responseCode),
    reinterpret_cast<const void*>(&Request_Send),
    reinterpret_cast<const void*>(&Request_Abort),
    reinterpret_cast<const void*>(&Request_SetRequestHeader),
    reinterpret_cast<const void*>(&Request_GetResponseHeader),
    reinterpret_cast<const void*>(&Request_InternalSetDownloadHandler),
    reinterpret_cast<const void*>(&Handler_InternalCreateBuffer),
    reinterpret_cast<const void*>(&Handler_InternalCreateScript),
    reinterpret_cast<const void*>(&Handler_InternalDestroy),
    reinterpret_cast<const void*>(&Handler_get_isDone),
    reinterpret_cast<const void*>(&Handler_InternalGetData),
    reinterpret_cast<const void*>(&Handler_InternalGetText),
    nullptr,
};
static_assert(std::size(kNames) == std::size(kFunctions));
} // namespace

namespace WebRequestBindings
{
void RegisterBindings()
{
    RegisterBindingTable(kNames, kFunctions);
    DownloadHandlerMethodCache::Register();
}

void InstallManagedRedirects()
{
    SorviWebRequest::SetRedirectResolver(&ManagedRedirectTo);
}
} // namespace WebRequestBindings
