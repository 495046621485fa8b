// Registers every component kind of the application with the type registry.
#pragma once

/// Registers the application's kinds; safe to call more than once.
void RegisterAppTypes();
