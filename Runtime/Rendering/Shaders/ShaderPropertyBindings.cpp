// The native side of SorviEngine.MaterialPropertyBlock and of the global
// shader property calls of SorviEngine.Shader (ids, floats, textures, arrays).
#include <cstring>

#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/ScriptingPropertyName.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"
#include "Runtime/Rendering/Textures/Texture.h"

namespace
{
// Bytes per element, indexed by property kind: a float, four floats, sixteen floats. The array
// helpers index this with the kind unchecked, so it must lie in 0 to 2.
constexpr size_t kElementBytes[3] = {4, 16, 64};

// Managed element type for new arrays and resized lists. A kind that is neither float nor vector
// is taken as a matrix, and its layout must match kElementBytes because elements are copied as raw
// bytes.
ScriptingClassPtr ElementClass(int kind)
{
    if (kind == kShaderPropFloat)
    {
        // The float class comes from the class cache, which may be absent; the vector and matrix
        // classes come from the common set.
        ScriptingClassCache* cache = GetScriptingClassCache();
        return cache != nullptr ? cache->Single : nullptr;
    }
    const CommonScriptingClasses& classes = GetCommonScriptingClasses();
    return kind == kShaderPropVector ? classes.Vector4 : classes.Matrix4x4;
}

// The native record of a handle object: its m_Ptr field.
ScriptingFieldPtr RecordField(ScriptingObjectPtr self)
{
    // The field is looked up by name on the object's own class at each call, so nothing is cached
    // between calls.
    return self != nullptr ? ScriptingClassGetFieldFromName(ScriptingObjectGetClass(self), "m_Ptr") : nullptr;
}

// Reads the native pointer held in the managed object without raising. A null object, a class
// without the field and a field still null all give null, which lets InitBlock and DestroyBlock
// use it as a plain test.
PropertyValueSheet* PeekBlock(ScriptingObjectPtr self)
{
    ScriptingFieldPtr field = RecordField(self);
    if (field == nullptr)
        return nullptr;
    PropertyValueSheet* sheet = nullptr;
    // The field offset counts from the start of the object, so the pointer's bytes are copied
    // straight out of it.
    memcpy(&sheet, reinterpret_cast<const char*>(self) + ScriptingFieldGetOffset(field), sizeof(sheet));
    return sheet;
}

// Writes the pointer where PeekBlock reads it. Nothing is written when the object is null or has
// no such field.
void StoreBlock(ScriptingObjectPtr self, PropertyValueSheet* sheet)
{
    if (ScriptingFieldPtr field = RecordField(self))
        memcpy(reinterpret_cast<char*>(self) + ScriptingFieldGetOffset(field), &sheet, sizeof(sheet));
}

// The block's sheet; a missing record raises the null-reference exception "GetRef".
PropertyValueSheet* Block(ScriptingObjectPtr self)
{
    PropertyValueSheet* sheet = PeekBlock(self);
    if (sheet == nullptr)
        RaiseNullReferenceExceptionFormat("GetRef");
    // Null can still be returned here after the raise, so callers either test the result or hand
    // it to a helper that accepts null.
    return sheet;
}

// Common end of both array setters. A null sheet, null values or a zero count leaves the sheet
// untouched, so setting an empty array keeps whatever the property held before.
void SetArray(PropertyValueSheet* sheet, int32_t id, int kind, const void* values, size_t count)
{
    if (sheet != nullptr && values != nullptr && count != 0)
        sheet->SetArray(FastPropertyName{id}, kind, values, kElementBytes[kind], count);
}

// A null array raises an argument exception, while an empty one is silently ignored.
void SetArrayFromManaged(PropertyValueSheet* sheet, int32_t id, int kind, ScriptingArrayPtr array)
{
    if (array == nullptr)
    {
        RaiseArgumentNullException("values");
        return;
    }
    const size_t count = ScriptingArrayLength(array);
    // The address of element 0 is taken only once the array is known to have one. Three vectors,
    // for example, pass a count of 3 with 16 bytes each, 48 bytes in all.
    if (count != 0)
        SetArray(sheet, id, kind, ScriptingArrayElementPtr(array, 0, int(kElementBytes[kind])), count);
}

// List counterpart of SetArrayFromManaged: it reads the list's backing array directly instead of
// copying it to a temporary.
void SetArrayFromList(PropertyValueSheet* sheet, int32_t id, int kind, ScriptingObjectPtr list)
{
    ScriptingArrayPtr items = nullptr;
    int32_t size = 0;
    if (!GetScriptingListContents(list, &items, &size))
    {
        RaiseArgumentNullException("values");
        return;
    }
    // The count is the list's own size, not the length of its backing array, because a List may
    // keep spare capacity whose elements are not part of its contents.
    if (size > 0 && items != nullptr)
        SetArray(sheet, id, kind, ScriptingArrayElementPtr(items, 0, int(kElementBytes[kind])), size_t(size));
}

// The elements of an array property, null with length 0 when absent.
const void* FindArray(const PropertyValueSheet* sheet, int32_t id, int kind, int32_t* length)
{
    *length = 0;
    // A null sheet is treated like a missing property, so the readers built on this need no test
    // of their own.
    const int32_t entry = sheet != nullptr ? sheet->Find(kind, FastPropertyName{id}) : -1;
    if (entry < 0)
        return nullptr;
    const void* values = sheet->GetArray(entry, length);
    // Keeps the pair consistent: a null result never comes with a nonzero length, which
    // GetArrayToList relies on before its memcpy.
    if (values == nullptr)
        *length = 0;
    return values;
}

// Returns a fresh managed copy, so script changes to the array do not reach the sheet. An absent
// or empty property gives null, not an empty array.
ScriptingArrayPtr GetArrayToManaged(const PropertyValueSheet* sheet, int32_t id, int kind)
{
    int32_t length = 0;
    const void* values = FindArray(sheet, id, kind, &length);
    if (values == nullptr || length == 0)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(ElementClass(kind), uintptr_t(length));
    // Copies only if the allocation gave an array. Two matrices, for example, move 2 * 64 = 128
    // bytes.
    if (array != nullptr)
        memcpy(ScriptingArrayElementPtr(array, 0, int(kElementBytes[kind])), values,
               size_t(length) * kElementBytes[kind]);
    return array;
}

// Fills a list supplied by the caller, resizing it to the property's length first so that the copy
// fits exactly.
void GetArrayToList(const PropertyValueSheet* sheet, int32_t id, int kind, ScriptingObjectPtr list)
{
    int32_t length = 0;
    const void* values = FindArray(sheet, id, kind, &length);
    // This runs even for a missing property: the length is then 0 and the list is resized to 0, so
    // old elements are not mistaken for a result.
    ScriptingArrayPtr items = ResizeScriptingList(list, ElementClass(kind), uintptr_t(length));
    // A resize that yields no backing array is reported as a null "values" argument.
    if (items == nullptr)
    {
        RaiseArgumentNullException("values");
        return;
    }
    // With length 0 the source pointer may be null, so both the element address and the copy are
    // skipped.
    if (length > 0)
        memcpy(ScriptingArrayElementPtr(items, 0, int(kElementBytes[kind])), values,
               size_t(length) * kElementBytes[kind]);
}

// A missing float reads as 0, so callers cannot tell it from a property set to 0.
float FindFloat(const PropertyValueSheet* sheet, int32_t id)
{
    const int32_t entry = sheet != nullptr ? sheet->Find(kShaderPropFloat, FastPropertyName{id}) : -1;
    return entry >= 0 ? sheet->GetFloat(entry) : 0.0f;
}

// The sheet keeps a device texture id rather than an object, so the texture has to be looked up
// again by that id before its managed wrapper can be returned.
ScriptingObjectPtr FindTexture(const PropertyValueSheet* sheet, int32_t id)
{
    const int32_t entry = sheet != nullptr ? sheet->Find(kShaderPropTexture, FastPropertyName{id}) : -1;
    // Id 0 counts as no texture, even when the property has an entry.
    if (entry < 0 || sheet->GetTexture(entry).textureID == 0)
        return nullptr;
    Texture* texture = Texture::FindTextureByID(DeviceTextureId{sheet->GetTexture(entry).textureID});
    // An id that no longer leads to a texture gives null, the same answer as a property that was
    // not set.
    return texture != nullptr ? GetScriptingWrapper(texture) : nullptr;
}

// Used by the global and the block texture setters: the wrapper is resolved to its native object
// first, then cast to Texture.
const Texture* TextureOf(ScriptingObjectPtr wrapper)
{
    return ObjectCast<Texture>(ScriptingObjectGetNativeObject(wrapper));
}

// ---- SorviEngine.Shader ----

int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    // Registered on first use; short ASCII names without allocating.
    return ScriptingStringToPropertyName(name).index;
}

// Single floats and textures go through the global setter functions, whereas the array calls below
// write into the global sheet directly.
void Shader_SetGlobalFloatImpl(int32_t id, float value)
{
    SetGlobalShaderFloat(id, value);
}
float Shader_GetGlobalFloatImpl(int32_t id)
{
    return FindFloat(&GetGlobalProperties(), id);
}
void Shader_SetGlobalTextureImpl(int32_t id, ScriptingObjectPtr texture)
{
    SetGlobalShaderTexture(id, TextureOf(texture));
}
ScriptingObjectPtr Shader_GetGlobalTextureImpl(int32_t id)
{
    return FindTexture(&GetGlobalProperties(), id);
}
// One body serves the three array kinds. The kind is a template argument, so every kind has its
// own function address for the binding table and the script passes only the id and values.
template <int Kind> void Shader_SetGlobalArrayImpl(int32_t id, ScriptingArrayPtr values)
{
    SetArrayFromManaged(&GetGlobalProperties(), id, Kind, values);
}
template <int Kind> void Shader_SetGlobalArrayImplList(int32_t id, ScriptingObjectPtr values)
{
    SetArrayFromList(&GetGlobalProperties(), id, Kind, values);
}
template <int Kind> ScriptingArrayPtr Shader_GetGlobalArrayImpl(int32_t id)
{
    return GetArrayToManaged(&GetGlobalProperties(), id, Kind);
}
template <int Kind> void Shader_GetGlobalArrayImplList(int32_t id, ScriptingObjectPtr values)
{
    GetArrayToList(&GetGlobalProperties(), id, Kind, values);
}

// ---- SorviEngine.MaterialPropertyBlock ----

void MaterialPropertyBlock_InitBlock(ScriptingObjectPtr self)
{
    // The sheet is made only when the field is still null. A second call keeps the existing sheet;
    // replacing it would lose the pointer needed to release it.
    if (self != nullptr && PeekBlock(self) == nullptr)
        StoreBlock(self, new PropertyValueSheet(kMemShader));
}
// Uses PeekBlock, not Block, so destroying a block that has no sheet does nothing and raises
// nothing.
void MaterialPropertyBlock_DestroyBlock(ScriptingObjectPtr self)
{
    if (PropertyValueSheet* sheet = PeekBlock(self))
    {
        // The field is cleared before the release, so the object does not hold a pointer to a
        // sheet it has given up, and a repeated call finds null.
        StoreBlock(self, nullptr);
        sheet->Release();
    }
}
// A block without a sheet raises through Block and then reports itself as empty.
bool MaterialPropertyBlock_get_isEmpty(ScriptingObjectPtr self)
{
    PropertyValueSheet* sheet = Block(self);
    return sheet == nullptr || sheet->GetEntryCount() == 0;
}
void MaterialPropertyBlock_Clear(ScriptingObjectPtr self)
{
    if (PropertyValueSheet* sheet = Block(self))
        sheet->Clear(true);
}
void MaterialPropertyBlock_SetFloatImpl(ScriptingObjectPtr self, int32_t id, float value)
{
    if (PropertyValueSheet* sheet = Block(self))
        sheet->SetFloat(FastPropertyName{id}, value);
}
void MaterialPropertyBlock_SetVectorImpl(ScriptingObjectPtr self, int32_t id, const Vector4f* value)
{
    if (PropertyValueSheet* sheet = Block(self))
        sheet->SetVector(FastPropertyName{id}, *value);
}
// A colour takes the same path as a vector apart from the kSetGamma flag, so sending it through
// SetVectorImpl would drop that mark.
void MaterialPropertyBlock_SetColorImpl(ScriptingObjectPtr self, int32_t id, const Vector4f* value)
{
    if (PropertyValueSheet* sheet = Block(self))
        sheet->SetVector(FastPropertyName{id}, *value, PropertyValueSheet::kSetGamma);
}
void MaterialPropertyBlock_SetMatrixImpl(ScriptingObjectPtr self, int32_t id, const Matrix4x4f* value)
{
    if (PropertyValueSheet* sheet = Block(self))
        sheet->SetMatrix(FastPropertyName{id}, *value);
}
void MaterialPropertyBlock_SetTextureImpl(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr texture)
{
    // The sheet test comes first, so the texture wrapper is not resolved when the block has no
    // sheet.
    if (PropertyValueSheet* sheet = Block(self))
        sheet->SetTexture(FastPropertyName{id}, TextureOf(texture));
}
template <int Kind>
void MaterialPropertyBlock_SetArrayImpl(ScriptingObjectPtr self, int32_t id, ScriptingArrayPtr values)
{
    // Stopping at a missing sheet means that a null array does not raise a second exception on top
    // of the one from Block.
    if (PropertyValueSheet* sheet = Block(self))
        SetArrayFromManaged(sheet, id, Kind, values);
}
template <int Kind>
void MaterialPropertyBlock_SetArrayImplList(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr values)
{
    if (PropertyValueSheet* sheet = Block(self))
        SetArrayFromList(sheet, id, Kind, values);
}
float MaterialPropertyBlock_GetFloatImpl(ScriptingObjectPtr self, int32_t id)
{
    return FindFloat(Block(self), id);
}
// The result goes through a pointer that is written before anything can fail, so a missing sheet
// or property leaves a defined zero vector.
void MaterialPropertyBlock_GetVectorImpl(ScriptingObjectPtr self, int32_t id, Vector4f* out)
{
    *out = Vector4f(0, 0, 0, 0);
    const PropertyValueSheet* sheet = Block(self);
    const int32_t entry = sheet != nullptr ? sheet->Find(kShaderPropVector, FastPropertyName{id}) : -1;
    if (entry >= 0)
        *out = sheet->GetVector(entry);
}
// A missing matrix reads as identity, unlike a missing float or vector, which reads as zero.
void MaterialPropertyBlock_GetMatrixImpl(ScriptingObjectPtr self, int32_t id, Matrix4x4f* out)
{
    out->SetIdentity();
    const PropertyValueSheet* sheet = Block(self);
    const int32_t entry = sheet != nullptr ? sheet->Find(kShaderPropMatrix, FastPropertyName{id}) : -1;
    if (entry >= 0)
        *out = sheet->GetMatrix(entry);
}
ScriptingObjectPtr MaterialPropertyBlock_GetTextureImpl(ScriptingObjectPtr self, int32_t id)
{
    return FindTexture(Block(self), id);
}
template <int Kind> ScriptingArrayPtr MaterialPropertyBlock_GetArrayImpl(ScriptingObjectPtr self, int32_t id)
{
    return GetArrayToManaged(Block(self), id, Kind);
}
template <int Kind>
void MaterialPropertyBlock_GetArrayImplList(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr values)
{
    // The test matters although GetArrayToList accepts a null sheet: without it, a missing record
    // would go on to resize the caller's list to 0.
    if (const PropertyValueSheet* sheet = Block(self))
        GetArrayToList(sheet, id, Kind, values);
}

// One row of the table: the managed method's full name, written Namespace.Class::Method, and the
// address of the function that serves it.
struct Binding
{
    const char* name;
    const void* function;
};

// Erases the signature so that unlike functions fit one table. No type check remains after this,
// so each function's parameters must agree exactly with the managed declaration.
template <class F> const void* Fn(F f)
{
    return reinterpret_cast<const void*>(f);
}

// Rows with INTERNAL_CALL_ in the name serve the functions that take or return a vector, colour or
// matrix through a pointer. Array functions appear once per kind, and the template argument must
// agree with the Float, Vector or Matrix in the name.
const Binding kBindings[] = {
    {"SorviEngine.Shader::PropertyToID", Fn(&Shader_PropertyToID)},
    {"SorviEngine.Shader::SetGlobalFloatImpl", Fn(&Shader_SetGlobalFloatImpl)},
    {"SorviEngine.Shader::GetGlobalFloatImpl", Fn(&Shader_GetGlobalFloatImpl)},
    {"SorviEngine.Shader::SetGlobalTextureImpl", Fn(&Shader_SetGlobalTextureImpl)},
    {"SorviEngine.Shader::GetGlobalTextureImpl", Fn(&Shader_GetGlobalTextureImpl)},
    {"SorviEngine.Shader::SetGlobalFloatArrayImpl", Fn(&Shader_SetGlobalArrayImpl<kShaderPropFloat>)},
    {"SorviEngine.Shader::SetGlobalVectorArrayImpl", Fn(&Shader_SetGlobalArrayImpl<kShaderPropVector>)},
    {"SorviEngine.Shader::SetGlobalMatrixArrayImpl", Fn(&Shader_SetGlobalArrayImpl<kShaderPropMatrix>)},
    {"SorviEngine.Shader::SetGlobalFloatArrayImplList", Fn(&Shader_SetGlobalArrayImplList<kShaderPropFloat>)},
    {"SorviEngine.Shader::SetGlobalVectorArrayImplList", Fn(&Shader_SetGlobalArrayImplList<kShaderPropVector>)},
    {"SorviEngine.Shader::SetGlobalMatrixArrayImplList", Fn(&Shader_SetGlobalArrayImplList<kShaderPropMatrix>)},
    {"SorviEngine.Shader::GetGlobalFloatArrayImpl", Fn(&Shader_GetGlobalArrayImpl<kShaderPropFloat>)},
    {"SorviEngine.Shader::GetGlobalVectorArrayImpl", Fn(&Shader_GetGlobalArrayImpl<kShaderPropVector>)},
    {"SorviEngine.Shader::GetGlobalMatrixArrayImpl", Fn(&Shader_GetGlobalArrayImpl<kShaderPropMatrix>)},
    {"SorviEngine.Shader::GetGlobalFloatArrayImplList", Fn(&Shader_GetGlobalArrayImplList<kShaderPropFloat>)},
    {"SorviEngine.Shader::GetGlobalVectorArrayImplList", Fn(&Shader_GetGlobalArrayImplList<kShaderPropVector>)},
    {"SorviEngine.Shader::GetGlobalMatrixArrayImplList", Fn(&Shader_GetGlobalArrayImplList<kShaderPropMatrix>)},
    {"SorviEngine.MaterialPropertyBlock::InitBlock", Fn(&MaterialPropertyBlock_InitBlock)},
    {"SorviEngine.MaterialPropertyBlock::DestroyBlock", Fn(&MaterialPropertyBlock_DestroyBlock)},
    {"SorviEngine.MaterialPropertyBlock::get_isEmpty", Fn(&MaterialPropertyBlock_get_isEmpty)},
    {"SorviEngine.MaterialPropertyBlock::Clear", Fn(&MaterialPropertyBlock_Clear)},
    {"SorviEngine.MaterialPropertyBlock::SetFloatImpl", Fn(&MaterialPropertyBlock_SetFloatImpl)},
    {"SorviEngine.MaterialPropertyBlock::INTERNAL_CALL_SetVectorImpl", Fn(&MaterialPropertyBlock_SetVectorImpl)},
    {"SorviEngine.MaterialPropertyBlock::INTERNAL_CALL_SetColorImpl", Fn(&MaterialPropertyBlock_SetColorImpl)},
    {"SorviEngine.MaterialPropertyBlock::INTERNAL_CALL_SetMatrixImpl", Fn(&MaterialPropertyBlock_SetMatrixImpl)},
    {"SorviEngine.MaterialPropertyBlock::SetTextureImpl", Fn(&MaterialPropertyBlock_SetTextureImpl)},
    {"SorviEngine.MaterialPropertyBlock::SetFloatArrayImpl", Fn(&MaterialPropertyBlock_SetArrayImpl<kShaderPropFloat>)},
    {"SorviEngine.MaterialPropertyBlock::SetVectorArrayImpl",
     Fn(&MaterialPropertyBlock_SetArrayImpl<kShaderPropVector>)},
    {"SorviEngine.MaterialPropertyBlock::SetMatrixArrayImpl",
     Fn(&MaterialPropertyBlock_SetArrayImpl<kShaderPropMatrix>)},
    {"SorviEngine.MaterialPropertyBlock::SetFloatArrayImplList",
     Fn(&MaterialPropertyBlock_SetArrayImplList<kShaderPropFloat>)},
    {"SorviEngine.MaterialPropertyBlock::SetVectorArrayImplList",
     Fn(&MaterialPropertyBlock_SetArrayImplList<kShaderPropVector>)},
    {"SorviEngine.MaterialPropertyBlock::SetMatrixArrayImplList",
     Fn(&MaterialPropertyBlock_SetArrayImplList<kShaderPropMatrix>)},
    {"SorviEngine.MaterialPropertyBlock::GetFloatImpl", Fn(&MaterialPropertyBlock_GetFloatImpl)},
    {"SorviEngine.MaterialPropertyBlock::INTERNAL_CALL_GetVectorImpl", Fn(&MaterialPropertyBlock_GetVectorImpl)},
    {"SorviEngine.MaterialPropertyBlock::INTERNAL_CALL_GetMatrixImpl", Fn(&MaterialPropertyBlock_GetMatrixImpl)},
    {"SorviEngine.MaterialPropertyBlock::GetTextureImpl", Fn(&MaterialPropertyBlock_GetTextureImpl)},
    {"SorviEngine.MaterialPropertyBlock::GetFloatArrayImpl", Fn(&MaterialPropertyBlock_GetArrayImpl<kShaderPropFloat>)},
    {"SorviEngine.MaterialPropertyBlock::GetVectorArrayImpl",
     Fn(&MaterialPropertyBlock_GetArrayImpl<kShaderPropVector>)},
    {"SorviEngine.MaterialPropertyBlock::GetMatrixArrayImpl",
     Fn(&MaterialPropertyBlock_GetArrayImpl<kShaderPropMatrix>)},
    {"SorviEngine.MaterialPropertyBlock::GetFloatArrayImplList",
     Fn(&MaterialPropertyBlock_GetArrayImplList<kShaderPropFloat>)},
    {"SorviEngine.MaterialPropertyBlock::GetVectorArrayImplList",
     Fn(&MaterialPropertyBlock_GetArrayImplList<kShaderPropVector>)},
    {"SorviEngine.MaterialPropertyBlock::GetMatrixArrayImplList",
     Fn(&MaterialPropertyBlock_GetArrayImplList<kShaderPropMatrix>)},
};

// The bindings as the null-ended pair of tables the core binding list takes.
struct BindingTables
{
    // Counted from the table itself, so a new row needs no other change.
    static constexpr size_t kCount = sizeof(kBindings) / sizeof(kBindings[0]);
    // Both arrays have one slot more than there are rows. The empty initialiser nulls it and the
    // constructor does not fill it, which leaves the end mark.
    const char* names[kCount + 1] = {};
    const void* functions[kCount + 1] = {};
    BindingTables()
    {
        // Names and functions share an index, so entry i of one array belongs to entry i of the
        // other.
        for (size_t i = 0; i < kCount; ++i)
        {
            names[i] = kBindings[i].name;
            functions[i] = kBindings[i].function;
        }
    }
};
} // namespace

void ProvideShaderPropertyBindings()
{
    // Built on the first call and kept for the life of the program, so the arrays stay valid after
    // this function returns.
    static const BindingTables tables;
    ProvideCoreBindingFunctions(tables.names, tables.functions);
}
