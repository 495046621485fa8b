// The display's scaled density, from the utility library's copy of the display metrics.
#pragma once

namespace Vorlent {

class DisplayScale {
public:
    DisplayScale() = delete;

    /// Vorlent::DisplayMetricsAndroid::ScaledDensity() (1.0 off Android).
    static float Value();
};

}  // namespace Vorlent
