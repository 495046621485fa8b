// Makes the renderers of an object's subtree sort as one unit: among other renderers the
// whole group takes this object's sorting layer, order and distance; inside the group its
// renderers sort among themselves as usual.
#pragma once

#include <string>

#include "engine/core/behaviour.h"

namespace engine {

class SortingGroup : public Behaviour {
public:
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
};

}  // namespace engine
