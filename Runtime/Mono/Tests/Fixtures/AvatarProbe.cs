// Scripts that build avatars, ask the human trait
// catalogue and move a rig through a human pose handler; each check writes
// one line the tests compare.
using System;
using System.Collections.Generic;
using System.Text;
using SorviEngine;
using Object = SorviEngine.Object;

namespace GameCode
{
    public static class AvatarProbe
    {
        static StringBuilder log = new StringBuilder();
        static List<Object> made = new List<Object>();

        static void Line(string text) { log.Append(text).Append('\n'); }

        static string Raised(Action action)
        {
            try
            {
                action();
                return "nothing";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        static GameObject Make(string name, GameObject parent, float x, float y, float z)
        {
            GameObject go = new GameObject(name);
            made.Add(go);
            if (parent != null)
                go.transform.SetParent(parent.transform, false);
            go.transform.localPosition = new Vector3(x, y, z);
            return go;
        }

        static void Clean()
        {
            for (int i = made.Count - 1; i >= 0; --i)
                Object.DestroyImmediate(made[i], true);
            made.Clear();
        }

        public static string Traits()
        {
            log.Length = 0;
            Line("counts " + HumanTrait.MuscleCount + " " + HumanTrait.BoneCount + " " + HumanTrait.RequiredBoneCount);
            Line("bone 54 " + HumanTrait.BoneName[54] + " bones " + HumanTrait.BoneName.Length);
            Line("muscle 55 " + HumanTrait.MuscleName[55]);
            Line("hash " + ((uint)Animator.StringToHash("Speed")).ToString("X8") + " null " + Animator.StringToHash(null));
            Line("from muscle 95 " + HumanTrait.BoneFromMuscle(95) + " parent of hips " + HumanTrait.GetParentBone(0)
                 + " required 54 " + HumanTrait.RequiredBone(54) + " dof 3 " + HumanTrait.MuscleFromBone(0, 3));
            return log.ToString();
        }

        static readonly string[] kRequired = {
            "Hips", "LeftUpperLeg", "LeftLowerLeg", "LeftFoot", "RightUpperLeg", "RightLowerLeg", "RightFoot", "Spine",
            "Head", "LeftUpperArm", "LeftLowerArm", "LeftHand", "RightUpperArm", "RightLowerArm", "RightHand" };

        // A T-posed rig under "G" and its description, every transform listed.
        static HumanDescription Humanoid(out GameObject g)
        {
            g = Make("G", null, 0, 0, 0);
            GameObject hips = Make("Hips", g, 0, 1, 0);
            for (int side = 0; side < 2; ++side)
            {
                float s = side == 0 ? -1 : 1;
                string p = side == 0 ? "Left" : "Right";
                GameObject up = Make(p + "UpperLeg", hips, 0.1f * s, -0.05f, 0);
                GameObject low = Make(p + "LowerLeg", up, 0, -0.45f, 0.01f);
                Make(p + "Foot", low, 0, -0.45f, -0.01f);
            }
            GameObject spine = Make("Spine", hips, 0, 0.1f, 0);
            Make("Head", spine, 0, 0.5f, 0);
            for (int side = 0; side < 2; ++side)
            {
                float s = side == 0 ? -1 : 1;
                string p = side == 0 ? "Left" : "Right";
                GameObject up = Make(p + "UpperArm", spine, 0.2f * s, 0.35f, 0);
                GameObject low = Make(p + "LowerArm", up, 0.3f * s, 0, 0);
                Make(p + "Hand", low, 0.25f * s, 0, 0);
            }
            HumanDescription d = new HumanDescription();
            d.human = new HumanBone[kRequired.Length];
            for (int i = 0; i < kRequired.Length; ++i)
            {
                d.human[i].boneName = kRequired[i];
                d.human[i].humanName = kRequired[i];
                d.human[i].limit.useDefaultValues = true;
            }
            d.skeleton = new SkeletonBone[made.Count];
            for (int i = 0; i < made.Count; ++i)
            {
                Transform t = ((GameObject)made[i]).transform;
                d.skeleton[i].name = made[i].name;
                d.skeleton[i].position = t.localPosition;
                d.skeleton[i].rotation = new Quaternion(0, 0, 0, 1);
                d.skeleton[i].scale = new Vector3(1, 1, 1);
            }
            d.upperArmTwist = 0.5f;
            d.lowerArmTwist = 0.5f;
            d.upperLegTwist = 0.5f;
            d.lowerLegTwist = 0.5f;
            d.armStretch = 0.05f;
            d.legStretch = 0.05f;
            return d;
        }

        public static string Builder()
        {
            log.Length = 0;
            Line("generic null " + Raised(() => AvatarBuilder.BuildGenericAvatar(null, "")));
            GameObject g;
            HumanDescription d = Humanoid(out g);
            Avatar generic = AvatarBuilder.BuildGenericAvatar(g, "");
            made.Add(generic);
            Line("generic valid " + generic.isValid + " human " + generic.isHuman);
            Avatar empty = AvatarBuilder.BuildHumanAvatar(g, new HumanDescription());
            made.Add(empty);
            Line("empty valid " + empty.isValid);
            Avatar human = AvatarBuilder.BuildHumanAvatar(g, d);
            made.Add(human);
            Line("human valid " + human.isValid + " human " + human.isHuman + " collider " + HumanTrait.HasCollider(human, 0)
                 + " axis " + (human.GetAxisLength(13) > 0));

            HumanPoseHandler handler = new HumanPoseHandler(human, g.transform);
            HumanPose pose = new HumanPose();
            handler.GetHumanPose(ref pose);
            Line("reference rotation w " + Math.Round(pose.bodyRotation.w, 3) + " muscles " + pose.muscles.Length);
            float[] written = new float[HumanTrait.MuscleCount];
            written[HumanTrait.MuscleFromBone(13, 2)] = 0.3f;
            written[HumanTrait.MuscleFromBone(3, 2)] = -0.2f;
            pose.muscles = written;
            handler.SetHumanPose(ref pose);
            Line("root stays " + g.transform.localPosition.x + "," + g.transform.localPosition.y);
            HumanPose read = new HumanPose();
            handler.GetHumanPose(ref read);
            float worst = 0;
            for (int i = 0; i < written.Length; ++i)
                worst = Math.Max(worst, Math.Abs(read.muscles[i] - written[i]));
            Line("read back within 0.01 " + (worst < 0.01f));
            Line("bad size " + Raised(() => { HumanPose bad = pose; bad.muscles = new float[94]; handler.SetHumanPose(ref bad); }));
            HumanPose longer = pose;
            longer.muscles = new float[96];
            Line("longer " + Raised(() => handler.SetHumanPose(ref longer)));
            System.Reflection.FieldInfo ptr = typeof(HumanPoseHandler).GetField(
                "m_Ptr", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            bool held = (IntPtr)ptr.GetValue(handler) != IntPtr.Zero;
            handler.Dispose();
            Line("handler field held " + held + " cleared " + ((IntPtr)ptr.GetValue(handler) == IntPtr.Zero));
            Line("disposed " + Raised(() => handler.GetHumanPose(ref read)));
            Line("generic handler " + Raised(() => new HumanPoseHandler(generic, g.transform)));
            Line("null handler " + Raised(() => new HumanPoseHandler(null, null)));
            Line("null avatar " + Raised(() => new HumanPoseHandler(null, g.transform)));
            Clean();
            return log.ToString();
        }

        // A handler made by the native side without avatar, or without root,
        // as the constructor never makes it.
        static HumanPoseHandler Unbound(Avatar avatar, Transform root)
        {
            HumanPoseHandler handler = (HumanPoseHandler)System.Runtime.Serialization.FormatterServices
                .GetUninitializedObject(typeof(HumanPoseHandler));
            typeof(HumanPoseHandler)
                .GetMethod("Internal_HumanPoseHandler",
                           System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance)
                .Invoke(handler, new object[] {avatar, root});
            return handler;
        }

        static string Held(HumanPoseHandler handler)
        {
            System.Reflection.FieldInfo ptr = typeof(HumanPoseHandler).GetField(
                "m_Ptr", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            return ((IntPtr)ptr.GetValue(handler) != IntPtr.Zero).ToString();
        }

        public static string NullAvatarAndRoot()
        {
            log.Length = 0;
            HumanPoseHandler neither = null;
            Line("neither " + Raised(() => neither = Unbound(null, null)) + " held " + Held(neither));
            HumanPose pose = new HumanPose();
            pose.bodyPosition = new Vector3(5, 5, 5);
            neither.GetHumanPose(ref pose);
            float largest = 0;
            foreach (float m in pose.muscles)
                largest = Math.Max(largest, Math.Abs(m));
            Line("neutral " + pose.bodyPosition.x + "," + pose.bodyPosition.y + "," + pose.bodyPosition.z + " w "
                 + pose.bodyRotation.w + " muscles " + pose.muscles.Length + " largest " + largest);
            pose.muscles[3] = 0.5f;
            Line("set " + Raised(() => neither.SetHumanPose(ref pose)));
            neither.Dispose();
            Line("disposed held " + Held(neither));

            GameObject g;
            HumanDescription d = Humanoid(out g);
            Avatar human = AvatarBuilder.BuildHumanAvatar(g, d);
            made.Add(human);
            HumanPoseHandler rootless = Unbound(human, null);
            HumanPose reference = new HumanPose();
            rootless.GetHumanPose(ref reference);
            Line("rootless held " + Held(rootless) + " w " + Math.Round(reference.bodyRotation.w, 3));
            Vector3 hips = ((GameObject)made[1]).transform.localPosition;
            Quaternion hipsTurn = ((GameObject)made[1]).transform.localRotation;
            reference.muscles[HumanTrait.MuscleFromBone(13, 2)] = 0.4f;
            reference.bodyPosition = new Vector3(0, 3, 0);
            rootless.SetHumanPose(ref reference);
            Vector3 hipsAfter = ((GameObject)made[1]).transform.localPosition;
            Quaternion turnAfter = ((GameObject)made[1]).transform.localRotation;
            Line("rig untouched " + (hipsAfter.x == hips.x && hipsAfter.y == hips.y && hipsAfter.z == hips.z
                                     && turnAfter.w == hipsTurn.w && turnAfter.x == hipsTurn.x));
            rootless.Dispose();
            HumanPoseHandler avatarless = Unbound(null, g.transform);
            Line("avatarless held " + Held(avatarless));
            avatarless.Dispose();
            Clean();
            return log.ToString();
        }
    }
}
