// A 200-character label requested 1,000 times a frame through the
// generated-text cache, against a direct layout pass per request (what every
// request would cost without the cache).

#include <vector>

#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/UserInterface/Text/Font.h"
#include "Runtime/UserInterface/Text/GeneratedTextCache.h"
#include "Runtime/UserInterface/Text/TextMeshGenerator.h"
#include "bench/BenchSupport.h"

namespace
{
// Times one fixed label in two ways: by asking GetGeneratedText for it with an unchanging key, and
// by building and running a new TextMeshGenerator for each request. Both sides share the font and
// text that Scene makes on its first call, ahead of the timed loops. The registration at the end
// runs during static initialisation and only hands over the two callbacks, so the engine setup
// waits until a benchmark runs.
constexpr int kRequestsPerFrame = 1000;
constexpr size_t kLabelLength = 200;

// Both sides hand out raw pointers into this scene, so its text must not be resized or moved while
// a key or a generator uses it.
struct LabelScene
{
    Font* font = nullptr;
    std::vector<uint16_t> text;
};

// A static font of every printable ASCII character (advances 6 to 12) and
// a label of words from them.
LabelScene& Scene()
{
    static LabelScene scene = []
    {
        // The thread and the type registry come first, so that Font is a registered class by the
        // time one is produced.
        CurrentThread::SetAsMainThread();
        SetUpTestTypeSystem(
            [](TypeRegistry& registry)
            {
                Texture::RegisterClass(registry);
                Texture2D::RegisterClass(registry);
                Shader::RegisterClass(registry);
                Material::RegisterClass(registry);
                Mesh::RegisterClass(registry);
                Font::RegisterClass(registry);
            });
        LabelScene made;
        made.font = Object::Produce<Font>();
        made.font->Reset();
        made.font->SetFontSize(16);
        made.font->SetLineSpacing(19);
        // 15 above the baseline and 4 below it add up to the line spacing of 19.
        made.font->GetImpl().m_Ascent = 15;
        made.font->GetImpl().m_Descent = -4;
        DynamicArray<CharacterInfo> infos{kMemTempAlloc};
        for (uint16_t c = 32; c < 127; ++c)
        {
            CharacterInfo info;
            info.index = c;
            // The advance follows the character code: 'a' (97) gives 6 + 6 = 12, a space (32)
            // gives 6 + 4 = 10.
            info.advance = float(6 + c % 7);
            info.vert = Rectf(0, 12, info.advance, -14);
            // The codes lie on a grid of 16 columns and 8 rows: 'A' (65) is in column 1, row 4, so
            // its cell starts at (1/16, 4/8). The inner c / 16 has to stay an integer division to
            // give whole rows.
            info.uv = Rectf(float(c % 16) / 16, float(c / 16) / 8, 1.0f / 16, 1.0f / 8);
            infos.PushBack(info);
        }
        made.font->GetImpl().SetCharacterInfos(infos);
        Bench::Random random(53);
        // Each seventh character is a space, which makes six-letter words: 200 characters hold 28
        // spaces and end in a word of four letters.
        for (size_t i = 0; i < kLabelLength; ++i)
            made.text.push_back(i % 7 == 6 ? uint16_t(' ') : uint16_t('a' + random.Next() % 26));
        Bench::AtEnd([] { DropAllGeneratedTexts(); });
        return made;
    }();
    return scene;
}

GeneratedTextKey LabelKey(LabelScene& scene)
{
    GeneratedTextKey key;
    key.text = scene.text.data();
    key.length = scene.text.size();
    key.font = &scene.font->GetImpl();
    key.anchor = 4;
    key.pixelCorrect = true;
    return key;
}

const bool s_Registered = []
{
    const char* name = "text: 200-character label, 1,000 requests a frame";
    Bench::Register(name, Bench::kOurs,
                    [](benchmark::State& state)
                    {
                        LabelScene& scene = Scene();
                        const GeneratedTextKey key = LabelKey(scene);
                        // This untimed request checks that the label can be served at all, and
                        // means the timed ones repeat a key already asked for.
                        if (GetGeneratedText(key) == nullptr)
                            return Bench::Fail(state, "the cache gave no text");
                        for (auto _ : state)
                            for (int i = 0; i < kRequestsPerFrame; ++i)
                                benchmark::DoNotOptimize(GetGeneratedText(key));
                    });
    Bench::Register(
        name, "direct TextMeshGenerator",
        [](benchmark::State& state)
        {
            LabelScene& scene = Scene();
            for (auto _ : state)
                for (int i = 0; i < kRequestsPerFrame; ++i)
                {
                    DynamicArray<UIVertex> vertices{kMemTempAlloc};
                    // Room for four vertices per character and for one character more: (200 + 1) *
                    // 4 = 804.
                    vertices.Resize((scene.text.size() + 1) * 4);
                    TextMeshSettings settings;
                    settings.text = scene.text.data();
                    settings.length = scene.text.size();
                    settings.font = &scene.font->GetImpl();
                    settings.pixelRounding = true;
                    TextMeshGenerator generator(settings, vertices);
                    generator.Prepare();
                    int32_t flags = 0;
                    benchmark::DoNotOptimize(generator.Generate(flags));
                }
        },
        "<= 0.1");
    return true;
}();
} // namespace
