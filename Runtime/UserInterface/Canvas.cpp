#include "Runtime/UserInterface/Canvas.h"

Canvas::Canvas(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void Canvas::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Canvas>(registry, {223, "Canvas", "UI"});
}

const Canvas& Canvas::GetRootCanvas() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

int Canvas::GetEffectiveRenderMode() const
{
    const Canvas& root = GetRootCanvas();
    if (root.m_RenderMode == kRenderModeCamera)
    {
        const Object* camera = ResolvePPtr(root.m_Camera.GetInstanceID());
        if (camera == nullptr || !camera->IsKindOf(TypeOf<Camera>()))
            return kRenderModeOverlay;
    }
    return root.m_RenderMode;
}

PPtr<Camera> Canvas::GetWorldCamera() const
{
    return GetRootCanvas().m_Camera;
}

float Canvas::GetScaleFactor() const
{
    return GetRootCanvas().m_ScaleFactor;
}

int16_t Canvas::GetSortingOrder() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverrideSorting)
        canvas = canvas->m_ParentCanvas;
    return canvas->m_SortingOrder;
}
