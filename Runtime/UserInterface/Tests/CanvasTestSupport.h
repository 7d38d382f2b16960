/*
 * Collects raw pointers to the objects a test makes and destroys them backwards, so a nested
 * canvas goes before the parent it was given.
 */
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/UserInterface/Canvas.h"

// Makes canvases and other objects for a test and destroys them afterwards, last made first.
class CanvasTest : public ::testing::Test
{
protected:
    // A subclass that overrides this must call it or destroy m_Objects itself; nothing else here
    // frees them.
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectInstance(*it);
    }
    template <class T> T* Make()
    {
        // Neither reset nor awakened here.
        T* object = Object::Produce<T>();
        m_Objects.push_back(object);
        return object;
    }
    Canvas* MakeCanvas(Canvas* parent, int16_t order, bool overrideSorting = false)
    {
        Canvas* canvas = Make<Canvas>();
        canvas->SetRenderMode(Canvas::kRenderModeOverlay);
        canvas->SetParentCanvas(parent);
        canvas->SetSortingOrder(order);
        canvas->SetOverrideSorting(overrideSorting);
        return canvas;
    }

    std::vector<Object*> m_Objects;
};
