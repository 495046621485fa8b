#include "engine/render/sorting_group.h"

// The group only carries sorting data; the frame renderer reads it while it sorts.
