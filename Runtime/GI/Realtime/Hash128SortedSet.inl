#pragma once

#include <algorithm>

template <typename Element> void SortedHashSet<Element>::Sort() const
{
    if (!m_Unsorted)
        return;
    std::sort(m_Elements.begin(), m_Elements.end(),
              [](const Element& a, const Element& b) { return Hash128Less(Key(a), Key(b)); });
    m_Elements.erase(std::unique(m_Elements.begin(), m_Elements.end(),
                                 [](const Element& a, const Element& b) { return Key(a) == Key(b); }),
                     m_Elements.end());
    m_Unsorted = false;
}

template <typename Element>
size_t DiffHashSets(const SortedHashSet<Element>& current, const SortedHashSet<Element>& requested,
                    std::vector<Element>& added, std::vector<Element>& removed)
{
    added.clear();
    removed.clear();
    if (current.ContentHash() == requested.ContentHash())
        return 0;
    const std::vector<Element>& have = current.Elements();
    const std::vector<Element>& want = requested.Elements();
    size_t i = 0, j = 0;
    while (i < have.size() && j < want.size())
    {
        const Hash128& a = SortedHashSet<Element>::Key(have[i]);
        const Hash128& b = SortedHashSet<Element>::Key(want[j]);
        if (a == b)
            ++i, ++j;
        else if (Hash128Less(b, a))
            added.push_back(want[j++]);
        else
            removed.push_back(have[i++]);
    }
    added.insert(added.end(), want.begin() + j, want.end());
    removed.insert(removed.end(), have.begin() + i, have.end());
    return added.size() + removed.size();
}
