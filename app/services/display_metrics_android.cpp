#include "app/services/display_metrics_android.h"

#include "engine/core/log.h"
#include "engine/platform/application.h"

const DisplayMetricsAndroid::Values& DisplayMetricsAndroid::Get() {
    // Read on first use only: a later rotation does not change the kept values.
    static const Values values = Read();
    return values;
}

DisplayMetricsAndroid::Values DisplayMetricsAndroid::Read() {
    Values v;  // the fallbacks
    if (engine::Application::platform() == engine::Platform::Android) {
        // The metrics come from android.util.DisplayMetrics through the Java bridge, which
        // this build does not carry; keep the fallbacks rather than guess.
        engine::LogWarning(
            "DisplayMetricsAndroid::Read(): no Java bridge in this build; using the desktop "
            "values");
    }
    return v;
}

float DisplayMetricsAndroid::Density() {
    return Get().density;
}
int DisplayMetricsAndroid::DensityDPI() {
    return Get().densityDpi;
}
int DisplayMetricsAndroid::HeightPixels() {
    return Get().heightPixels;
}
int DisplayMetricsAndroid::WidthPixels() {
    return Get().widthPixels;
}
float DisplayMetricsAndroid::ScaledDensity() {
    return Get().scaledDensity;
}
float DisplayMetricsAndroid::XDPI() {
    return Get().xdpi;
}
float DisplayMetricsAndroid::YDPI() {
    return Get().ydpi;
}
