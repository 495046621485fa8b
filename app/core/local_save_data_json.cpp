/*
 * Turns a settings record into one line of JSON and back. Writing is done by hand, so that key
 * order and number format are fixed, while reading goes through the nlohmann parser and then
 * through typed readers that accept just the kinds of value the writer produces. The two sides
 * meet in the float format: what FormatStoredFloat writes, ReadFloat must return as the same
 * value. Reading starts from a default record and overwrites what the text holds, and one unusable
 * known member rejects the whole text.
 */
#include "app/core/local_save_data_json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

namespace {

// The general form of `value` with `precision` significant digits, as printf's %G in the
// C locale would write it (to_chars does not depend on the process locale).
std::string GeneralForm(float value, int precision) {
    // The result code needs no check: the callers ask for 7 or 9 digits, which take about 15
    // characters with sign, point and exponent.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    std::string text(buffer, result.ptr);
    for (char& c : text) {
        if (c == 'e') c = 'E';
    }
    return text;
}

// The reader goes text -> double -> float (the JSON parser yields doubles), so the check
// takes the same path: a 7-digit text that reads back only without the double step would
// not survive a load.
bool ReadsBackAs(const std::string& text, float value) {
    double parsed = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    return result.ec == std::errc() && static_cast<float>(parsed) == value;
}

// Streams and std::to_string would give 1 or 0, which ReadBool refuses.
void AppendBool(std::string& out, bool value) {
    out += value ? "true" : "false";
}

// Reads a float member: a finite number that fits a 32-bit float, or one of the strings the
// writer uses for the values JSON numbers cannot hold.
bool ReadFloat(const nlohmann::json& value, float& out) {
    if (value.is_number()) {
        const double number = value.get<double>();
        const float narrowed = static_cast<float>(number);
        // The second test catches numbers such as 1e39, finite as a double but beyond a float.
        // `out` is assigned only after both pass, so a refused number leaves it unchanged.
        if (!std::isfinite(number) || !std::isfinite(narrowed)) return false;
        out = narrowed;
        return true;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == "NaN") {
            out = std::numeric_limits<float>::quiet_NaN();
        } else if (text == "Infinity") {
            out = std::numeric_limits<float>::infinity();
        } else if (text == "-Infinity") {
            out = -std::numeric_limits<float>::infinity();
        } else {
            return false;
        }
        return true;
    }
    return false;
}

bool ReadBool(const nlohmann::json& value, bool& out) {
    if (!value.is_boolean()) return false;
    out = value.get<bool>();
    return true;
}

bool ReadLanguage(const nlohmann::json& value, TextLanguage& out) {
    constexpr auto kMax = std::numeric_limits<int>::max();
    constexpr auto kMin = std::numeric_limits<int>::min();
    int number = 0;
    // The parser holds non-negative integers as unsigned, and is_number_integer() is true for
    // those too. This test therefore comes first; otherwise a value above the int64 range would be
    // converted before its range check. A number written as 10.0 is a float and is refused.
    if (value.is_number_unsigned()) {
        const auto stored = value.get<std::uint64_t>();
        if (stored > static_cast<std::uint64_t>(kMax)) return false;
        number = static_cast<int>(stored);
    } else if (value.is_number_integer()) {
        const auto stored = value.get<std::int64_t>();
        if (stored < kMin || stored > kMax) return false;
        number = static_cast<int>(stored);
    } else {
        return false;
    }
    out = static_cast<TextLanguage>(number);
    return true;
}

bool ReadOptions(const nlohmann::json& value, OptionSettings& out) {
    if (!value.is_object()) return false;
    // Members read before a bad one stay in `out`; DeserializeLocalSaveData then drops the whole
    // record, so the half-filled options go no further.
    for (const auto& [key, member] : value.items()) {
        bool ok = true;
        if (key == "IsFrontCamera") {
            ok = ReadBool(member, out.IsFrontCamera);
        } else if (key == "MtDistance") {
            ok = ReadFloat(member, out.MtDistance);
        } else if (key == "IsNear") {
            ok = ReadBool(member, out.IsNear);
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string FormatStoredFloat(float value) {
    // The quotes are part of the result, because SerializeLocalSaveData appends it unchanged as a
    // JSON value.
    if (std::isnan(value)) return "\"NaN\"";
    if (std::isinf(value)) return value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    std::string text = GeneralForm(value, 7);
    // 16777216 gives "1.677722E+07" with 7 digits, which reads back as 16777220. With 9 digits it
    // becomes "16777216", and the next step makes that "16777216.0".
    if (!ReadsBackAs(text, value)) text = GeneralForm(value, 9);
    if (text.find_first_of(".E") == std::string::npos) text += ".0";
    return text;
}

std::string SerializeLocalSaveData(const LocalSaveData& data) {
    std::string out;
    // A default record takes 193 characters, so it fits without growing the string; longer numbers
    // merely cause a reallocation.
    out.reserve(200);
    out += "{\"Language\":";
    out += std::to_string(static_cast<int>(data.Language));
    out += ",\"BGMVolume\":";
    out += FormatStoredFloat(data.BGMVolume);
    out += ",\"SEVolume\":";
    out += FormatStoredFloat(data.SEVolume);
    out += ",\"VoiceVolume\":";
    out += FormatStoredFloat(data.VoiceVolume);
    out += ",\"AdsConsentFirstFlag\":";
    AppendBool(out, data.AdsConsentFirstFlag);
    out += ",\"AdsConsentIsPersonalized\":";
    AppendBool(out, data.AdsConsentIsPersonalized);
    out += ",\"Options\":{\"IsFrontCamera\":";
    AppendBool(out, data.Options.IsFrontCamera);
    out += ",\"MtDistance\":";
    out += FormatStoredFloat(data.Options.MtDistance);
    out += ",\"IsNear\":";
    AppendBool(out, data.Options.IsNear);
    out += "}}";
    return out;
}

std::optional<LocalSaveData> DeserializeLocalSaveData(std::string_view json) {
    // With exceptions off, malformed text yields a discarded value instead of a throw, which the
    // next line turns into nullopt.
    const auto document = nlohmann::json::parse(json.begin(), json.end(), nullptr,
                                                /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;

    LocalSaveData data;
    for (const auto& [key, member] : document.items()) {
        bool ok = true;
        if (key == "Language") {
            ok = ReadLanguage(member, data.Language);
        } else if (key == "BGMVolume") {
            ok = ReadFloat(member, data.BGMVolume);
        } else if (key == "SEVolume") {
            ok = ReadFloat(member, data.SEVolume);
        } else if (key == "VoiceVolume") {
            ok = ReadFloat(member, data.VoiceVolume);
        } else if (key == "AdsConsentFirstFlag") {
            ok = ReadBool(member, data.AdsConsentFirstFlag);
        } else if (key == "AdsConsentIsPersonalized") {
            ok = ReadBool(member, data.AdsConsentIsPersonalized);
        } else if (key == "Options") {
            ok = ReadOptions(member, data.Options);
        }
        // Unknown keys leave `ok` true. On nullopt, GlobalScript::LoadingLocalData sets the stored
        // entry aside and starts from fresh settings.
        if (!ok) return std::nullopt;
    }
    return data;
}
