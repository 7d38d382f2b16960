// Script behaviours that take an Animator's root motion and its IK rounds;
// each records what it was given.
using System.Globalization;
using SorviEngine;

namespace GameCode
{
    static class Text
    {
        public static string Of(float value) { return value.ToString("0.###", CultureInfo.InvariantCulture); }
    }

    // Moves its object up by the forward motion the Animator reports.
    public class RootMotionTaker : MonoBehaviour
    {
        void OnAnimatorMove()
        {
            Animator animator = GetComponent<Animator>();
            Vector3 delta = animator.deltaPosition;
            Calls.Record("OnAnimatorMove " + Text.Of(delta.z) + " root " + Text.Of(animator.rootPosition.z));
            transform.position = transform.position + new Vector3(0.0f, delta.z, 0.0f);
        }
    }

    // Sets the left hand's goal in each IK round and reads it back.
    public class IKRecorder : MonoBehaviour
    {
        void OnAnimatorIK(int layerIndex)
        {
            Animator animator = GetComponent<Animator>();
            animator.SetIKPositionWeight(AvatarIKGoal.LeftHand, 0.5f + layerIndex);
            animator.SetIKPosition(AvatarIKGoal.LeftHand, new Vector3(0.1f, 1.2f, 0.3f));
            Calls.Record("OnAnimatorIK " + layerIndex + " weight " +
                         Text.Of(animator.GetIKPositionWeight(AvatarIKGoal.LeftHand)));
        }
    }

    // Destroy a game object inside an Animator's callbacks: their own, or
    // the one named "Victim".
    public class MoveSelfDestroyer : MonoBehaviour
    {
        void OnAnimatorMove()
        {
            Calls.Record("OnAnimatorMove destroys " + name);
            Object.DestroyImmediate(gameObject);
        }
    }

    public class MoveVictimDestroyer : MonoBehaviour
    {
        void OnAnimatorMove()
        {
            GameObject victim = GameObject.Find("Victim");
            Calls.Record("OnAnimatorMove destroys " + (victim != null ? victim.name : "nothing"));
            if (victim != null)
                Object.DestroyImmediate(victim);
        }
    }

    public class IKSelfDestroyer : MonoBehaviour
    {
        void OnAnimatorIK(int layerIndex)
        {
            Calls.Record("OnAnimatorIK " + layerIndex + " destroys " + name);
            Object.DestroyImmediate(gameObject);
        }
    }

    public class IKVictimDestroyer : MonoBehaviour
    {
        void OnAnimatorIK(int layerIndex)
        {
            GameObject victim = GameObject.Find("Victim");
            Calls.Record("OnAnimatorIK " + layerIndex + " destroys " + (victim != null ? victim.name : "nothing"));
            if (victim != null)
                Object.DestroyImmediate(victim);
        }
    }

    // What scripts read of a generic Animator's root and body.
    public class RootQueries : MonoBehaviour
    {
        void Update()
        {
            Animator animator = GetComponent<Animator>();
            animator.rootRotation = new Quaternion(0, 0, 0, 2);
            Quaternion root = animator.rootRotation;
            Quaternion body = animator.bodyRotation;
            animator.applyRootMotion = true;
            Calls.Record("root " + Text.Of(root.w) + " body " + Text.Of(body.x) + Text.Of(body.y) + Text.Of(body.z) +
                         Text.Of(body.w) + " bodyPosition " + Text.Of(animator.bodyPosition.x) + Text.Of(animator.bodyPosition.y) + Text.Of(animator.bodyPosition.z) +
                         " apply " + animator.applyRootMotion + " matching " + animator.isMatchingTarget);
        }
    }

    // A state machine behaviour that gives its Animator the controller of
    // the Animator on "Other" from inside its own OnStateUpdate, once; each
    // call is recorded.
    public class ControllerSwapper : StateMachineBehaviour
    {
        public override void OnStateUpdate(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
        {
            Calls.Record("update layer " + layerIndex + " of " + animator.runtimeAnimatorController.name);
            GameObject other = GameObject.Find("Other");
            RuntimeAnimatorController next = other != null ? other.GetComponent<Animator>().runtimeAnimatorController : null;
            if (next == null || animator.runtimeAnimatorController == next)
                return;
            animator.runtimeAnimatorController = next;
            Calls.Record("swapped in layer " + layerIndex + " to " + animator.runtimeAnimatorController.name);
        }
    }
}
