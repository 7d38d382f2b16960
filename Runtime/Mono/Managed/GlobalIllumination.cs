// The script side of realtime GI settings, the internal GI debug view and
// the occlusion area and portal components.
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public sealed partial class DynamicGI
    {
        public static extern float indirectScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float updateThreshold { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool synchronousMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UpdateEnvironment();
        public static void SetEmissive(Renderer renderer, Color color) { INTERNAL_CALL_SetEmissive(renderer, ref color); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetEmissive(Renderer renderer, ref Color color);
    }

    public partial class OcclusionArea
    {
        public Vector3 center { get { Vector3 v; INTERNAL_get_center(out v); return v; } set { INTERNAL_set_center(ref value); } }
        public Vector3 size { get { Vector3 v; INTERNAL_get_size(out v); return v; } set { INTERNAL_set_size(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_center(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_size(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_size(ref Vector3 value);
    }

    public partial class OcclusionPortal
    {
        public extern bool open { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}

namespace SorviEngineInternal
{
    public static partial class GIDebugVisualisation
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ResetRuntimeInputTextures();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void PlayCycleMode();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void PauseCycleMode();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void StopCycleMode();
        public static extern bool cycleMode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool pauseCycleMode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int texType { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CycleSkipInstances(int skip);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CycleSkipSystems(int skip);
    }
}
