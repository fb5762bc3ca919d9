#pragma once
// Private to the engine. The one way the engine keeps lists of live components (animators, IK,
// cameras, renderers): in creation order; a removed entry becomes nullptr (so a list can be
// walked while handlers remove things) and CompactRegistry squeezes the gaps out between passes.
#include <cstddef>
#include <vector>

namespace engine {

template <class T, class SetIndex>
void CompactRegistry(std::vector<T*>& list, SetIndex setIndex) {
    size_t live = 0;
    for (T* p : list)
        if (p) ++live;
    if (live == list.size()) return;
    size_t w = 0;
    for (T* p : list)
        if (p) {
            setIndex(p, w);
            list[w++] = p;
        }
    list.resize(w);
}

// Adds p at the end, for a list that is squeezed only when somebody asks for it (renderers and
// cameras, asked for by drawing: a world never drawn never asks, and would keep an entry for
// everything ever added). Each time the list reaches a power of two from 512 up its gaps are
// squeezed out first, so it stays within about twice the most entries ever live at once for a
// small cost per add. Not for a list that may be walked while entries are added.
template <class T, class SetIndex>
void AddToRegistry(std::vector<T*>& list, T* p, SetIndex setIndex) {
    size_t n = list.size();
    if (n >= 512 && (n & (n - 1)) == 0) CompactRegistry(list, setIndex);
    setIndex(p, list.size());
    list.push_back(p);
}

}  // namespace engine
