#pragma once

#include <cstdint>

// Four edges of a rectangle, in the order left, right, top, bottom: the
// borders, margins, paddings and overflows of GUI styles, and the engine side
// of the scripts' RectOffset.
struct RectOffset
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;
    static const char* GetTypeString() { return "RectOffset"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
};
