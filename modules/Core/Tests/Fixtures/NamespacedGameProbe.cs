// A game whose scripts live in namespaces, as tutorial and package code
// does: a behaviour logs the field its description sets, another is named
// without its namespace; a probe hides objects and searches for them by
// name, then touches an object, a component and a script it destroyed and
// logs what each threw, "Search <case>: <answer>", and quits.
using System;
using SorviEngine;

namespace MyGame
{
    public class Mover : MonoBehaviour
    {
        public float rate = 1f;
        void Start() { Debug.Log("Namespaced " + GetType().FullName + " on " + name + ": rate " + rate); }
    }
}

namespace MyGame.Enemies
{
    // The only Walker of the game: its description may leave the namespace out.
    public class Walker : MonoBehaviour
    {
        public int legs = 2;
        void Start() { Debug.Log("Namespaced " + GetType().FullName + " on " + name + ": legs " + legs); }
    }
}

// One class name in two namespaces.
namespace Left
{
    public class Twin : MonoBehaviour {}
}
namespace Right
{
    public class Twin : MonoBehaviour {}
}

namespace MyGame
{
    // Made with new: never bound to an engine object.
    public class Unbound : MonoBehaviour {}

    public class SearchProbe : MonoBehaviour
    {
        int m_Frames;
        GameObject m_Doomed;
        Transform m_DoomedTransform;
        Mover m_DoomedMover;

        static void Say(string what, string answer) { Debug.Log("Search " + what + ": " + answer); }
        static string Name(GameObject o) { return o != null ? o.name : "none"; }
        static string Name(Transform t) { return t != null ? t.name : "none"; }

        static string Touch(Func<object> member)
        {
            try
            {
                member();
                return "no exception";
            }
            catch (NullReferenceException e)
            {
                return e.GetType().Name + " '" + e.Message + "'";
            }
        }

        void Start()
        {
            GameObject pickup = GameObject.Find("Pickup");
            Transform shelf = GameObject.Find("Shelf").transform;
            GameObject cellar = GameObject.Find("Cellar");
            pickup.SetActive(false);
            shelf.Find("Book").gameObject.SetActive(false);
            cellar.SetActive(false);
            Say("hidden object", Name(GameObject.Find("Pickup")) + " " + Name(GameObject.Find("/Pickup")));
            Say("hidden child", Name(GameObject.Find("Book")) + " " + Name(GameObject.Find("Shelf/Book")) + ", Transform.Find " +
                                    Name(shelf.Find("Book")));
            Say("under a hidden parent", Name(GameObject.Find("Barrel")) + " " + Name(GameObject.Find("Cellar/Barrel")) +
                                             ", Transform.Find " + Name(cellar.transform.Find("Barrel")));
            Say("active ones", Name(GameObject.Find("Shelf")) + " " + Name(GameObject.Find("Shelf/Lamp")) + " " + Name(GameObject.Find("Lamp")));
            pickup.SetActive(true);
            Say("shown again", Name(GameObject.Find("Pickup")));

            m_Doomed = GameObject.Find("Doomed");
            m_DoomedTransform = m_Doomed.transform;
            m_DoomedMover = m_Doomed.GetComponent<Mover>();
            Destroy(m_Doomed);
        }

        void Update()
        {
            if (++m_Frames != 2)
                return;
            Say("destroyed game object", Touch(() => m_Doomed.name));
            Say("destroyed transform", Touch(() => m_DoomedTransform.position));
            Say("destroyed script", Touch(() => m_DoomedMover.enabled));
            Say("destroyed game object's component", Touch(() => m_Doomed.GetComponent<Mover>()));
            Say("never bound", Touch(() => new Unbound().name));
            Application.Quit();
        }
    }
}
