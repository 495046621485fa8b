/*
 * Forwards each query to the Android display metrics and caches nothing here.
 */
#include "app/layout/display_scale.h"

#include "app/services/display_metrics_android.h"

namespace Vorlent {

float DisplayScale::Value() {
    return Vorlent::DisplayMetricsAndroid::ScaledDensity();
}

}  // namespace Vorlent
