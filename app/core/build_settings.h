// Values fixed when the application is built for a market.
#pragma once

#include <string_view>

class BuildSettings {
public:
    /// The market the texts and links are built for.
    static constexpr std::string_view LocalizationTarget = "COM";
};
