// Where the program's own files are kept beyond the file system the program sees. On the
// desktop that is the disk, which a write reaches when it is synced; in the browser the files
// live in memory and are saved into the page's IndexedDB, which this starts.
#pragma once

namespace engine {

/// Called after a file was replaced as a whole (or set aside) and synced: in the browser, saves
/// the stored folders so that a reload finds the new contents; on the desktop, nothing.
void KeepStoredFiles();

}  // namespace engine
