// The script side of playable graphs: handles to graphs, playables and
// outputs, held by value; the native side checks every handle it is given.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace SorviEngine
{
    // What an animation state can play.
    public partial class Motion : Object
    {
    }

    public sealed partial class AnimationClip : Motion
    {
    }

    // The component that plays animation on its game object.
    public sealed partial class Animator : Behaviour
    {
    }
}

namespace SorviEngine.Experimental.Director
{
    public enum PlayState
    {
        Paused = 0,
        Playing = 1,
    }

    // The frame information handed to script playable callbacks.
    [StructLayout(LayoutKind.Sequential)]
    public struct FrameData
    {
        internal ulong m_FrameID;
        internal double m_DeltaTime;
        internal float m_Weight;
        internal float m_EffectiveWeight;
        internal float m_EffectiveSpeed;
        internal int m_Flags;

        public ulong frameId { get { return m_FrameID; } }
        public float deltaTime { get { return (float)m_DeltaTime; } }
        public float weight { get { return m_Weight; } }
        public float effectiveWeight { get { return m_EffectiveWeight; } }
        public float effectiveSpeed { get { return m_EffectiveSpeed; } }
        public bool evaluate { get { return (m_Flags & 1) != 0; } }
        public bool seekOccurred { get { return (m_Flags & 2) != 0; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct PlayableHandle
    {
        internal IntPtr m_Handle;
        internal int m_Version;

        public static PlayableHandle Null { get { return new PlayableHandle(); } }
        public bool IsValid() { return INTERNAL_CALL_IsValidInternal(ref this); }
        public object GetObject() { return INTERNAL_CALL_GetScriptInstance(ref this); }
        public void SetObject(object instance) { INTERNAL_CALL_SetScriptInstance(ref this, instance); }
        public Type GetPlayableType() { return INTERNAL_CALL_GetPlayableTypeOf(ref this); }
        public bool canChangeInputs { get { return INTERNAL_CALL_CanChangeInputsInternal(ref this); } }
        public bool canSetWeights { get { return INTERNAL_CALL_CanSetWeightsInternal(ref this); } }
        public bool canDestroy { get { return INTERNAL_CALL_CanDestroyInternal(ref this); } }
        public PlayState playState
        {
            get { return INTERNAL_CALL_GetPlayStateInternal(ref this); }
            set { INTERNAL_CALL_SetPlayStateInternal(ref this, value); }
        }
        public double speed
        {
            get { return INTERNAL_CALL_GetSpeedInternal(ref this); }
            set { INTERNAL_CALL_SetSpeedInternal(ref this, value); }
        }
        public double time
        {
            get { return INTERNAL_CALL_GetTimeInternal(ref this); }
            set { INTERNAL_CALL_SetTimeInternal(ref this, value); }
        }
        public double duration
        {
            get { return INTERNAL_CALL_GetDurationInternal(ref this); }
            set { INTERNAL_CALL_SetDurationInternal(ref this, value); }
        }
        public bool isDone
        {
            get { return INTERNAL_CALL_InternalGetDone(ref this); }
            set { INTERNAL_CALL_InternalSetDone(ref this, value); }
        }
        public PlayableGraph graph
        {
            get
            {
                PlayableGraph g = new PlayableGraph();
                INTERNAL_CALL_GetGraphInternal(ref this, ref g);
                return g;
            }
        }
        public int inputCount
        {
            get { return INTERNAL_CALL_GetInputCountInternal(ref this); }
            set { INTERNAL_CALL_SetInputCountInternal(ref this, value); }
        }
        public int outputCount
        {
            get { return INTERNAL_CALL_GetOutputCountInternal(ref this); }
            set { INTERNAL_CALL_SetOutputCountInternal(ref this, value); }
        }
        public PlayableHandle GetInput(int index)
        {
            PlayableHandle h;
            INTERNAL_CALL_GetInputInternal(ref this, index, out h);
            return h;
        }
        public PlayableHandle GetOutput(int index)
        {
            PlayableHandle h;
            INTERNAL_CALL_GetOutputInternal(ref this, index, out h);
            return h;
        }
        public void SetInputWeight(int index, float weight)
        {
            INTERNAL_CALL_SetInputWeightFromIndexInternal(ref this, index, weight);
        }
        public float GetInputWeight(int index) { return INTERNAL_CALL_GetInputWeightFromIndexInternal(ref this, index); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_IsValidInternal(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object INTERNAL_CALL_GetScriptInstance(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetScriptInstance(ref PlayableHandle h, object instance);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Type INTERNAL_CALL_GetPlayableTypeOf(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_CanChangeInputsInternal(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_CanSetWeightsInternal(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_CanDestroyInternal(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern PlayState INTERNAL_CALL_GetPlayStateInternal(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetPlayStateInternal(ref PlayableHandle h, PlayState state);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern double INTERNAL_CALL_GetSpeedInternal(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetSpeedInternal(ref PlayableHandle h, double speed);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern double INTERNAL_CALL_GetTimeInternal(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTimeInternal(ref PlayableHandle h, double time);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern double INTERNAL_CALL_GetDurationInternal(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetDurationInternal(ref PlayableHandle h, double duration);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_InternalGetDone(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_InternalSetDone(ref PlayableHandle h, bool done);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetGraphInternal(ref PlayableHandle h, ref PlayableGraph graph);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_GetInputCountInternal(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_GetOutputCountInternal(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetInputCountInternal(ref PlayableHandle h, int count);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetOutputCountInternal(ref PlayableHandle h, int count);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetInputInternal(ref PlayableHandle h, int index, out PlayableHandle input);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetOutputInternal(ref PlayableHandle h, int index, out PlayableHandle output);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetInputWeightFromIndexInternal(ref PlayableHandle h, int index, float weight);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_GetInputWeightFromIndexInternal(ref PlayableHandle h, int index);
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct PlayableGraph
    {
        internal IntPtr m_Handle;
        internal int m_Version;

        public static PlayableGraph CreateGraph()
        {
            PlayableGraph g = new PlayableGraph();
            InternalCreate(ref g);
            return g;
        }
        public bool IsValid() { return IsValidInternal(ref this); }
        public bool IsDone() { return InternalIsDone(ref this); }
        public void Play() { InternalPlay(ref this); }
        public void Stop() { InternalStop(ref this); }
        public void Destroy() { DestroyInternal(ref this); }
        public int playableCount { get { return InternalPlayableCount(ref this); } }
        public int scriptOutputCount { get { return internalScriptOutputCount(ref this); } }
        public bool GetScriptOutput(int index, out PlayableOutput output)
        {
            output = new PlayableOutput();
            return InternalGetScriptOutput(ref this, index, out output);
        }
        public PlayableHandle CreatePlayable()
        {
            PlayableHandle h;
            INTERNAL_CALL_InternalCreatePlayable(ref this, out h);
            return h;
        }
        public object CreateScriptPlayable(Type type, out PlayableHandle handle)
        {
            handle = new PlayableHandle();
            return INTERNAL_CALL_InternalCreateScriptPlayable(ref this, out handle, type);
        }
        public PlayableOutput CreateScriptOutput(string name)
        {
            PlayableOutput o;
            InternalCreateScriptOutput(ref this, name, out o);
            return o;
        }
        public bool Connect(PlayableHandle source, int sourceOutputPort, PlayableHandle destination, int destinationInputPort)
        {
            return INTERNAL_CALL_ConnectInternal(ref this, ref source, sourceOutputPort, ref destination, destinationInputPort);
        }
        public void Disconnect(PlayableHandle playable, int inputPort) { INTERNAL_CALL_DisconnectInternal(ref this, ref playable, inputPort); }
        public void DestroyPlayable(PlayableHandle playable) { INTERNAL_CALL_InternalDestroyPlayable(ref this, ref playable); }
        public void DestroySubgraph(PlayableHandle playable) { INTERNAL_CALL_InternalDestroySubgraph(ref this, ref playable); }
        public void DestroyOutput(PlayableOutput output) { InternalDestroyOutput(ref this, ref output); }
        public void Evaluate(float deltaTime) { InternalEvaluate(ref this, deltaTime); }
        public void Evaluate() { InternalEvaluate(ref this, 0); }
        public int rootPlayableCount { get { return InternalRootPlayableCount(ref this); } }
        public PlayableHandle GetRootPlayable(int index)
        {
            PlayableHandle h;
            INTERNAL_CALL_InternalGetRootPlayable(ref this, index, out h);
            return h;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalCreate(ref PlayableGraph graph);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool IsValidInternal(ref PlayableGraph graph);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool InternalIsDone(ref PlayableGraph graph);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalPlay(ref PlayableGraph graph);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalStop(ref PlayableGraph graph);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void DestroyInternal(ref PlayableGraph graph);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int InternalPlayableCount(ref PlayableGraph graph);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int internalScriptOutputCount(ref PlayableGraph graph);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool InternalGetScriptOutput(ref PlayableGraph graph, int index, out PlayableOutput output);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_InternalCreatePlayable(ref PlayableGraph graph, out PlayableHandle handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object INTERNAL_CALL_InternalCreateScriptPlayable(ref PlayableGraph graph, out PlayableHandle handle, Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool InternalCreateScriptOutput(ref PlayableGraph graph, string name, out PlayableOutput output);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_ConnectInternal(ref PlayableGraph graph, ref PlayableHandle source, int sourceOutputPort, ref PlayableHandle destination, int destinationInputPort);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DisconnectInternal(ref PlayableGraph graph, ref PlayableHandle playable, int inputPort);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_InternalDestroyPlayable(ref PlayableGraph graph, ref PlayableHandle playable);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_InternalDestroySubgraph(ref PlayableGraph graph, ref PlayableHandle playable);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalDestroyOutput(ref PlayableGraph graph, ref PlayableOutput output);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalEvaluate(ref PlayableGraph graph, float deltaTime);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int InternalRootPlayableCount(ref PlayableGraph graph);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_InternalGetRootPlayable(ref PlayableGraph graph, int index, out PlayableHandle handle);
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct PlayableOutput
    {
        internal IntPtr m_Handle;
        internal int m_Version;

        public bool IsValid() { return IsValidInternal(ref this); }
        public object userData
        {
            get { return GetInternalUserData(ref this); }
            set { SetInternalUserData(ref this, value); }
        }
        public SorviEngine.Object referenceObject
        {
            get { return GetInternalReferenceObject(ref this); }
            set { SetInternalReferenceObject(ref this, value); }
        }
        public PlayableHandle sourcePlayable
        {
            get
            {
                PlayableHandle h;
                INTERNAL_CALL_InternalGetSourcePlayable(ref this, out h);
                return h;
            }
            set { INTERNAL_CALL_InternalSetSourcePlayable(ref this, ref value); }
        }
        public int sourceInputPort
        {
            get { return InternalGetSourceInputPort(ref this); }
            set { InternalSetSourceInputPort(ref this, value); }
        }
        public float weight
        {
            get { return InternalGetWeight(ref this); }
            set { InternalSetWeight(ref this, value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool IsValidInternal(ref PlayableOutput output);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object GetInternalUserData(ref PlayableOutput output);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetInternalUserData(ref PlayableOutput output, object data);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern SorviEngine.Object GetInternalReferenceObject(ref PlayableOutput output);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetInternalReferenceObject(ref PlayableOutput output, SorviEngine.Object target);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_InternalGetSourcePlayable(ref PlayableOutput output, out PlayableHandle handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_InternalSetSourcePlayable(ref PlayableOutput output, ref PlayableHandle handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int InternalGetSourceInputPort(ref PlayableOutput output);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalSetSourceInputPort(ref PlayableOutput output, int port);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float InternalGetWeight(ref PlayableOutput output);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalSetWeight(ref PlayableOutput output, float weight);
    }

    public class Playable
    {
        public PlayableHandle handle;
    }

    // The base of script playables: the engine calls the methods a subclass declares.
    public class ScriptPlayable : Playable
    {
    }

    public class ScriptPlayableOutput
    {
    }

    public class AnimationPlayable : Playable
    {
    }

    public class AnimationClipPlayable : AnimationPlayable
    {
        public static AnimationClip GetAnimationClip(PlayableHandle h) { return INTERNAL_CALL_GetAnimationClip(ref h); }
        public static float GetSpeed(PlayableHandle h) { return INTERNAL_CALL_GetSpeed(ref h); }
        public static void SetSpeed(PlayableHandle h, float speed) { INTERNAL_CALL_SetSpeed(ref h, speed); }
        public static bool GetApplyFootIK(PlayableHandle h) { return INTERNAL_CALL_GetApplyFootIK(ref h); }
        public static void SetApplyFootIK(PlayableHandle h, bool value) { INTERNAL_CALL_SetApplyFootIK(ref h, value); }
        public static bool GetRemoveStartOffset(PlayableHandle h) { return INTERNAL_CALL_GetRemoveStartOffset(ref h); }
        public static void SetRemoveStartOffset(PlayableHandle h, bool value) { INTERNAL_CALL_SetRemoveStartOffset(ref h, value); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern AnimationClip INTERNAL_CALL_GetAnimationClip(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_GetSpeed(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetSpeed(ref PlayableHandle h, float speed);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_GetApplyFootIK(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetApplyFootIK(ref PlayableHandle h, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_GetRemoveStartOffset(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetRemoveStartOffset(ref PlayableHandle h, bool value);
    }

    public class AnimationMixerPlayable : AnimationPlayable
    {
    }

    public class AnimationLayerMixerPlayable : AnimationPlayable
    {
    }

    public class AnimationOffsetPlayable : AnimationPlayable
    {
        public static Vector3 GetPosition(PlayableHandle h)
        {
            Vector3 v;
            INTERNAL_CALL_GetPosition(ref h, out v);
            return v;
        }
        public static void SetPosition(PlayableHandle h, Vector3 v) { INTERNAL_CALL_SetPosition(ref h, ref v); }
        public static Quaternion GetRotation(PlayableHandle h)
        {
            Quaternion q;
            INTERNAL_CALL_GetRotation(ref h, out q);
            return q;
        }
        public static void SetRotation(PlayableHandle h, Quaternion q) { INTERNAL_CALL_SetRotation(ref h, ref q); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetPosition(ref PlayableHandle h, out Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetPosition(ref PlayableHandle h, ref Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetRotation(ref PlayableHandle h, out Quaternion rotation);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetRotation(ref PlayableHandle h, ref Quaternion rotation);
    }

    public partial class AnimatorControllerPlayable : AnimationPlayable
    {
    }

    public static class AnimationPlayableOutput
    {
        public static Animator GetTarget(PlayableOutput output) { return InternalGetTarget(ref output); }
        public static void SetTarget(PlayableOutput output, Animator animator) { InternalSetTarget(ref output, animator); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern Animator InternalGetTarget(ref PlayableOutput output);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalSetTarget(ref PlayableOutput output, Animator animator);
    }

    // Creation of the animation playables and outputs of a graph.
    public static class AnimationPlayableGraphExtensions
    {
        public static PlayableHandle CreateAnimationClipPlayable(this PlayableGraph graph, AnimationClip clip)
        {
            PlayableHandle h = new PlayableHandle();
            INTERNAL_CALL_InternalCreateAnimationClipPlayable(ref graph, clip, ref h);
            return h;
        }
        public static PlayableHandle CreateAnimatorControllerPlayable(this PlayableGraph graph, RuntimeAnimatorController controller)
        {
            PlayableHandle h = new PlayableHandle();
            INTERNAL_CALL_InternalCreateAnimatorControllerPlayable(ref graph, controller, ref h);
            return h;
        }
        public static PlayableHandle CreateAnimationMixerPlayable(this PlayableGraph graph, int inputCount, bool normalizeWeights)
        {
            PlayableHandle h = new PlayableHandle();
            INTERNAL_CALL_InternalCreateAnimationMixerPlayable(ref graph, inputCount, normalizeWeights, ref h);
            return h;
        }
        public static PlayableHandle CreateAnimationLayerMixerPlayable(this PlayableGraph graph)
        {
            PlayableHandle h = new PlayableHandle();
            INTERNAL_CALL_InternalCreateAnimationLayerMixerPlayable(ref graph, ref h);
            return h;
        }
        public static PlayableHandle CreateAnimationOffsetPlayable(this PlayableGraph graph, Vector3 position, Quaternion rotation)
        {
            PlayableHandle h = new PlayableHandle();
            INTERNAL_CALL_InternalCreateAnimationOffsetPlayable(ref graph, ref position, ref rotation, ref h);
            return h;
        }
        public static PlayableHandle CreateAnimationMotionXToDeltaPlayable(this PlayableGraph graph)
        {
            PlayableHandle h = new PlayableHandle();
            INTERNAL_CALL_InternalCreateAnimationMotionXToDeltaPlayable(ref graph, ref h);
            return h;
        }
        public static PlayableOutput CreateAnimationOutput(this PlayableGraph graph, string name, Animator target)
        {
            PlayableOutput o;
            InternalCreateAnimationOutput(ref graph, name, target, out o);
            return o;
        }
        public static int GetAnimationOutputCount(this PlayableGraph graph) { return InternalAnimationOutputCount(ref graph); }
        public static bool GetAnimationOutput(this PlayableGraph graph, int index, out PlayableOutput output)
        {
            return InternalGetAnimationOutput(ref graph, index, out output);
        }
        public static void DestroyAnimationOutput(this PlayableGraph graph, PlayableOutput output) { InternalDestroyOutput(ref graph, ref output); }
        public static void SyncUpdateAndTimeMode(this PlayableGraph graph, Animator animator) { InternalSyncUpdateAndTimeMode(ref graph, animator); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_InternalCreateAnimationClipPlayable(ref PlayableGraph graph, AnimationClip clip, ref PlayableHandle handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_InternalCreateAnimatorControllerPlayable(ref PlayableGraph graph, RuntimeAnimatorController controller, ref PlayableHandle handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_InternalCreateAnimationMixerPlayable(ref PlayableGraph graph, int inputCount, bool normalizeWeights, ref PlayableHandle handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_InternalCreateAnimationLayerMixerPlayable(ref PlayableGraph graph, ref PlayableHandle handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_InternalCreateAnimationOffsetPlayable(ref PlayableGraph graph, ref Vector3 position, ref Quaternion rotation, ref PlayableHandle handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_InternalCreateAnimationMotionXToDeltaPlayable(ref PlayableGraph graph, ref PlayableHandle handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool InternalCreateAnimationOutput(ref PlayableGraph graph, string name, Animator animator, out PlayableOutput output);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int InternalAnimationOutputCount(ref PlayableGraph graph);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool InternalGetAnimationOutput(ref PlayableGraph graph, int index, out PlayableOutput output);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalDestroyOutput(ref PlayableGraph graph, ref PlayableOutput output);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalSyncUpdateAndTimeMode(ref PlayableGraph graph, Animator animator);
    }
}
