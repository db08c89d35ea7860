#pragma once

#include <map>
#include <string_view>

namespace Qorvane {

/// What each field means, by key. The texts are those of the layout tables.
using QxMrcDescriptionMap = std::map<std::string_view, const char*>;

/// The main header of both flavours.
extern const QxMrcDescriptionMap s_mrcStandardHeaderDescriptionMap;

/// A section of the extended header, in the 2000 and in the 2014 flavour.
extern const QxMrcDescriptionMap s_mrcExtendedHeaderDescriptionMap;
extern const QxMrcDescriptionMap s_mrcExtendedHeader2014DescriptionMap;

/// The key's description; an empty text when it has none.
const char* findMrcDescription(const QxMrcDescriptionMap& descriptions, std::string_view key);

} // namespace Qorvane
