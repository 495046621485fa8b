// When a screen fitter fits: once, after which it leaves things as they are (a phone's screen
// keeps its size), and once more each time the host reports that the screen changed size
// (engine::Screen::RequestRefit, after a desktop window was resized).
#pragma once

#include "engine/platform/screen.h"

namespace Vorlent {

class FitOnce {
public:
    /// True before the first fitting, and after a refit request that came since the last.
    bool Due() const { return !fitted_ || seen_ != engine::Screen::refitCount(); }
    /// Records a fitting for the current screen.
    void Done() {
        fitted_ = true;
        seen_ = engine::Screen::refitCount();
    }
    /// The fitting has run at least once.
    bool fitted() const { return fitted_; }

private:
    bool fitted_ = false;
    unsigned seen_ = 0;
};

}  // namespace Vorlent
