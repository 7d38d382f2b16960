/*
 * Connects text generation and the fonts to the rest of the runtime through one interface object
 * and a few registered callbacks. Registration queues Initialize, which builds the object and
 * publishes it with SetTextRenderingInterface. Calls through it are forwarded to a free function,
 * the generated text or the font, so the object holds no state of its own. Cleanup undoes those
 * steps. Generated texts are purged by the frame hook, and dropped altogether when graphics
 * resources are released or the module is cleaned up.
 */
#include "Runtime/UserInterface/Text/TextRenderingModule.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/UserInterface/Text/Font.h"
#include "Runtime/UserInterface/Text/GUIText.h"
#include "Runtime/UserInterface/Text/TextMesh.h"

namespace
{
// The module's answers: the generated text cache and the fonts.
class TextRenderingModuleInterface final : public TextRenderingInterface
{
public:
    GeneratedText* GetGeneratedText(const GeneratedTextKey& key) override;
    Vector2f GetCursorPosition(const GeneratedText& text, const Rectf& rect, int32_t index) override;
    int32_t GetCursorIndex(const GeneratedText& text, const Rectf& rect, const Vector2f& point) override;
    void FlushTextGenerators() override;
    int32_t CountCharactersThatFit(FontImpl& font, const uint16_t* chars, int32_t count, float width, int32_t size,
                                   int32_t style) override;
};

TextRenderingModuleInterface* s_Interface = nullptr;
} // namespace

GeneratedText* TextRenderingModuleInterface::GetGeneratedText(const GeneratedTextKey& key)
{
    // The leading :: selects the free function. Without it the name would resolve to this method,
    // which would then call itself without end.
    return ::GetGeneratedText(key);
}

Vector2f TextRenderingModuleInterface::GetCursorPosition(const GeneratedText& text, const Rectf& rect, int32_t index)
{
    return text.GetCursorPosition(rect, index);
}

int32_t TextRenderingModuleInterface::GetCursorIndex(const GeneratedText& text, const Rectf& rect,
                                                     const Vector2f& point)
{
    return text.GetCursorIndex(rect, point);
}

void TextRenderingModuleInterface::FlushTextGenerators()
{
    ::FlushTextGenerators();
}

int32_t TextRenderingModuleInterface::CountCharactersThatFit(FontImpl& font, const uint16_t* chars, int32_t count,
                                                             float width, int32_t size, int32_t style)
{
    return font.CountCharactersThatFit(chars, count, width, size, style);
}

void FlushUnusedTextGenerators()
{
    PurgeUnusedGeneratedTexts();
}

void InstallTextRenderingPlayerLoopHook()
{
    SetPlayerLoopHook(PlayerLoopHook::kTextModuleFrame, &FlushUnusedTextGenerators);
}

void FlushTextGenerators()
{
    DropAllGeneratedTexts();
}

bool IsPrintableCharacter(uint32_t code)
{
    // The test is on the number alone: 31 gives false, 32 (the space) gives true, and so does 127
    // (delete).
    return code >= 32;
}

void TextRenderingModule::Initialize()
{
    // Placement new into labelled memory means this object must not go through delete. Cleanup
    // calls the destructor itself and frees the block under the same label.
    void* memory = LabelAlloc(sizeof(TextRenderingModuleInterface), 16, kMemFont, 0, __FILE__, __LINE__);
    s_Interface = new (memory) TextRenderingModuleInterface();
    SetTextRenderingInterface(s_Interface);
    GetGlobalCallbacks().graphicsResourcesReleased.Register(&FlushTextGenerators);
    GetGlobalCallbacks().graphicsCapsReady.Register(&RebuildAllDynamicFonts);
}

void TextRenderingModule::Cleanup()
{
    if (s_Interface != nullptr)
    {
        // The interface is withdrawn before the object is destroyed, so callers cannot fetch a
        // pointer to a dead object in between.
        SetTextRenderingInterface(nullptr);
        s_Interface->~TextRenderingModuleInterface();
        LabelFree(s_Interface, kMemFont);
        s_Interface = nullptr;
    }
    GetGlobalCallbacks().graphicsResourcesReleased.Unregister(&FlushTextGenerators);
    GetGlobalCallbacks().graphicsCapsReady.Unregister(&RebuildAllDynamicFonts);
    // Called directly because the callback was unregistered just above, and outside the null
    // check, so the texts are dropped even when no interface was installed.
    FlushTextGenerators();
}

void RegisterTextRenderingModule(TypeRegistry& registry)
{
    Font::RegisterClass(registry);
    GUIText::RegisterClass(registry);
    TextMesh::RegisterClass(registry);
    AddModuleInitializeStep(&TextRenderingModule::Initialize);
    GetModuleCallbacks().cleanup.Register(&TextRenderingModule::Cleanup);
}
