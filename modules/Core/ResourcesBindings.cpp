// SorviEngine.Resources: assets by path and the built-in resources.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Persistence/Preload/LoadObjectsOperation.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Runtime/Shell/Objects/ResourceManager.h"
#include "modules/Core/CoreBindingFunctions.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
// The wrapper of the object when its class is the searched class or derives from it.
ScriptingObjectPtr WrapperOfClass(Object* object, ScriptingClassPtr klass)
{
    ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
    // Compares managed classes, which are finer than the engine types. When SearchedType fell back
    // to Object, this test is what drops the objects of other classes.
    if (wrapper == nullptr || !ScriptingClassIsSubclassOfWithInterfaces(ScriptingObjectGetClass(wrapper), klass))
        return nullptr;
    return wrapper;
}

// The engine type to search for: the one the managed class is made of, or
// every object for a class the engine does not know.
const TypeDescriptor* SearchedType(ScriptingClassPtr klass)
{
    // The fallback widens the search, so callers must pass each result through WrapperOfClass
    // before returning it.
    const TypeDescriptor* type = GetNativeTypeForScriptingClass(klass);
    return type != nullptr ? type : TypeOf<Object>();
}
} // namespace

ScriptingObjectPtr Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr systemType)
{
    if (systemType == nullptr)
    {
        RaiseNullReferenceExceptionFormat("(null)");
        return nullptr;
    }
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    // The converted path is a temporary that lives until the end of this statement, long enough
    // for the call to read its characters.
    Object* object = LoadResource(ScriptingStringToEngineString(path).CStr(), SearchedType(klass));
    // One object is looked up, so if its class does not fit, the result is null and no second
    // search follows.
    return object != nullptr ? WrapperOfClass(object, klass) : nullptr;
}

// Typed as SorviEngine.Object whatever the searched type.
ScriptingArrayPtr Resources_LoadAll(ScriptingStringPtr path, ScriptingObjectPtr systemType)
{
    // Unlike in Resources_Load, a null path raises here. It is tested before the type, so with
    // both null the path is the one reported.
    if (path == nullptr)
    {
        RaiseArgumentException("Input path is null.");
        return nullptr;
    }
    if (systemType == nullptr)
    {
        RaiseNullReferenceExceptionFormat("(null)");
        return nullptr;
    }
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    std::vector<Object*> found;
    LoadAllResources(ScriptingStringToEngineString(path).CStr(), SearchedType(klass), found);
    std::vector<ScriptingObjectPtr> wrappers;
    // Objects of other classes are skipped, not stored as null: five found with three matching
    // give three wrappers without gaps.
    for (Object* object : found)
        if (ScriptingObjectPtr wrapper = WrapperOfClass(object, klass))
            wrappers.push_back(wrapper);
    return EngineObjectArray(wrappers);
}

ScriptingObjectPtr Resources_GetBuiltinResource(ScriptingObjectPtr systemType, ScriptingStringPtr path)
{
    if (systemType == nullptr)
    {
        RaiseNullReferenceExceptionFormat("(null)");
        return nullptr;
    }
    // Kept in a local because the text is used twice, for the empty test and for the lookup.
    const String name = ScriptingStringToEngineString(path);
    if (name.Empty())
    {
        RaiseArgumentException("Invalid path");
        return nullptr;
    }
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    Object* object = GetBuiltinResourceManager().GetResource(SearchedType(klass), name.CStr());
    return object != nullptr ? WrapperOfClass(object, klass) : nullptr;
}

// A managed ResourceRequest holding the operation (which takes over the
// creation reference), the path and the type.
ScriptingObjectPtr Resources_LoadAsync(ScriptingStringPtr path, ScriptingObjectPtr systemType)
{
    if (systemType == nullptr)
    {
        RaiseNullReferenceExceptionFormat("(null)");
        return nullptr;
    }
    // Copied into a std::string so that it can be edited in place: Textures\Wood becomes
    // Textures/Wood.
    std::string normalised = ScriptingStringToEngineString(path).CStr();
    std::replace(normalised.begin(), normalised.end(), '\\', '/');
    // Only the path goes into the native load. The requested type plays no part in it and is just
    // stored in the request below.
    AsyncOperation* operation = LoadObjectsAsync(String(normalised.c_str()));
    if (operation == nullptr)
        return nullptr;
    ScriptingClassPtr klass = GetScriptingType("SorviEngine.dll", "SorviEngine", "ResourceRequest");
    ScriptingObjectPtr request = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (request == nullptr)
    {
        // Without a request object nobody would hold the creation reference, so it is given back
        // here; otherwise the operation would leak.
        operation->Release();
        return nullptr;
    }
    // From here the request owns the reference, so no later step may release it. The two fields
    // below are optional: one that is not found is skipped and the request is still returned.
    ScriptingObjectWriteField(request, "m_Ptr", operation);
    // Stores the caller's own string, so backslashes remain in m_Path although the load used
    // forward slashes.
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, "m_Path"))
        ScriptingFieldSetValue(request, field, path);
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, "m_Type"))
        ScriptingFieldSetValue(request, field, systemType);
    return request;
}
