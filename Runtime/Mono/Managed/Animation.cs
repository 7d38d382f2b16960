// The script side of the animation classes' stored settings.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    // When a legacy Animation animates.
    public enum AnimationCullingType
    {
        AlwaysAnimate = 0,
        BasedOnRenderers = 1,
    }

    public sealed partial class AnimationClip : Motion
    {
        public extern bool legacy
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool humanMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public void AddEvent(AnimationEvent evt) { AddEventInternal(evt); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void AddEventInternal(object evt);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SampleAnimation(GameObject go, float time);
    }

    // How an Animator animates while its renderers are not visible.
    public enum AnimatorCullingMode
    {
        AlwaysAnimate = 0,
        CullUpdateTransforms = 1,
        CullCompletely = 2,
    }

    public sealed partial class Animator : Behaviour
    {
        public extern bool isOptimizable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isHuman { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool hasRootMotion { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float humanScale { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float leftFeetBottomHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float rightFeetBottomHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Transform avatarRoot { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AnimatorCullingMode cullingMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool fireEvents
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float playbackTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public void Rebind() { Rebind(true); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Rebind(bool writeDefaultValues);

        public extern RuntimeAnimatorController runtimeAnimatorController
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public void SetFloat(string name, float value) { SetFloatString(name, value); }
        public float GetFloat(string name) { return GetFloatString(name); }
        public void SetBool(string name, bool value) { SetBoolString(name, value); }
        public bool GetBool(string name) { return GetBoolString(name); }
        public void SetInteger(string name, int value) { SetIntegerString(name, value); }
        public int GetInteger(string name) { return GetIntegerString(name); }
        public void SetTrigger(string name) { SetTriggerString(name); }
        public void ResetTrigger(string name) { ResetTriggerString(name); }
        public AnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex)
        {
            AnimatorStateInfo info;
            GetCurrentAnimatorStateInfo(layerIndex, out info);
            return info;
        }
        public AnimatorStateInfo GetNextAnimatorStateInfo(int layerIndex)
        {
            AnimatorStateInfo info;
            GetNextAnimatorStateInfo(layerIndex, out info);
            return info;
        }
        public AnimatorTransitionInfo GetAnimatorTransitionInfo(int layerIndex)
        {
            AnimatorTransitionInfo info;
            GetAnimatorTransitionInfo(layerIndex, out info);
            return info;
        }
        public void Play(string stateName, int layer = -1, float normalizedTime = float.NegativeInfinity)
        {
            Play(StringToHash(stateName), layer, normalizedTime);
        }
        public void PlayInFixedTime(string stateName, int layer = -1, float fixedTime = float.NegativeInfinity)
        {
            PlayInFixedTime(StringToHash(stateName), layer, fixedTime);
        }
        public void CrossFade(string stateName, float transitionDuration, int layer = -1,
                              float normalizedTime = float.NegativeInfinity)
        {
            CrossFade(StringToHash(stateName), transitionDuration, layer, normalizedTime);
        }
        public void CrossFadeInFixedTime(string stateName, float transitionDuration, int layer = -1,
                                         float fixedTime = 0.0f)
        {
            CrossFadeInFixedTime(StringToHash(stateName), transitionDuration, layer, fixedTime);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Play(int stateNameHash, int layer = -1, float normalizedTime = float.NegativeInfinity);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void PlayInFixedTime(int stateNameHash, int layer = -1, float fixedTime = float.NegativeInfinity);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CrossFade(int stateNameHash, float transitionDuration, int layer = -1,
                                     float normalizedTime = float.NegativeInfinity);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CrossFadeInFixedTime(int stateNameHash, float transitionDuration, int layer = -1,
                                                float fixedTime = 0.0f);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string GetLayerName(int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetLayerIndex(string layerName);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool HasState(int layerIndex, int stateID);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string ResolveHash(int hash);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsBoneTransform(Transform transform);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string GetStats();
        internal bool CheckIfInIKPass() { return CheckIfInIKPassInternal(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool CheckIfInIKPassInternal();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetCurrentAnimatorStateInfo(int layerIndex, out AnimatorStateInfo info);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetNextAnimatorStateInfo(int layerIndex, out AnimatorStateInfo info);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetAnimatorTransitionInfo(int layerIndex, out AnimatorTransitionInfo info);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsInTransition(int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetLayerWeight(int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetLayerWeight(int layerIndex, float weight);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Update(float deltaTime);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetFloatString(string name, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float GetFloatString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetBoolString(string name, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool GetBoolString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetIntegerString(string name, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern int GetIntegerString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetTriggerString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void ResetTriggerString(string name);
    }

    // What an Animator runs: a controller asset or an override of one.
    public partial class RuntimeAnimatorController : Object
    {
    }

    public sealed partial class AnimatorOverrideController : RuntimeAnimatorController
    {
    }

    // The legacy animation component.
    public sealed partial class Animation : Behaviour
    {
        public extern AnimationCullingType cullingType
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool animatePhysics
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern AnimationClip clip
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool playAutomatically
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern WrapMode wrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool animateOnlyIfVisible
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool isPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Bounds localBounds
        {
            get { Bounds value; INTERNAL_get_localBounds(out value); return value; }
            set { INTERNAL_set_localBounds(ref value); }
        }

        public void Stop() { INTERNAL_CALL_Stop(this); }
        public void Stop(string name) { Internal_StopByName(name); }
        public void Rewind(string name) { Internal_RewindByName(name); }
        public void Rewind() { INTERNAL_CALL_Rewind(this); }
        public void Sample() { INTERNAL_CALL_Sample(this); }
        public void SyncLayer(int layer) { INTERNAL_CALL_SyncLayer(this, layer); }
        public AnimationState this[string name] { get { return GetState(name); } }
        public bool Play() { return PlayDefaultAnimation(PlayMode.StopSameLayer); }
        public bool Play(PlayMode mode) { return PlayDefaultAnimation(mode); }
        public bool Play(string animation) { return Play(animation, PlayMode.StopSameLayer); }
        public void CrossFade(string animation) { CrossFade(animation, 0.3f, PlayMode.StopSameLayer); }
        public void CrossFade(string animation, float fadeLength) { CrossFade(animation, fadeLength, PlayMode.StopSameLayer); }
        public void Blend(string animation) { Blend(animation, 1.0f, 0.3f); }
        public void Blend(string animation, float targetWeight) { Blend(animation, targetWeight, 0.3f); }
        public AnimationState CrossFadeQueued(string animation)
        {
            return CrossFadeQueued(animation, 0.3f, QueueMode.CompleteOthers, PlayMode.StopSameLayer);
        }
        public AnimationState PlayQueued(string animation)
        {
            return PlayQueued(animation, QueueMode.CompleteOthers, PlayMode.StopSameLayer);
        }
        public void AddClip(AnimationClip clip, string newName) { AddClip(clip, newName, -2147483648, 2147483647, false); }
        public void AddClip(AnimationClip clip, string newName, int firstFrame, int lastFrame)
        {
            AddClip(clip, newName, firstFrame, lastFrame, false);
        }
        public void RemoveClip(string clipName) { RemoveClip2(clipName); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Stop(Animation self);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_StopByName(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_RewindByName(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Rewind(Animation self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Sample(Animation self);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsPlaying(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool Play(string animation, PlayMode mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CrossFade(string animation, float fadeLength, PlayMode mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Blend(string animation, float targetWeight, float fadeLength);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationState CrossFadeQueued(string animation, float fadeLength, QueueMode queue, PlayMode mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationState PlayQueued(string animation, QueueMode queue, PlayMode mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddClip(AnimationClip clip, string newName, int firstFrame, int lastFrame, bool addLoopFrame);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RemoveClip(AnimationClip clip);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void RemoveClip2(string clipName);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetClipCount();
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool PlayDefaultAnimation(PlayMode mode);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern AnimationState GetState(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern AnimationState GetStateAtIndex(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern int GetStateCount();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localBounds(out Bounds value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_localBounds(ref Bounds value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SyncLayer(Animation self, int layer);
    }

    public enum PlayMode { StopSameLayer = 0, StopAll = 4 }
    public enum QueueMode { CompleteOthers = 0, PlayNow = 2 }
    public enum AnimationBlendMode { Blend = 0, Additive = 1 }

    // One clip played by a legacy Animation; the state belongs to the component.
    public sealed class AnimationState
    {
        internal IntPtr m_Ptr;

        AnimationState() { }

        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float weight
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern WrapMode wrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float normalizedTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float speed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float normalizedSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float length { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int layer
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern AnimationClip clip { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern AnimationBlendMode blendMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public void AddMixingTransform(Transform mix) { AddMixingTransform(mix, true); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void AddMixingTransform(Transform mix, bool recursive);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RemoveMixingTransform(Transform mix);
    }
}
