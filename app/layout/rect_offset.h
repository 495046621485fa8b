// Four whole-number margins, as the screen fitters take them from scenes: in canvas units or
// in screen pixels, depending on the field.
#pragma once

namespace Vorlent {

struct RectOffset {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

}  // namespace Vorlent
