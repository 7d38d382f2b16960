// The script side of light probes: the baked probes and their
// interpolation, light probe groups and light probe proxy volumes.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public sealed partial class LightProbes
    {
        public static void GetInterpolatedProbe(Vector3 position, Renderer renderer, out Rendering.SphericalHarmonicsL2 probe)
        {
            INTERNAL_CALL_GetInterpolatedProbe(ref position, renderer, out probe);
        }
        public extern Vector3[] positions { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Rendering.SphericalHarmonicsL2[] bakedProbes { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int count { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int cellCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetInterpolatedProbe(ref Vector3 position, Renderer renderer, out Rendering.SphericalHarmonicsL2 probe);
    }

    public sealed partial class LightProbeGroup : Behaviour
    {
        public extern Vector3[] probePositions { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public sealed partial class LightProbeProxyVolume : Behaviour
    {
        public enum ResolutionMode { Automatic = 0, Custom = 1 }
        public enum BoundingBoxMode { AutomaticLocal = 0, AutomaticWorld = 1, Custom = 2 }
        public enum ProbePositionMode { CellCorner = 0, CellCenter = 1 }
        public enum RefreshMode { Automatic = 0, EveryFrame = 1, ViaScripting = 2 }

        public static extern bool isFeatureSupported { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Bounds boundsGlobal { get { Bounds b; INTERNAL_get_boundsGlobal(out b); return b; } }
        public Vector3 sizeCustom { get { Vector3 v; INTERNAL_get_sizeCustom(out v); return v; } set { INTERNAL_set_sizeCustom(ref value); } }
        public Vector3 originCustom { get { Vector3 v; INTERNAL_get_originCustom(out v); return v; } set { INTERNAL_set_originCustom(ref value); } }
        public extern BoundingBoxMode boundingBoxMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern ResolutionMode resolutionMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern ProbePositionMode probePositionMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RefreshMode refreshMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float probeDensity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int gridResolutionX { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int gridResolutionY { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int gridResolutionZ { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Update();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_boundsGlobal(out Bounds value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_sizeCustom(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_sizeCustom(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_originCustom(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_originCustom(ref Vector3 value);
    }
}
