#pragma once

#include <Qorvane/QxString.h>

#include <functional>

namespace Qorvane {

/// What `QxPreferences::setValue` stores: `value` with the first "$NAME" and every other "$NAME"
/// in the text at that time replaced by `lookup(NAME)`, again and again until no "$" is left. A
/// "$" that names nothing is looked up as the empty name. NAME is the longest run of letters,
/// digits and "_" after the "$", and a shorter name is replaced also where it begins a longer
/// one. `value` itself is answered when the replacements would never end, when more than 1000 of
/// them bring in a "$", or when what they bring in grows the text by more than 1 MiB.
QxString expandReferences(const QxString& value, const std::function<QxString(const QxString&)>& lookup);

} // namespace Qorvane
