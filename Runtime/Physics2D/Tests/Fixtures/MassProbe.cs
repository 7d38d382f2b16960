// The script of the 2D mass run: pushes its body sideways with one impulse
// of 8 and, a few frames later, reports the body's mass and the sideways
// speed the impulse gave it, then quits.
using SorviEngine;

public class MassProbe : MonoBehaviour
{
    int m_Updates;

    void Start()
    {
        GetComponent<Rigidbody2D>().AddForce(new Vector2(8, 0), ForceMode2D.Impulse);
    }

    void Update()
    {
        if (++m_Updates != 5)
            return;
        Rigidbody2D body = GetComponent<Rigidbody2D>();
        Debug.Log("MassProbe: mass " + body.mass.ToString("F3") + ", speed " + body.velocity.x.ToString("F3"));
        Application.Quit();
    }
}
