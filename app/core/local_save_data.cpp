#include "app/core/local_save_data.h"

LocalSaveData::LocalSaveData() {
    // A lone OptionSettings starts at false / 0 / false; a settings record starts in near
    // mode at a distance above both slider ranges, which the first save replaces.
    Options.IsFrontCamera = false;
    Options.MtDistance = 1000.0f;
    Options.IsNear = true;
}
