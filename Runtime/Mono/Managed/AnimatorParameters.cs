// The script side of controller parameters by hash and the parameter lists,
// of the controller playable driven from scripts, and of the override
// controller asset.
using System;
using System.Runtime.CompilerServices;
using SorviEngine.Experimental.Director;

namespace SorviEngine
{
    public enum AnimatorControllerParameterType
    {
        Float = 1,
        Int = 3,
        Bool = 4,
        Trigger = 9,
    }

    // One parameter of a controller, as the controller declares it.
    public sealed class AnimatorControllerParameter
    {
        internal string m_Name = "";
        internal AnimatorControllerParameterType m_Type;
        internal float m_DefaultFloat;
        internal int m_DefaultInt;
        internal bool m_DefaultBool;

        public string name { get { return m_Name; } }
        public int nameHash { get { return Animator.StringToHash(m_Name); } }
        public AnimatorControllerParameterType type { get { return m_Type; } set { m_Type = value; } }
        public float defaultFloat { get { return m_DefaultFloat; } set { m_DefaultFloat = value; } }
        public int defaultInt { get { return m_DefaultInt; } set { m_DefaultInt = value; } }
        public bool defaultBool { get { return m_DefaultBool; } set { m_DefaultBool = value; } }
    }

    public sealed partial class Animator
    {
        public void SetFloat(string name, float value, float dampTime, float deltaTime)
        {
            SetFloatStringDamp(name, value, dampTime, deltaTime);
        }
        public void SetFloat(int id, float value) { SetFloatID(id, value); }
        public void SetFloat(int id, float value, float dampTime, float deltaTime)
        {
            SetFloatIDDamp(id, value, dampTime, deltaTime);
        }
        public float GetFloat(int id) { return GetFloatID(id); }
        public void SetBool(int id, bool value) { SetBoolID(id, value); }
        public bool GetBool(int id) { return GetBoolID(id); }
        public void SetInteger(int id, int value) { SetIntegerID(id, value); }
        public int GetInteger(int id) { return GetIntegerID(id); }
        public void SetTrigger(int id) { SetTriggerID(id); }
        public void ResetTrigger(int id) { ResetTriggerID(id); }
        public bool IsParameterControlledByCurve(string name) { return IsParameterControlledByCurveString(name); }
        public bool IsParameterControlledByCurve(int id) { return IsParameterControlledByCurveID(id); }

        public extern AnimatorControllerParameter[] parameters { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int parameterCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetFloatID(int id, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float GetFloatID(int id);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetBoolID(int id, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool GetBoolID(int id);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetIntegerID(int id, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern int GetIntegerID(int id);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetTriggerID(int id);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void ResetTriggerID(int id);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool IsParameterControlledByCurveString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool IsParameterControlledByCurveID(int id);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetFloatStringDamp(string name, float value, float dampTime, float deltaTime);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetFloatIDDamp(int id, float value, float dampTime, float deltaTime);
    }

    // The transition a layer is in.
    [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Sequential)]
    public struct AnimatorTransitionInfo
    {
        int m_FullPath;
        int m_UserName;
        int m_Name;
        float m_NormalizedTime;
        bool m_AnyState;
        int m_TransitionType;

        public int fullPathHash { get { return m_FullPath; } }
        public int userNameHash { get { return m_UserName; } }
        public int nameHash { get { return m_Name; } }
        public float normalizedTime { get { return m_NormalizedTime; } }
        public bool anyState { get { return m_AnyState; } }
        public bool IsName(string name) { return Animator.StringToHash(name) == m_Name || Animator.StringToHash(name) == m_FullPath; }
        public bool IsUserName(string name) { return Animator.StringToHash(name) == m_UserName; }
    }

    // A controller that plays another controller's states with some clips replaced.
    public sealed partial class AnimatorOverrideController : RuntimeAnimatorController
    {
        public AnimatorOverrideController() { Internal_CreateAnimatorOverrideController(this, null); }
        public AnimatorOverrideController(RuntimeAnimatorController controller)
        {
            Internal_CreateAnimatorOverrideController(this, controller);
        }

        public extern RuntimeAnimatorController runtimeAnimatorController
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int overridesCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public AnimationClip this[string name]
        {
            get { return Internal_GetClipByName(name, true); }
            set { Internal_SetClipByName(name, value); }
        }
        public AnimationClip this[AnimationClip clip]
        {
            get { return Internal_GetClip(clip, true); }
            set { Internal_SetClip(clip, value, true); }
        }
        // The stored override of a clip, or the clip itself without one.
        public AnimationClip GetStoredClip(AnimationClip clip) { return Internal_GetClip(clip, false); }
        public AnimationClip GetOriginalClip(int index) { return Internal_GetOriginalClip(index); }
        public AnimationClip GetOverrideClip(AnimationClip originalClip) { return Internal_GetOverrideClip(originalClip); }
        public void SetClip(AnimationClip originalClip, AnimationClip overrideClip, bool notify)
        {
            Internal_SetClip(originalClip, overrideClip, notify);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SendNotification();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CreateAnimatorOverrideController(AnimatorOverrideController self,
                                                                     RuntimeAnimatorController controller);
        [MethodImpl(MethodImplOptions.InternalCall)] extern AnimationClip Internal_GetClipByName(string name, bool returnEffectiveClip);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetClipByName(string name, AnimationClip clip);
        [MethodImpl(MethodImplOptions.InternalCall)] extern AnimationClip Internal_GetClip(AnimationClip originalClip, bool returnEffectiveClip);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetClip(AnimationClip originalClip, AnimationClip overrideClip, bool notify);
        [MethodImpl(MethodImplOptions.InternalCall)] extern AnimationClip Internal_GetOriginalClip(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] extern AnimationClip Internal_GetOverrideClip(AnimationClip originalClip);
    }
}

namespace SorviEngine.Experimental.Director
{
    // A controller running inside a script's graph; failed parameter calls warn.
    public partial class AnimatorControllerPlayable
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int StringToHash(string name);
        public static RuntimeAnimatorController GetAnimatorController(PlayableHandle h)
        {
            return INTERNAL_CALL_GetAnimatorControllerInternal(ref h);
        }
        public static void SetFloat(PlayableHandle h, string name, float value) { INTERNAL_CALL_SetFloatString(ref h, name, value); }
        public static void SetFloat(PlayableHandle h, int id, float value) { INTERNAL_CALL_SetFloatID(ref h, id, value); }
        public static float GetFloat(PlayableHandle h, string name) { return INTERNAL_CALL_GetFloatString(ref h, name); }
        public static float GetFloat(PlayableHandle h, int id) { return INTERNAL_CALL_GetFloatID(ref h, id); }
        public static void SetBool(PlayableHandle h, string name, bool value) { INTERNAL_CALL_SetBoolString(ref h, name, value); }
        public static void SetBool(PlayableHandle h, int id, bool value) { INTERNAL_CALL_SetBoolID(ref h, id, value); }
        public static bool GetBool(PlayableHandle h, string name) { return INTERNAL_CALL_GetBoolString(ref h, name); }
        public static bool GetBool(PlayableHandle h, int id) { return INTERNAL_CALL_GetBoolID(ref h, id); }
        public static void SetInteger(PlayableHandle h, string name, int value) { INTERNAL_CALL_SetIntegerString(ref h, name, value); }
        public static void SetInteger(PlayableHandle h, int id, int value) { INTERNAL_CALL_SetIntegerID(ref h, id, value); }
        public static int GetInteger(PlayableHandle h, string name) { return INTERNAL_CALL_GetIntegerString(ref h, name); }
        public static int GetInteger(PlayableHandle h, int id) { return INTERNAL_CALL_GetIntegerID(ref h, id); }
        public static void SetTrigger(PlayableHandle h, string name) { INTERNAL_CALL_SetTriggerString(ref h, name); }
        public static void SetTrigger(PlayableHandle h, int id) { INTERNAL_CALL_SetTriggerID(ref h, id); }
        public static void ResetTrigger(PlayableHandle h, string name) { INTERNAL_CALL_ResetTriggerString(ref h, name); }
        public static void ResetTrigger(PlayableHandle h, int id) { INTERNAL_CALL_ResetTriggerID(ref h, id); }
        public static bool IsParameterControlledByCurve(PlayableHandle h, string name)
        {
            return INTERNAL_CALL_IsParameterControlledByCurveString(ref h, name);
        }
        public static bool IsParameterControlledByCurve(PlayableHandle h, int id)
        {
            return INTERNAL_CALL_IsParameterControlledByCurveID(ref h, id);
        }
        public static int GetParameterCount(PlayableHandle h) { return INTERNAL_CALL_GetParameterCountInternal(ref h); }
        public static AnimatorControllerParameter[] GetParameters(PlayableHandle h)
        {
            return INTERNAL_CALL_GetParametersArrayInternal(ref h);
        }
        public static int GetLayerCount(PlayableHandle h) { return INTERNAL_CALL_GetLayerCountInternal(ref h); }
        public static string GetLayerName(PlayableHandle h, int layerIndex) { return INTERNAL_CALL_GetLayerNameInternal(ref h, layerIndex); }
        public static int GetLayerIndex(PlayableHandle h, string layerName) { return INTERNAL_CALL_GetLayerIndexInternal(ref h, layerName); }
        public static float GetLayerWeight(PlayableHandle h, int layerIndex) { return INTERNAL_CALL_GetLayerWeightInternal(ref h, layerIndex); }
        public static void SetLayerWeight(PlayableHandle h, int layerIndex, float weight)
        {
            INTERNAL_CALL_SetLayerWeightInternal(ref h, layerIndex, weight);
        }
        public static AnimatorStateInfo GetCurrentAnimatorStateInfo(PlayableHandle h, int layerIndex)
        {
            AnimatorStateInfo info;
            INTERNAL_CALL_GetCurrentAnimatorStateInfoInternal(ref h, layerIndex, out info);
            return info;
        }
        public static AnimatorStateInfo GetNextAnimatorStateInfo(PlayableHandle h, int layerIndex)
        {
            AnimatorStateInfo info;
            INTERNAL_CALL_GetNextAnimatorStateInfoInternal(ref h, layerIndex, out info);
            return info;
        }
        public static AnimatorTransitionInfo GetAnimatorTransitionInfo(PlayableHandle h, int layerIndex)
        {
            AnimatorTransitionInfo info;
            INTERNAL_CALL_GetAnimatorTransitionInfoInternal(ref h, layerIndex, out info);
            return info;
        }
        public static AnimatorClipInfo[] GetCurrentAnimatorClipInfo(PlayableHandle h, int layerIndex)
        {
            return INTERNAL_CALL_GetCurrentAnimatorClipInfoInternal(ref h, layerIndex);
        }
        public static AnimatorClipInfo[] GetNextAnimatorClipInfo(PlayableHandle h, int layerIndex)
        {
            return INTERNAL_CALL_GetNextAnimatorClipInfoInternal(ref h, layerIndex);
        }
        public static void GetCurrentAnimatorClipInfo(PlayableHandle h, int layerIndex,
                                                      System.Collections.Generic.List<AnimatorClipInfo> clips)
        {
            INTERNAL_CALL_GetAnimatorClipInfoInternal(ref h, layerIndex, true, clips);
        }
        public static void GetNextAnimatorClipInfo(PlayableHandle h, int layerIndex,
                                                   System.Collections.Generic.List<AnimatorClipInfo> clips)
        {
            INTERNAL_CALL_GetAnimatorClipInfoInternal(ref h, layerIndex, false, clips);
        }
        public static int GetCurrentAnimatorClipInfoCount(PlayableHandle h, int layerIndex)
        {
            return INTERNAL_CALL_GetAnimatorClipInfoCountInternal(ref h, layerIndex, true);
        }
        public static int GetNextAnimatorClipInfoCount(PlayableHandle h, int layerIndex)
        {
            return INTERNAL_CALL_GetAnimatorClipInfoCountInternal(ref h, layerIndex, false);
        }
        public static bool IsInTransition(PlayableHandle h, int layerIndex) { return INTERNAL_CALL_IsInTransitionInternal(ref h, layerIndex); }
        public static bool HasState(PlayableHandle h, int layerIndex, int stateID) { return INTERNAL_CALL_HasStateInternal(ref h, layerIndex, stateID); }
        internal static string ResolveHash(PlayableHandle h, int hash) { return INTERNAL_CALL_ResolveHashInternal(ref h, hash); }
        public static void CrossFade(PlayableHandle h, int stateNameHash, float transitionDuration, int layer = -1,
                                     float normalizedTime = float.NegativeInfinity)
        {
            INTERNAL_CALL_CrossFadeInternal(ref h, stateNameHash, transitionDuration, layer, normalizedTime);
        }
        public static void CrossFadeInFixedTime(PlayableHandle h, int stateNameHash, float transitionDuration, int layer = -1,
                                                float fixedTime = 0.0f)
        {
            INTERNAL_CALL_CrossFadeInFixedTimeInternal(ref h, stateNameHash, transitionDuration, layer, fixedTime);
        }
        public static void Play(PlayableHandle h, int stateNameHash, int layer = -1, float normalizedTime = float.NegativeInfinity)
        {
            INTERNAL_CALL_PlayInternal(ref h, stateNameHash, layer, normalizedTime);
        }
        public static void PlayInFixedTime(PlayableHandle h, int stateNameHash, int layer = -1, float fixedTime = float.NegativeInfinity)
        {
            INTERNAL_CALL_PlayInFixedTimeInternal(ref h, stateNameHash, layer, fixedTime);
        }

        public static T GetBehaviour<T>(PlayableHandle h) where T : StateMachineBehaviour
        {
            return INTERNAL_CALL_GetBehaviourInternal(ref h, typeof(T)) as T;
        }
        public static T[] GetBehaviours<T>(PlayableHandle h) where T : StateMachineBehaviour
        {
            return INTERNAL_CALL_GetBehavioursInternal(ref h, typeof(T)) as T[];
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern RuntimeAnimatorController INTERNAL_CALL_GetAnimatorControllerInternal(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetFloatString(ref PlayableHandle h, string name, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetFloatID(ref PlayableHandle h, int id, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_GetFloatString(ref PlayableHandle h, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_GetFloatID(ref PlayableHandle h, int id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetBoolString(ref PlayableHandle h, string name, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetBoolID(ref PlayableHandle h, int id, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_GetBoolString(ref PlayableHandle h, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_GetBoolID(ref PlayableHandle h, int id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetIntegerString(ref PlayableHandle h, string name, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetIntegerID(ref PlayableHandle h, int id, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_GetIntegerString(ref PlayableHandle h, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_GetIntegerID(ref PlayableHandle h, int id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTriggerString(ref PlayableHandle h, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTriggerID(ref PlayableHandle h, int id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ResetTriggerString(ref PlayableHandle h, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_ResetTriggerID(ref PlayableHandle h, int id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_IsParameterControlledByCurveString(ref PlayableHandle h, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_IsParameterControlledByCurveID(ref PlayableHandle h, int id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_GetParameterCountInternal(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern AnimatorControllerParameter[] INTERNAL_CALL_GetParametersArrayInternal(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_GetLayerCountInternal(ref PlayableHandle h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string INTERNAL_CALL_GetLayerNameInternal(ref PlayableHandle h, int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_GetLayerIndexInternal(ref PlayableHandle h, string layerName);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_GetLayerWeightInternal(ref PlayableHandle h, int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetLayerWeightInternal(ref PlayableHandle h, int layerIndex, float weight);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetCurrentAnimatorStateInfoInternal(ref PlayableHandle h, int layerIndex, out AnimatorStateInfo info);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetNextAnimatorStateInfoInternal(ref PlayableHandle h, int layerIndex, out AnimatorStateInfo info);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetAnimatorTransitionInfoInternal(ref PlayableHandle h, int layerIndex, out AnimatorTransitionInfo info);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern AnimatorClipInfo[] INTERNAL_CALL_GetCurrentAnimatorClipInfoInternal(ref PlayableHandle h, int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern AnimatorClipInfo[] INTERNAL_CALL_GetNextAnimatorClipInfoInternal(ref PlayableHandle h, int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetAnimatorClipInfoInternal(ref PlayableHandle h, int layerIndex, bool isCurrent, object clips);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_GetAnimatorClipInfoCountInternal(ref PlayableHandle h, int layerIndex, bool current);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_IsInTransitionInternal(ref PlayableHandle h, int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_HasStateInternal(ref PlayableHandle h, int layerIndex, int stateID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string INTERNAL_CALL_ResolveHashInternal(ref PlayableHandle h, int hash);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_CrossFadeInternal(ref PlayableHandle h, int stateNameHash, float transitionDuration, int layer, float normalizedTime);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_CrossFadeInFixedTimeInternal(ref PlayableHandle h, int stateNameHash, float transitionDuration, int layer, float fixedTime);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_PlayInternal(ref PlayableHandle h, int stateNameHash, int layer, float normalizedTime);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_PlayInFixedTimeInternal(ref PlayableHandle h, int stateNameHash, int layer, float fixedTime);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern StateMachineBehaviour INTERNAL_CALL_GetBehaviourInternal(ref PlayableHandle h, Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Array INTERNAL_CALL_GetBehavioursInternal(ref PlayableHandle h, Type type);
    }
}
