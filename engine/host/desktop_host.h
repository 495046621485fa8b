// The desktop host: a window titled "Ostrelle"; the left mouse button is one finger,
// Escape and Backspace are the back key, arrow keys and a right-button drag turn the
// attitude, Q and E roll, F12 writes a screenshot to the data folder.
#pragma once

#include "engine/host/host_options.h"
#include "engine/host/runtime.h"

namespace engine {

/// Runs until the window closes or the app quits; returns the exit status.
int RunDesktop(const HostOptions& options, Runtime::Registration registerApp);

}  // namespace engine
