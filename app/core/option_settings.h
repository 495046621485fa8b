// The camera options of the saved settings: which camera, and how far away the mountain
// stands. A plain record; LocalSaveData gives it its start values.
#pragma once

class OptionSettings {
public:
    /// Use the front camera instead of the back camera.
    bool IsFrontCamera = false;
    /// The mountain's distance in kilometres.
    float MtDistance = 0.0f;
    /// Near mode (fine distances up to 5 km) rather than far mode (whole kilometres).
    bool IsNear = false;
};
