#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/UserInterface/Text/GeneratedTextCache.h"

class TypeRegistry;

// What the text module offers the immediate-mode GUI, in operation order.
class TextRenderingInterface
{
public:
    virtual ~TextRenderingInterface() = default;
    virtual GeneratedText* GetGeneratedText(const GeneratedTextKey& key) = 0;
    virtual Vector2f GetCursorPosition(const GeneratedText& text, const Rectf& rect, int32_t index) = 0;
    virtual int32_t GetCursorIndex(const GeneratedText& text, const Rectf& rect, const Vector2f& point) = 0;
    virtual void FlushTextGenerators() = 0;
    virtual int32_t CountCharactersThatFit(FontImpl& font, const uint16_t* chars, int32_t count, float width,
                                           int32_t size, int32_t style) = 0;
};

// Registers Font, GUIText and TextMesh and the module's initialise and
// clean-up steps (the script bindings register from modules/TextRendering).
void RegisterTextRenderingModule(TypeRegistry& registry);

namespace TextRenderingModule
{
// Installs the interface and the font callbacks.
void Initialize();
// Removes them and drops every generated text.
void Cleanup();
} // namespace TextRenderingModule

// The per-frame purge of generated texts (the text module's frame hook).
void FlushUnusedTextGenerators();
// Makes the purge the frame hook, from the area's registration.
void InstallTextRenderingPlayerLoopHook();
// Drops every generated text.
void FlushTextGenerators();
// True for character codes of 32 and above.
bool IsPrintableCharacter(uint32_t code);
