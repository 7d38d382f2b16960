// The script of the physics bindings' player run: on a falling body of either
// world, it tells once the body sleeps and what a ray cast down from above
// it names; the player quits when both bodies have told, or after a while.
using SorviEngine;

public class RestProbe : MonoBehaviour
{
    const float kGiveUpSeconds = 20.0f;
    static int s_Rested;
    bool m_Reported;

    void Update()
    {
        if (!m_Reported && Asleep())
        {
            m_Reported = true;
            Debug.Log("Sample: " + gameObject.name.ToLower() + " rests");
            Debug.Log("Sample: ray above " + gameObject.name + " names " + NameFromAbove());
            ++s_Rested;
        }
        if (s_Rested == 2 || Time.time > kGiveUpSeconds)
            Application.Quit();
    }

    bool Asleep()
    {
        Rigidbody body = GetComponent<Rigidbody>();
        if (body != null)
            return body.IsSleeping();
        Rigidbody2D body2D = GetComponent<Rigidbody2D>();
        return body2D != null && body2D.IsSleeping();
    }

    string NameFromAbove()
    {
        Vector3 p = transform.position;
        if (GetComponent<Rigidbody>() != null)
        {
            RaycastHit hit;
            Vector3 above = new Vector3 { x = p.x, y = p.y + 5f, z = p.z };
            Vector3 down = new Vector3 { x = 0f, y = -1f, z = 0f };
            return Physics.Raycast(above, down, out hit) ? hit.collider.name : "nothing";
        }
        RaycastHit2D hit2D = Physics2D.Raycast(new Vector2 { x = p.x, y = p.y + 5f }, new Vector2 { x = 0f, y = -1f });
        return hit2D ? hit2D.collider.name : "nothing";
    }
}
