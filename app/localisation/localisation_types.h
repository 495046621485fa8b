// Registration of the localisation kinds: the localised labels, the font tables, the
// per-language object switch and the language holder, with their records and enums.
#pragma once

/// Registers every localisation kind; safe to call more than once.
void RegisterLocalisationTypes();
