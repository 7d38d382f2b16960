/*
 * Moves the device options through a templated Transfer on each struct, so one member list serves
 * whatever transfer function is passed in. VRSettings::Transfer hands over its four device blocks
 * in a fixed order with an Align after each, and each block then passes its own fields. The order
 * of these calls and the places of the aligns define the layout of the data, so changing either
 * one breaks agreement with data stored in the old layout.
 */
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Serialize/TransferProtocol.h"

// The per-device options of the virtual-reality devices a build may target,
// stored with the player settings. The player stores them and reads none.
struct VRSettings
{
    struct DeviceNone
    {
        // There are no options to move; the cast to void only keeps the unused parameter from
        // raising a warning.
        static const char* GetTypeString() { return "DeviceNone"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer) { (void)transfer; }
    };
    struct Cardboard
    {
        int32_t depthFormat = 0;
        bool enableTransitionView = false;
        static const char* GetTypeString() { return "Google"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(depthFormat, "depthFormat");
            // The align comes before the bool here, not after it as in Daydream; the bool is
            // followed by the Align that VRSettings::Transfer makes after this block.
            transfer.Align();
            transfer.Transfer(enableTransitionView, "enableTransitionView");
        }
    };
    struct Daydream
    {
        int32_t depthFormat = 0;
        bool useSustainedPerformanceMode = false;
        // Cardboard answers the same type string, so only the member names "cardboard" and
        // "daydream" tell the two blocks apart.
        static const char* GetTypeString() { return "Google"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(depthFormat, "depthFormat");
            transfer.Transfer(useSustainedPerformanceMode, "useSustainedPerformanceMode");
            transfer.Align();
        }
    };
    struct HoloLens
    {
        int32_t depthFormat = 1;
        static const char* GetTypeString() { return "HoloLens"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(depthFormat, "depthFormat");
        }
    };

    DeviceNone none;
    Cardboard cardboard;
    Daydream daydream;
    HoloLens hololens;

    static const char* GetTypeString() { return "VRSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(none, "none");
        transfer.Align();
        transfer.Transfer(cardboard, "cardboard");
        transfer.Align();
        transfer.Transfer(daydream, "daydream");
        transfer.Align();
        transfer.Transfer(hololens, "hololens");
        transfer.Align();
    }
};
