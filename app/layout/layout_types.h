// Registers the screen-fitting kinds with the type registry.
#pragma once

/// Registers the fitters, bars and 2D layout helpers, the edge enum and the margin record.
void RegisterLayoutTypes();
