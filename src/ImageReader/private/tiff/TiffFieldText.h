#pragma once

#include <tiffio.h>

#include <string>

namespace Qorvane {

/// The value of a field of the current directory as text, its elements joined by "|"; empty when
/// there is none to show. No further element is added once the text has `maxLength` characters.
std::string getFieldValueStr(TIFF* tiff, const TIFFField* field, unsigned long maxLength);

/// Whether the current directory holds the tag in libtiff's list of custom values, as it does all
/// but those that libtiff and its codecs interpret themselves.
bool hasCustomValue(TIFF* tiff, uint32_t tag);

} // namespace Qorvane
