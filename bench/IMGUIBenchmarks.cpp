// One GUI frame of 50 buttons through the dispatch (a layout and a repaint
// event, each control drawn with a bordered background) on the null device,
// against the same 50 background draws issued directly through the GUI
// texture drawing call.

#include <vector>

#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIDispatcher.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Rendering/ScreenGUI/GUITextureDrawing.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "bench/BenchSupport.h"

namespace
{
// Times the GUI dispatch against bare texture draws over the same rectangles and background.
// Scene() builds the shared state once: the device, the texture, the style and a registered
// behaviour. DoGUIEvent then reaches ButtonsBehaviour::CallGUI through the registered node, while
// the peer calls DrawGUITextureBordered itself. Both cases call Scene() before their loop, because
// it also sets up the types, the screen and this thread's device.
constexpr int kButtons = 50;

Rectf ButtonRect(int i)
{
    // Five columns by ten rows, 10 units apart. Button 7 is column 2, row 1, so it starts at (270,
    // 50); button 49 ends at (650, 400), inside the 1280 by 720 screen.
    return Rectf(10.0f + float(i % 5) * 130.0f, 10.0f + float(i / 5) * 40.0f, 120.0f, 30.0f);
}

// Fifty buttons in one script with a bordered background.
class ButtonsBehaviour final : public GUIBehaviour
{
public:
    bool CallGUI(int32_t layoutFlag, int32_t skinMode, int32_t displayIndex) override
    {
        // The same id list is handed over for each event, so control ids can carry over from one
        // event to the next.
        return RunGUICall(displayIndex, ids, layoutFlag, skinMode, 0,
                          [&]() -> ScriptingObjectPtr
                          {
                              GUIContext& context = *GetGUIContext(displayIndex);
                              for (int i = 0; i < kButtons; ++i)
                                  clicks += DoButton(context, ButtonRect(i), content, style) ? 1 : 0;
                              return nullptr;
                          });
    }
    ControlIdList& GetGUIIdList() override { return ids; }
    int32_t GetGUIInstanceID() const override { return 0; }
    bool GetGUIUseLayout() const override { return true; }
    uint32_t GetGUIDisplayMask() const override { return 1; }

    // Built from this object's address, so the behaviour must not move while the node is
    // registered.
    GUIBehaviourNode node{this};
    ControlIdList ids;
    GUIContentData content;
    // Not owned: Scene() points it at the style stored beside this behaviour.
    const GUIStyleData* style = nullptr;
    int clicks = 0;
};

struct ButtonScene
{
    NullGfxDevice device{kMemGfxDevice};
    Texture2D* background = nullptr;
    GUIStyleData style;
    ButtonsBehaviour behaviour;
};

ButtonScene& Scene()
{
    // Allocated once and never deleted, so the device and the registered node stay valid through
    // the cleanup at the end of the program.
    static ButtonScene* scene = []
    {
        // The thread and the types are set up first, because the texture produced below needs its
        // class registered.
        CurrentThread::SetAsMainThread();
        SetUpTestTypeSystem(
            [](TypeRegistry& registry)
            {
                Texture::RegisterClass(registry);
                Texture2D::RegisterClass(registry);
                Shader::RegisterClass(registry);
                Material::RegisterClass(registry);
            });
        RunDeferredCreates();
        BuildBuiltinShaderParamNames();
        CreateScreenManager();
        GetScreenManager()->screen.width = 1280;
        GetScreenManager()->screen.height = 720;
        ButtonScene* made = new ButtonScene;
        // The scene's own device becomes this thread's device before the shader state and the
        // texture are created.
        SetGfxDeviceForThread(&made->device);
        CreateShaderGlobalState(false);
        made->background = Object::Produce<Texture2D>();
        made->background->Reset();
        made->background->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1);
        made->background->ApplyWithoutMipMaps();
        // The style names the texture by instance id; the plain pointer is kept for the direct
        // draws.
        made->style.states[0].m_Background = made->background->GetInstanceID();
        // Must match the four border widths of 4 that the direct draws pass, or the two cases
        // would draw different things.
        made->style.offsets[0] = RectOffset{4, 4, 4, 4};
        made->behaviour.style = &made->style;
        // The module has to exist before the behaviour can be registered through its interface.
        IMGUIModuleInitialize();
        GetIMGUIInterface()->RegisterBehaviour(made->behaviour.node);
        Bench::AtEnd([] { IMGUIModuleCleanup(); });
        return made;
    }();
    return *scene;
}

const bool s_Registered = []
{
    const char* name = "imgui: 50 buttons, layout and repaint through DoGUIEvent";
    Bench::Register(name, Bench::kOurs,
                    [](benchmark::State& state)
                    {
                        ButtonScene& scene = Scene();
                        for (auto _ : state)
                        {
                            // A fresh record for each frame, so nothing carries over from the
                            // previous one. The type is set after Init, which would otherwise be
                            // free to overwrite it.
                            InputEventRecord repaint;
                            repaint.Init(0);
                            repaint.type = 7;
                            DoGUIEvent(repaint, false);
                        }
                        // One record per button must remain however many frames ran. More than 50
                        // would mean that ids were made anew between events, fewer that some
                        // buttons were not reached.
                        if (scene.behaviour.ids.records.size() != size_t(kButtons))
                            return Bench::Fail(state, "the buttons did not keep their ids");
                    });
    Bench::Register(
        name, "direct GUI texture draws",
        [](benchmark::State& state)
        {
            ButtonScene& scene = Scene();
            for (auto _ : state)
                for (int i = 0; i < kButtons; ++i)
                    DrawGUITextureBordered(ButtonRect(i), scene.background, 4, 4, 4, 4, ColorRGBA32(255, 255, 255, 255),
                                           nullptr, -1);
        },
        "<= 3");
    return true;
}();
} // namespace
