// The display's metrics as Android reports them, read once per process and kept; off
// Android the fixed desktop values. The utility library's copy in namespace Vorlent is the
// same class, so both always deliver the same values.
#pragma once

#include <optional>

class DisplayMetricsAndroid {
public:
    DisplayMetricsAndroid() = delete;

    /// Logical density (1.0 off Android).
    static float Density();
    /// Dots per inch as a density bucket (96 off Android).
    static int DensityDPI();
    /// Display height in pixels (1 off Android).
    static int HeightPixels();
    /// Display width in pixels (1 off Android).
    static int WidthPixels();
    /// Density times the user's font-size preference (1.0 off Android).
    static float ScaledDensity();
    /// Physical dots per inch across (96.0 off Android).
    static float XDPI();
    /// Physical dots per inch down (96.0 off Android).
    static float YDPI();

    /// Forgets the kept values, so the next request reads them again (a run's start and end,
    /// and tests).
    static void Forget();

private:
    struct Values {
        float density = 1.0f;
        int densityDpi = 96;
        int heightPixels = 1;
        int widthPixels = 1;
        float scaledDensity = 1.0f;
        float xdpi = 96.0f;
        float ydpi = 96.0f;
    };
    static const Values& Get();
    static Values Read();

    static inline std::optional<Values> kept_;
};

namespace Vorlent {
/// The utility library's display metrics: one implementation with the application's.
using DisplayMetricsAndroid = ::DisplayMetricsAndroid;
}  // namespace Vorlent
