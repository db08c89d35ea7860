/*
 * Turns the parsed main header and the sections of the extended header into trees of metadata
 * tags. Each builder makes a root, addFields walks a field map and looks up the description of
 * each key, and addTag hangs the value below its parent as text. The toTagValue overloads decide
 * what fits in a single tag; an array that none of them takes becomes a parent with one child for
 * each element.
 */
#include "ImageReader/private/mrc/QrMrcTagTrees.h"

#include "ImageReader/private/mrc/QxMrcDescriptions.h"

#include <bit>
#include <concepts>

namespace Qorvane {
namespace {

/// The characters before the first NUL, or all of them.
template <size_t Length>
QxString arrayStrToTagValue(const QxMrcText<Length>& text) {
    // A text that fills its field has no NUL; find then answers end(), and the whole width is
    // taken.
    return std::string(text.begin(), std::find(text.begin(), text.end(), '\0')).c_str();
}

QxString toTagValue(std::integral auto number) {
    QxString text;
    text.setNum(number, 10);
    return text;
}

// A floating-point number is shown as its bit pattern, which loses nothing. Hosts decode that.
QxString toTagValue(float number) {
    // 1.0F is shown as 1065353216, and -1.0F as 3212836864, since the pattern is taken as
    // unsigned.
    return toTagValue(std::bit_cast<uint32_t>(number));
}

QxString toTagValue(double number) {
    // Here the pattern is signed, so -1.0 is shown with a minus.
    return toTagValue(std::bit_cast<int64_t>(number));
}

QxString toTagValue(const std::string& text) {
    return text.c_str();
}

template <size_t Length>
QxString toTagValue(const QxMrcText<Length>& text) {
    return arrayStrToTagValue(text);
}

template <class Value>
void addTag(QrInfoTagMrc& parent, const std::string& name, const Value& value, const char* description) {
    // Overloads of toTagValue must be declared above this template: for built-in and std types,
    // one declared below is not found, and an array would silently take the other branch.
    if constexpr (requires { toTagValue(value); }) {
        parent.adoptChild(std::make_unique<QrInfoTagMrc>(name.c_str(), toTagValue(value), description));
    } else {
        auto array = std::make_unique<QrInfoTagMrc>(name.c_str(), "", description);
        // The field tiltAngles gets the children tiltAngles[0] to tiltAngles[5]. The elements of
        // data are texts, which end the recursion.
        for (size_t i = 0; i < value.size(); ++i)
            addTag(*array, name + '[' + std::to_string(i) + ']', value[i], description);
        parent.adoptChild(std::move(array));
    }
}

template <class Value>
void addFields(QrInfoTagMrc& parent, const QxMrcFieldMap<Value>& fields, const QxMrcDescriptionMap& descriptions) {
    for (const auto& [key, field] : fields) {
        const std::string name(key);
        const char* const description = findMrcDescription(descriptions, key);
        // This is compiled for each alternative of the variant, so a new one needs a toTagValue
        // overload or the interface of an array.
        std::visit([&](const auto& value) { addTag(parent, name, value, description); }, field);
    }
}

void readStandardHeader(QrInfoTagMrc& root, const QxMrcMainMetaInfo& header) {
    addFields(root, header.headerMap, s_mrcStandardHeaderDescriptionMap);
}

void readExtendedHeaderMrc2000(QrInfoTagMrc& root, const QxMrcExtendedMetaInfo& extended, uint32_t z) {
    addFields(root, extended.sectionMaps2000(z), s_mrcExtendedHeaderDescriptionMap);
}

void readExtendedHeaderMrc2014(QrInfoTagMrc& root, const QxMrcExtendedMetaInfo& extended, uint32_t z) {
    addFields(root, extended.sectionMaps2014(z), s_mrcExtendedHeader2014DescriptionMap);
}

} // namespace

std::unique_ptr<QrInfoTagMrc> makeMrcFileTree(const QxMrcMainMetaInfo& header, const QxMrcExtendedMetaInfo& extended) {
    auto root = std::make_unique<QrInfoTagMrc>();
    addTag(*root, "QrFileFormat", std::string("MRC"), "Tag to identify the file format");
    readStandardHeader(*root, header);
    addTag(*root, "EndiannessReversed", header.endiannessReversed ? 1 : 0, "Is endianness reversed ?");
    addTag(*root, "Mrc2014", header.mrc2014 ? 1 : 0, "Is file in MRC-2014 format ?");
    addTag(*root, "NumberOfExtendedHeaderSections", extended.sectionCount, "Number of extended header sections.");
    return root;
}

std::unique_ptr<QrInfoTagMrc> readExtendedHeader(const QxMrcMainMetaInfo& header, const QxMrcExtendedMetaInfo& extended,
                                                 uint32_t z) {
    auto root = std::make_unique<QrInfoTagMrc>();
    if (header.mrc2014)
        readExtendedHeaderMrc2014(*root, extended, z);
    else
        readExtendedHeaderMrc2000(*root, extended, z);
    return root;
}

} // namespace Qorvane
