#include "engine/platform/stored_files.h"

namespace engine {

// A synced write is on the disk already.
void KeepStoredFiles() {}

}  // namespace engine
