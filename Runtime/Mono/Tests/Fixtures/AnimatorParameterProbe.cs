// Scripts that reach controller parameters by hash, drive a controller
// playable of their own graph and override a controller's clips; each check
// writes one line the tests compare.
using System;
using System.Text;
using SorviEngine;
using SorviEngine.Experimental.Director;

namespace GameCode
{
    public static class AnimatorParameterProbe
    {
        // The Animator runs a controller with the parameters Speed (float,
        // 0.25), Go (trigger), Count (int) and Flag (bool).
        public static string AnimatorCalls(Animator a)
        {
            StringBuilder log = new StringBuilder();
            Action<string> line = text => log.Append(text).Append('\n');
            int speed = Animator.StringToHash("Speed");
            int count = Animator.StringToHash("Count");
            int flag = Animator.StringToHash("Flag");
            int go = Animator.StringToHash("Go");

            line("float " + a.GetFloat(speed));
            a.SetFloat(speed, 2.5f);
            a.SetInteger(count, 7);
            a.SetBool(flag, true);
            line("set " + a.GetFloat("Speed") + " " + a.GetInteger(count) + " " + a.GetBool(flag));
            a.SetTrigger(go);
            line("trigger " + a.GetBool(go));
            a.ResetTrigger(go);
            line("reset " + a.GetBool(go));
            // A wrong type or an unknown hash leaves values alone and reads 0.
            a.SetInteger(speed, 9);
            a.SetFloat(42, 1.0f);
            line("refused " + a.GetFloat(speed) + " " + a.GetFloat(42) + " " + a.GetInteger(speed) + " " + a.GetBool(42));
            a.SetFloat(speed, 0.0f);
            a.SetFloat(speed, 1.0f, 0.1f, 0.1f);
            a.SetFloat("Speed", 1.0f, 0.1f, 0.1f);
            line("damped " + a.GetFloat(speed));
            line("curve " + a.IsParameterControlledByCurve(speed) + " " + a.IsParameterControlledByCurve("Speed") + " " +
                 a.IsParameterControlledByCurve(42));
            AnimatorControllerParameter[] parameters = a.parameters;
            line("count " + a.parameterCount + " " + parameters.Length);
            foreach (AnimatorControllerParameter p in parameters)
                line("parameter " + p.name + " " + p.type + " " + p.defaultFloat + " " + p.defaultInt + " " + p.defaultBool +
                     " " + (p.nameHash == Animator.StringToHash(p.name)));
            return log.ToString();
        }

        // Status, speed, recorder and the clip list of an initialised Animator.
        public static string AnimatorStateCalls(Animator a)
        {
            StringBuilder log = new StringBuilder();
            Action<string> line = text => log.Append(text).Append('\n');
            line("hash " + Animator.StringToHash("Speed") + " " + Animator.StringToHash(null) + " " + Animator.StringToHash(""));
            a.speed = -1f;
            float stopped = a.speed;
            float start = a.recorderStartTime;
            a.recorderStartTime = 5f;
            a.recorderStopTime = 7f;
            line("speed " + stopped + " recorder " + a.recorderMode + " " + (a.recorderStartTime == start) + " controlled " +
                 a.IsControlled(a.transform));
            a.updateMode = AnimatorUpdateMode.UnscaledTime;
            line("update " + a.updateMode + " curves " + a.isRootPositionOrRotationControlledByCurves);
            a.updateMode = AnimatorUpdateMode.Normal;
            a.StartRecording(20000);
            AnimatorRecorderMode recording = a.recorderMode;
            a.StopRecording();
            a.StartPlayback();
            line("recorder " + recording + " " + a.recorderMode);
            a.StopPlayback();
            a.logWarnings = false;
            bool quiet = a.logWarnings;
            a.logWarnings = true;
            line("layers " + a.layerCount + " hierarchy " + a.hasTransformHierarchy + " warnings " + quiet + " " + a.logWarnings +
                 " avatar " + (a.avatar == null) + " bones " + (a.GetBoneTransform((HumanBodyBones)55) == null) + " " +
                 (a.GetBoneTransform((HumanBodyBones)(-1)) == null));
            line("list " + FillLists(clips => a.GetCurrentAnimatorClipInfo(0, clips),
                                     roomy => "clip " + (roomy.Count > 0 && roomy[0].clip != null ? roomy[0].clip.name : "none") + " ") +
                 " null " + Raised(() => a.GetNextAnimatorClipInfo(0, null)));
            return log.ToString();
        }

        // The avatar mask made by a script, a controller's clip list and the
        // human catalogue's edges.
        public static string AssetCalls(RuntimeAnimatorController controller, Animator a)
        {
            StringBuilder log = new StringBuilder();
            Action<string> line = text => log.Append(text).Append('\n');
            AnimationClip[] clips = controller.animationClips;
            string names = "";
            foreach (AnimationClip clip in clips)
                names += " " + clip.name;
            line("clips " + clips.Length + names);
            AvatarMask mask = new AvatarMask();
            mask.SetHumanoidBodyPartActive(AvatarMaskBodyPart.Head, false);
            mask.SetHumanoidBodyPartActive(AvatarMaskBodyPart.LastBodyPart, false);
            line("mask head " + mask.GetHumanoidBodyPartActive(AvatarMaskBodyPart.Head) + " body " +
                 mask.GetHumanoidBodyPartActive(AvatarMaskBodyPart.Body) + " last " +
                 mask.GetHumanoidBodyPartActive(AvatarMaskBodyPart.LastBodyPart));
            mask.AddTransformPath(a.transform);
            int added = mask.transformCount;
            mask.RemoveTransformPath(a.transform);
            mask.transformCount = 2;
            mask.SetTransformPath(1, "Hips/Spine");
            mask.SetTransformActive(1, false);
            line("paths " + added + " " + mask.transformCount + " " + mask.GetTransformPath(1) + " " + mask.GetTransformActive(1) +
                 " dead " + Raised(() => mask.AddTransformPath(null)));
            line("human " + HumanTrait.MuscleCount + " " + HumanTrait.GetMuscleDefaultMin(95) + " " + HumanTrait.GetMuscleDefaultMax(-1));
            SorviEngine.Object.DestroyImmediate(mask);
            return log.ToString();
        }

        // An Animator without controller answers zeros.
        public static string BareAnimator(Animator a)
        {
            a.SetFloat(1, 1.0f);
            return "bare " + a.GetFloat(1) + " " + a.GetInteger(1) + " " + a.GetBool(1) + " " + a.parameterCount + " " +
                   a.parameters.Length + " " + a.IsParameterControlledByCurve(1);
        }

        // Layers, states and go-to requests of an initialised Animator whose
        // base layer holds Idle and Run and whose layer "Upper" holds Wave.
        public static string AnimatorLayerCalls(Animator a)
        {
            StringBuilder log = new StringBuilder();
            Action<string> line = text => log.Append(text).Append('\n');
            int idle = Animator.StringToHash("Idle");
            int run = Animator.StringToHash("Run");
            line("layers " + a.GetLayerName(1) + " " + a.GetLayerIndex("Upper") + " " + a.GetLayerIndex("Lower") + " " +
                 a.GetLayerIndex(null));
            line("has " + a.HasState(0, idle) + " " + a.HasState(0, Animator.StringToHash("Wave")) + " " + a.HasState(1, Animator.StringToHash("Wave")) +
                 " " + a.HasState(7, idle) + " resolve " + a.ResolveHash(run));
            a.Update(0.0f);
            AnimatorStateInfo next = a.GetNextAnimatorStateInfo(0);
            AnimatorTransitionInfo none = a.GetAnimatorTransitionInfo(0);
            line("current " + (a.GetCurrentAnimatorStateInfo(0).shortNameHash == idle) + " next " + next.shortNameHash + " " +
                 next.fullPathHash + " " + next.length + " " + next.speed + " " + next.loop + " transition " +
                 none.fullPathHash + " " + none.anyState + " " + none.normalizedTime);
            a.Play(run, 0, 0.0f);
            a.Update(0.0f);
            line("played " + (a.GetCurrentAnimatorStateInfo(0).shortNameHash == run));
            a.CrossFade("Idle", 0.5f, 0, 0.0f);
            a.Update(0.1f);
            a.Update(0.1f);
            line("fading " + a.IsInTransition(0) + " " + (a.GetNextAnimatorStateInfo(0).shortNameHash == idle) + " " +
                 a.GetAnimatorTransitionInfo(0).normalizedTime);
            a.PlayInFixedTime("Run", 0, 0.0f);
            a.Update(0.0f);
            line("fixed " + (a.GetCurrentAnimatorStateInfo(0).shortNameHash == run) + " " + a.IsInTransition(0));
            a.CrossFadeInFixedTime("Idle", 1.0f, 0, 0.0f);
            a.Update(0.25f);
            line("fixed fade " + a.IsInTransition(0));
            line("bones " + a.IsBoneTransform(a.transform) + " " + a.IsBoneTransform(null) + " behaviours " +
                 (a.GetBehaviour<StateMachineBehaviour>() == null) + " " + a.GetBehaviours<StateMachineBehaviour>().Length);
            line("stats " + a.GetStats().StartsWith("Clip Count: 2\n"));
            return log.ToString();
        }

        public static string BareLayerCalls(Animator a)
        {
            return "bare " + a.GetLayerName(0).Length + " " + a.GetLayerIndex("Base") + " " + a.HasState(0, 1) + " [" +
                   a.ResolveHash(1) + "] " + a.GetCurrentAnimatorStateInfo(0).shortNameHash + " " +
                   a.GetAnimatorTransitionInfo(0).anyState;
        }

        public static string PlayableCalls(RuntimeAnimatorController controller)
        {
            StringBuilder log = new StringBuilder();
            Action<string> line = text => log.Append(text).Append('\n');
            PlayableGraph graph = PlayableGraph.CreateGraph();
            PlayableHandle h = graph.CreateAnimatorControllerPlayable(controller);
            line("valid " + h.IsValid() + " same " + (AnimatorControllerPlayable.GetAnimatorController(h) == controller));
            int speed = Animator.StringToHash("Speed");
            line("float " + AnimatorControllerPlayable.GetFloat(h, speed) + " " + AnimatorControllerPlayable.GetFloat(h, "Speed"));
            AnimatorControllerPlayable.SetFloat(h, "Speed", 3.0f);
            AnimatorControllerPlayable.SetInteger(h, Animator.StringToHash("Count"), 4);
            AnimatorControllerPlayable.SetBool(h, "Flag", true);
            AnimatorControllerPlayable.SetTrigger(h, "Go");
            line("set " + AnimatorControllerPlayable.GetFloat(h, speed) + " " + AnimatorControllerPlayable.GetInteger(h, "Count") +
                 " " + AnimatorControllerPlayable.GetBool(h, Animator.StringToHash("Flag")) + " " +
                 AnimatorControllerPlayable.GetBool(h, "Go"));
            AnimatorControllerPlayable.ResetTrigger(h, Animator.StringToHash("Go"));
            line("reset " + AnimatorControllerPlayable.GetBool(h, "Go"));
            // Each of these warns.
            AnimatorControllerPlayable.SetFloat(h, 42, 1.0f);
            AnimatorControllerPlayable.SetTrigger(h, "Speed");
            line("curve " + AnimatorControllerPlayable.IsParameterControlledByCurve(h, "Speed") + " " +
                 AnimatorControllerPlayable.IsParameterControlledByCurve(h, 42));
            AnimatorControllerParameter[] parameters = AnimatorControllerPlayable.GetParameters(h);
            line("count " + AnimatorControllerPlayable.GetParameterCount(h) + " " + parameters.Length + " " + parameters[0].name);
            line("behaviours " + AnimatorControllerPlayable.GetBehaviours<StateMachineBehaviour>(h).Length + " " +
                 (AnimatorControllerPlayable.GetBehaviour<StateMachineBehaviour>(h) == null));
            line("null type " + Raised(() => typeof(AnimatorControllerPlayable).GetMethod("INTERNAL_CALL_GetBehaviourInternal",
                 System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static).Invoke(null, new object[] { h, null })));
            line("layers " + AnimatorControllerPlayable.GetLayerCount(h) + " " + AnimatorControllerPlayable.GetLayerName(h, 1) +
                 " " + AnimatorControllerPlayable.GetLayerIndex(h, "Upper") + " " +
                 AnimatorControllerPlayable.GetLayerIndex(h, "None") + " " + AnimatorControllerPlayable.GetLayerWeight(h, 0));
            AnimatorControllerPlayable.SetLayerWeight(h, 1, 0.5f);
            line("weight " + AnimatorControllerPlayable.GetLayerWeight(h, 1) + " bad " + AnimatorControllerPlayable.GetLayerWeight(h, 5));
            AnimatorStateInfo current = AnimatorControllerPlayable.GetCurrentAnimatorStateInfo(h, 0);
            line("state " + current.IsName("Idle") + " next " + AnimatorControllerPlayable.GetNextAnimatorStateInfo(h, 0).shortNameHash +
                 " transition " + AnimatorControllerPlayable.IsInTransition(h, 0) + " " +
                 AnimatorControllerPlayable.GetAnimatorTransitionInfo(h, 0).nameHash);
            line("has " + AnimatorControllerPlayable.HasState(h, 0, Animator.StringToHash("Run")) + " " +
                 AnimatorControllerPlayable.HasState(h, 0, Animator.StringToHash("Nope")) + " clips " +
                 AnimatorControllerPlayable.GetCurrentAnimatorClipInfoCount(h, 0) + " " +
                 AnimatorControllerPlayable.GetCurrentAnimatorClipInfo(h, 0).Length + " " +
                 AnimatorControllerPlayable.GetNextAnimatorClipInfo(h, 0).Length);
            line("list " + FillLists(clips => AnimatorControllerPlayable.GetCurrentAnimatorClipInfo(h, 0, clips),
                                     roomy => roomy[0].weight + " ") +
                 " null " + Raised(() => AnimatorControllerPlayable.GetNextAnimatorClipInfo(h, 0, null)));
            AnimatorControllerPlayable.Play(h, Animator.StringToHash("Nowhere"));
            AnimatorControllerPlayable.CrossFade(h, Animator.StringToHash("Run"), 0.25f, 0);
            PlayableHandle none = new PlayableHandle();
            line("never created " + Raised(() => AnimatorControllerPlayable.GetFloat(none, "Speed")));
            PlayableHandle empty = graph.CreateAnimatorControllerPlayable(null);
            line("empty " + AnimatorControllerPlayable.GetParameterCount(empty) + " " + AnimatorControllerPlayable.GetFloat(empty, "Speed"));
            // A playable without a controller cannot fill a state record: it
            // reads all zero.
            AnimatorStateInfo blank = AnimatorControllerPlayable.GetCurrentAnimatorStateInfo(empty, 0);
            line("blank " + blank.shortNameHash + " " + blank.fullPathHash + " " + blank.normalizedTime + " " + blank.length + " " +
                 blank.speed + " " + blank.speedMultiplier + " " + blank.tagHash + " " + blank.loop + " index " +
                 AnimatorControllerPlayable.GetLayerIndex(empty, "Base"));
            line("default graph " + Raised(() => new PlayableGraph().GetAnimationOutputCount()));
            graph.Destroy();
            return log.ToString();
        }

        // The controller plays idle, run and idle again (layer two); sprint is no clip of it.
        public static string OverrideCalls(RuntimeAnimatorController controller, AnimationClip idle, AnimationClip run,
                                           AnimationClip sprint, Animator animator)
        {
            StringBuilder log = new StringBuilder();
            Action<string> line = text => log.Append(text).Append('\n');
            AnimatorOverrideController a = new AnimatorOverrideController(controller);
            a.name = "A";
            line("base " + (a.runtimeAnimatorController == controller) + " count " + a.overridesCount);
            line("unset " + Name(a["Run"]) + " " + Name(a[run]) + " " + Name(a.GetStoredClip(run)) + " " + Name(a.GetOverrideClip(run)));
            a["Run"] = sprint;
            line("by name " + Name(a["Run"]) + " " + Name(a[run]) + " " + Name(a.GetOverrideClip(run)));
            a.SetClip(run, null, true);
            line("cleared " + Name(a[run]) + " " + Name(a.GetStoredClip(run)));
            a[sprint] = idle;
            a["Nope"] = idle;
            line("foreign " + Name(a[sprint]) + " " + Name(a["Nope"]) + " " + Name(a[idle]));
            // Originals are ordered by instance id: compare them as a set.
            string o0 = Name(a.GetOriginalClip(0)), o1 = Name(a.GetOriginalClip(1));
            line("original " + (string.CompareOrdinal(o0, o1) < 0 ? o0 + " " + o1 : o1 + " " + o0) + " " +
                 Name(a.GetOriginalClip(2)) + " " + Name(a.GetOriginalClip(-1)));
            AnimatorOverrideController b = new AnimatorOverrideController(a);
            b.name = "B";
            line("chain " + (b.runtimeAnimatorController == controller));
            a.runtimeAnimatorController = b;
            line("nested " + (a.runtimeAnimatorController == controller));
            a.SendNotification();
            AnimatorOverrideController bare = new AnimatorOverrideController();
            line("bare " + bare.overridesCount + " " + Name(bare["Run"]) + " " + (bare.runtimeAnimatorController == null));
            // An Animator refuses an override of nothing and keeps its controller; it takes one of a controller.
            bare.name = "Bare";
            animator.runtimeAnimatorController = bare;
            line("refused " + (animator.runtimeAnimatorController == controller));
            animator.runtimeAnimatorController = a;
            line("taken " + (animator.runtimeAnimatorController == a));
            animator.runtimeAnimatorController = controller;
            SorviEngine.Object.DestroyImmediate(b);
            SorviEngine.Object.DestroyImmediate(bare);
            SorviEngine.Object.DestroyImmediate(a);
            return log.ToString();
        }

        static string Name(AnimationClip clip) { return clip == null ? "null" : clip.name; }

        // The exception an action raises (unwrapped from a reflected call), or "nothing".
        // Fills a list with room and an empty one: the first keeps its array
        // and goes one version up, the second gets an array of the clip count.
        static string FillLists(Action<System.Collections.Generic.List<AnimatorClipInfo>> fill,
                                Func<System.Collections.Generic.List<AnimatorClipInfo>, string> first)
        {
            var flags = System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance;
            var array = typeof(System.Collections.Generic.List<AnimatorClipInfo>).GetField("_items", flags);
            var version = typeof(System.Collections.Generic.List<AnimatorClipInfo>).GetField("_version", flags);
            var roomy = new System.Collections.Generic.List<AnimatorClipInfo>(4);
            object before = array.GetValue(roomy);
            int versionBefore = (int)version.GetValue(roomy);
            fill(roomy);
            var tight = new System.Collections.Generic.List<AnimatorClipInfo>();
            fill(tight);
            return roomy.Count + " " + ReferenceEquals(before, array.GetValue(roomy)) + " " +
                   ((int)version.GetValue(roomy) - versionBefore) + " " + first(roomy) + "tight " + tight.Count + " " +
                   ((Array)array.GetValue(tight)).Length;
        }

        internal static string Raised(Action action)
        {
            try
            {
                action();
                return "nothing";
            }
            catch (System.Reflection.TargetInvocationException e)
            {
                return e.InnerException.GetType().Name + ": " + e.InnerException.Message;
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }
    }
}
