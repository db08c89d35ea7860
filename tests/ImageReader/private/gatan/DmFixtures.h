#pragma once

#include "support/Fixtures.h"

#include <string>
#include <type_traits>
#include <vector>

// Builds DM3 and DM4 files from a tree of tags.

namespace QxTest {

struct DmFlavour {
    int version = 4;
    std::endian order = std::endian::little;
};

inline constexpr DmFlavour kDmFlavours[] = {
    {3, std::endian::little}, {3, std::endian::big}, {4, std::endian::little}, {4, std::endian::big}};

/// Such as "big.dm3".
std::string dmFileName(DmFlavour flavour);

/// A group or a data tag, in no particular flavour.
struct DmTag {
    std::string label;
    bool isGroup = false;
    std::vector<DmTag> entries = {};
    std::vector<uint64_t> definition = {};
    Bytes value = {};                 ///< Little-endian.
    std::vector<size_t> widths = {1}; ///< The sizes of the numbers in `value`, repeated to its end.
};

/// An element of encoded type 8, which may hold any byte.
enum class DmBool : uint8_t {};

template <class T>
constexpr uint64_t dmEncodedType() {
    if constexpr (std::is_same_v<T, DmBool>)
        return 8;
    else if constexpr (std::is_floating_point_v<T>)
        return sizeof(T) == 4 ? 6 : 7;
    else if constexpr (std::is_signed_v<T>)
        return sizeof(T) == 1 ? 9 : sizeof(T) == 2 ? 2 : sizeof(T) == 4 ? 3 : 11;
    else
        return sizeof(T) == 1 ? 10 : sizeof(T) == 2 ? 4 : sizeof(T) == 4 ? 5 : 12;
}

/// A data tag with any definition, right or wrong.
template <class T>
DmTag dmData(std::string label, std::vector<uint64_t> definition, const std::vector<T>& numbers) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(numbers.data());
    return {.label = std::move(label),
            .definition = std::move(definition),
            .value = Bytes(bytes, bytes + numbers.size() * sizeof(T)),
            .widths = {sizeof(T)}};
}

template <class T>
DmTag dmValue(std::string label, T value) {
    return dmData<T>(std::move(label), {dmEncodedType<T>()}, {value});
}

template <class T>
DmTag dmArray(std::string label, const std::vector<T>& elements) {
    return dmData(std::move(label), {20, dmEncodedType<T>(), elements.size()}, elements);
}

/// An array of structures of two fields, such as complex numbers.
template <class T>
DmTag dmPairs(std::string label, const std::vector<T>& halves) {
    constexpr uint64_t kType = dmEncodedType<T>();
    return dmData(std::move(label), {20, 15, 0, 2, 0, kType, 0, kType, halves.size() / 2}, halves);
}

/// A structure. Each field is a `dmValue`, whose label is the field's name.
DmTag dmStruct(std::string label, const std::vector<DmTag>& fields);

/// An array of `dmStruct`s, all of one definition.
DmTag dmStructArray(std::string label, const std::vector<DmTag>& elements);

/// Latin-1 text as an array of UShort, which is how DM stores texts.
DmTag dmText(std::string label, std::string_view text);

/// A value of encoded type 18.
DmTag dmString(std::string label, std::u16string_view text);

DmTag dmGroup(std::string label, std::vector<DmTag> entries);

/// The group "Calibrations", from one `dmAxis` per axis.
DmTag dmCalibrations(std::vector<DmTag> axes);
DmTag dmAxis(float scale, std::string_view units);

DmTag dmDimensions(const std::vector<uint32_t>& sizes);

/// An entry of "ImageList". `more` goes into its "ImageData" after the usual tags.
DmTag dmImage(uint32_t dataType, const std::vector<uint32_t>& sizes, DmTag data, std::vector<DmTag> more = {});

/// A file with these entries in its root group, or with only an "ImageList" of these images.
Bytes dmFile(DmFlavour flavour, const std::vector<DmTag>& rootEntries);
Bytes dmImageFile(DmFlavour flavour, std::vector<DmTag> images);

/// One tag of every kind of value.
std::vector<DmTag> dmAssortedTags();

std::vector<SampleFile> gatanSamples();

} // namespace QxTest
