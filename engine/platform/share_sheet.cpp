/*
 * No share sheet here: Send() drops its arguments and never calls `refused`.
 */
#include "engine/platform/share_sheet.h"

namespace engine {

bool ShareSheet::available() {
    return false;
}

void ShareSheet::Send(const std::filesystem::path&, const std::string&, const std::string&,
                      Refused) {}

}  // namespace engine
