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

}  // namespace engine
