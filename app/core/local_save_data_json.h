// The stored form of the settings record: one line of JSON, keys in declaration order,
// floats in the shortest general form of 7 (or, when needed to read back, 9) digits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/core/local_save_data.h"

/// The record as one line of JSON with no spaces, e.g. for a new record
/// {"Language":10,"BGMVolume":0.5,...,"Options":{"IsFrontCamera":false,"MtDistance":1000.0,"IsNear":true}}
std::string SerializeLocalSaveData(const LocalSaveData& data);

/// A new record with the defaults, then every member the text holds (in any order); members
/// the record does not know are ignored. None when the text is not JSON, not an object, or
/// holds a known member of the wrong type (a Language that is no integer, a float that is
/// no number or does not fit a 32-bit float, a flag that is no bool, Options no object).
/// A Language number outside the list is kept as it is.
std::optional<LocalSaveData> DeserializeLocalSaveData(std::string_view json);

/// A float in the stored form's number format: general form with 7 significant digits, or
/// 9 when 7 do not read back to the same value; exponent ('E', sign, two digits or more)
/// only below 0.0001 or from 1E+07 on (1E+09 with 9 digits); ".0" appended when the text
/// has neither '.' nor 'E'. Infinities and NaN are written as the JSON strings "Infinity",
/// "-Infinity" and "NaN", which the reader accepts back.
std::string FormatStoredFloat(float value);
