// Resource paths of the object templates the application object makes its shared pieces
// from; data files name the same paths.
#pragma once

#include <string_view>

class ConstantValues {
public:
    /// The persistent canvas holding the banner area "AdArea".
    static constexpr std::string_view AssetNameOfAreaCanvas = "UI/Area Canvas";
    /// The shared popup dialog.
    static constexpr std::string_view AssetNameOfPopupUI = "UI/PopupUI";
    /// The quit confirmation.
    static constexpr std::string_view AssetNameOfQuitPopupUI = "UI/QuitPopupUI";
    /// The per-language mesh-font table.
    static constexpr std::string_view AssetNameOfChooseLangaugeMeshFont = "ChooseLangaugeMeshFont";
    /// The background-music controller.
    static constexpr std::string_view AssetNameOfMusicControl = "Music Control";
    /// The sound-effect controller.
    static constexpr std::string_view AssetNameOfSEControl = "SE Control";
    /// The voice-queue controller.
    static constexpr std::string_view AssetNameOfVoiceControl = "Voice Control";
};
