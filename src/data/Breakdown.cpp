/*
 * Derives hierarchy keys. child() stores its number at the path index equal to the parent's level,
 * and childrenParentKey() stores the position in the last path slot.
 */
#include "data/Breakdown.h"

namespace zelbor::data {

HierarchyKey HierarchyKey::child(qint16 number) const {
    HierarchyKey key = *this;
    key.level = static_cast<quint8>(level + 1);
    // Example: level 2 gives level 3 with path[2] = number; at level 8 only the level grows.
    if (level < depth)
        key.path[level] = number;
    return key;
}

HierarchyKey HierarchyKey::childrenParentKey(quint8 childLevel, qint16 position) const {
    HierarchyKey key = *this;
    key.level = childLevel;
    key.path[depth - 1] = position;
    return key;
}

} // namespace zelbor::data
