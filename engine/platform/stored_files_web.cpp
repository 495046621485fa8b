/*
 * Hands the saving of stored files to the page's JavaScript.
 */
#include "engine/platform/stored_files.h"

extern "C" void ostrelle_page_keep_store();  // web_host.js

namespace engine {

void KeepStoredFiles() {
    ostrelle_page_keep_store();
}

}  // namespace engine
