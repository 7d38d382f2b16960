// A state machine behaviour of the Animator player run: it logs the states
// it enters and leaves, with the layer and whether it is the object's own
// copy of the controller's behaviour.
using SorviEngine;

public class StateLogger : StateMachineBehaviour
{
    public override void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
    {
        Debug.Log("StateLogger: enter " + Name(stateInfo) + " layer " + layerIndex + " found " +
                  (animator.GetBehaviour<StateLogger>() != null));
    }

    public override void OnStateExit(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
    {
        Debug.Log("StateLogger: exit " + Name(stateInfo) + " layer " + layerIndex);
    }

    static string Name(AnimatorStateInfo info)
    {
        return info.IsName("Bob") ? "Bob" : info.IsName("Rest") ? "Rest" : "none";
    }
}
