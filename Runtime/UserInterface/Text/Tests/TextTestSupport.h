#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/UserInterface/Text/Font.h"
#include "Runtime/UserInterface/Text/FontFaces.h"
#include "Runtime/UserInterface/Text/GeneratedTextCache.h"

// The DejaVu fonts of fonts-dejavu-core.
inline const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* const kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

inline std::vector<uint8_t> ReadFontFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline std::vector<uint16_t> UTF16(const std::string& ascii)
{
    return std::vector<uint16_t>(ascii.begin(), ascii.end());
}

// Makes fonts and other objects and destroys them afterwards, last made
// first; drops the generated texts the test left and starts FreeType when
// the class callbacks did not.
class TextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (GetFreeTypeLibrary() == nullptr)
        {
            StartTextModule();
            m_StartedTextModule = true;
        }
    }
    void TearDown() override
    {
        DropAllGeneratedTexts();
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectInstance(*it);
        if (m_StartedTextModule)
            StopTextModule();
    }
    template <class T> T* Make()
    {
        T* object = Object::Produce<T>();
        m_Objects.push_back(object);
        return object;
    }
    // A dynamic font embedding the file, with its own atlas texture.
    Font* MakeDynamicFont(const char* path, std::vector<String> names, int32_t size)
    {
        Font* font = Make<Font>();
        font->Reset();
        font->SetFontSize(size);
        font->SetTexture(Make<Texture2D>());
        FontImpl& impl = font->GetImpl();
        impl.m_ConvertCase = kDynamicFontConvertCase;
        impl.m_FontNames = std::move(names);
        const std::vector<uint8_t> bytes = ReadFontFile(path);
        impl.SetFontData(bytes.data(), bytes.size());
        font->OnCreatedOrLoaded(kAwakeModeLoaded);
        return font;
    }
    // A static font whose characters 'A'.. have the given advances (quads
    // as wide), at size 10 with ascent 10 and descent 0.
    Font* MakeStaticFont(const std::vector<float>& advances, uint16_t first = 'A')
    {
        Font* font = Make<Font>();
        font->Reset();
        font->SetFontSize(10);
        font->SetLineSpacing(12);
        font->GetImpl().m_Ascent = 10;
        font->GetImpl().m_Descent = 0;
        DynamicArray<CharacterInfo> infos{kMemTempAlloc};
        for (size_t i = 0; i < advances.size(); ++i)
        {
            CharacterInfo info;
            info.index = uint32_t(first + i);
            info.advance = advances[i];
            info.vert = Rectf(0, 10, advances[i], -10);
            info.uv = Rectf(0, 0, 0.1f, 0.1f);
            infos.PushBack(info);
        }
        font->GetImpl().SetCharacterInfos(infos);
        return font;
    }

    std::vector<Object*> m_Objects;
    bool m_StartedTextModule = false;
};
