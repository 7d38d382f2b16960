/*
 * Looks up a managed tag name in the tag manager, raising a script exception when that gives no
 * index.
 */
#include "Runtime/Mono/Bindings/ScriptTags.h"

#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TagManager.h"

int32_t ScriptTagToIndex(ScriptingStringPtr tagName)
{
    if (tagName == nullptr)
    {
        RaiseNullReferenceExceptionFormat("Tag: tag name is null.");
        return -1;
    }
    const String name = ScriptingStringToEngineString(tagName);
    const TagManager* tags = GetTagManager();
    // Without a tag manager, every name takes the same path as an undefined tag.
    const int32_t tag = tags != nullptr ? tags->TagFromName(name.CStr()) : -1;
    if (tag == -1)
        RaiseSorviException("Tag: %s is not defined.", name.CStr());
    return tag;
}
