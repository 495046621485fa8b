#include "app/services/display_metrics_android.h"

#include "engine/platform/application.h"
#include "engine/platform/java_bridge.h"

const DisplayMetricsAndroid::Values& DisplayMetricsAndroid::Get() {
    // Read on first use only: a later rotation does not change the kept values. A read that
    // threw kept nothing, so the next request reads again.
    if (!kept_) kept_ = Read();
    return *kept_;
}

void DisplayMetricsAndroid::Forget() {
    kept_.reset();
}

DisplayMetricsAndroid::Values DisplayMetricsAndroid::Read() {
    Values v;  // the fallbacks
    if (engine::Application::platform() != engine::Platform::Android) return v;
    // Each reference is released as it goes out of scope, also when a call throws; the
    // exception itself reaches whoever asked for a value.
    const engine::JavaObject activity = engine::JavaBridge::CurrentActivity();
    const engine::JavaObject windowManager = activity.CallObject("getWindowManager");
    const engine::JavaObject display = windowManager.CallObject("getDefaultDisplay");
    const engine::JavaObject metrics = engine::JavaObject::New("android.util.DisplayMetrics");
    display.Call("getMetrics", {metrics});
    v.density = metrics.GetFloat("density");
    v.densityDpi = metrics.GetInt("densityDpi");
    v.heightPixels = metrics.GetInt("heightPixels");
    v.widthPixels = metrics.GetInt("widthPixels");
    v.scaledDensity = metrics.GetFloat("scaledDensity");
    v.xdpi = metrics.GetFloat("xdpi");
    v.ydpi = metrics.GetFloat("ydpi");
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
