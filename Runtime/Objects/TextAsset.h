#pragma once

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/NamedObject.h"

// A named asset holding a text and the path it came from; also the base of
// script assets.
class TextAsset : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static void RegisterClass(TypeRegistry& registry);

    TextAsset(MemoryLabel label, ObjectCreationMode mode);
    ~TextAsset() override;

    virtual void SetText(const char* text) { SetText(text, false); }
    // Stores the text. Unless skipValidation is set, a text the scripting
    // runtime cannot turn into a managed string keeps only its bytes below 127.
    // Always true.
    virtual bool SetText(const char* text, bool skipValidation);
    // The text as scripts see it; empty by default (script assets override it).
    virtual const char* GetScriptText() const { return ""; }

    const String& GetText() const { return m_Script; }
    const String& GetPathName() const { return m_PathName; }
    void SetPathName(const char* path) { m_PathName.Assign(path); }

protected:
    String m_PathName;
    String m_Script;
};

template <class TransferFunction> void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", 0x4000001);
    transfer.Transfer(m_PathName, "m_PathName", 1);
}
