#pragma once
// Lists of live components in creation order, for the systems that step them. Removed entries
// become nullptr (so a list can be walked while handlers remove things) and are squeezed out
// between passes.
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
