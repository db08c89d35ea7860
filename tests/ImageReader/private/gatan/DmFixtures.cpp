/*
 * Builds trees of `DmTag`s and turns them into the bytes of DM3 or DM4 files. The builder
 * functions compose tags without regard to flavour, with values held little-endian, and `DmWriter`
 * walks the finished tree recursively and applies the version's word size and the byte order.
 * Sizes that stand before their content are reserved first and filled in once the content is
 * written. `gatanSamples` combines all of this into a set of complete files.
 */
#include "ImageReader/private/gatan/DmFixtures.h"

#include <algorithm>
#include <numeric>

namespace QxTest {
namespace {

constexpr std::endian kBig = std::endian::big;

// Words, label lengths and the header are big-endian in every flavour; the flavour's order affects
// only the numbers inside values. One writer serves one file, as `write` moves the bytes out.
class DmWriter {
public:
    explicit DmWriter(DmFlavour flavour) : m_flavour(flavour) {}

    Bytes write(const std::vector<DmTag>& rootEntries) {
        append<int32_t>(m_bytes, m_flavour.version, kBig);
        const size_t sizeOffset = m_bytes.size();
        writeWord(0);
        append<int32_t>(m_bytes, m_flavour.order == kBig ? 0 : 1, kBig);
        const size_t rootOffset = m_bytes.size();
        writeGroup(rootEntries);
        // The size runs from the root group to here, so it has to be set before the closing zeros
        // are added. A DM3 file with an empty root gets 2 + 4 = 6.
        setWord(sizeOffset, m_bytes.size() - rootOffset);
        append<uint64_t>(m_bytes, 0);
        return std::move(m_bytes);
    }

private:
    bool isDm4() const { return m_flavour.version == 4; }

    // Overwrites a word that is already reserved. For DM3 the upper 32 bits are dropped without
    // notice, so 2^61 + 1 is stored as 1.
    void setWord(size_t offset, uint64_t word) {
        if (isDm4())
            Qorvane::storeUnaligned(&m_bytes[offset], word, kBig);
        else
            Qorvane::storeUnaligned(&m_bytes[offset], static_cast<uint32_t>(word), kBig);
    }

    void writeWord(uint64_t word) {
        const size_t offset = m_bytes.size();
        m_bytes.resize(offset + (isDm4() ? 8 : 4));
        setWord(offset, word);
    }

    // Calls `writeEntry`, which calls back for nested groups, so the recursion is as deep as the
    // tree.
    void writeGroup(const std::vector<DmTag>& entries) {
        appendBytes(m_bytes, {1, 0});
        writeWord(entries.size());
        for (const DmTag& entry : entries)
            writeEntry(entry);
    }

    // The label length is a signed 16-bit number, so labels must stay within 32767 bytes.
    void writeEntry(const DmTag& tag) {
        m_bytes.push_back(tag.isGroup ? 20 : 21);
        append(m_bytes, static_cast<int16_t>(tag.label.size()), kBig);
        appendText(m_bytes, tag.label);
        // Only DM4 entries state their size. The place is kept as an offset, not a pointer,
        // because the vector may move its storage while the body is written.
        if (isDm4())
            writeWord(0);
        const size_t bodyOffset = m_bytes.size();
        if (tag.isGroup)
            writeGroup(tag.entries);
        else
            writeData(tag);
        if (isDm4())
            setWord(bodyOffset - 8, m_bytes.size() - bodyOffset);
    }

    void writeData(const DmTag& tag) {
        appendText(m_bytes, "%%%%");
        writeWord(tag.definition.size());
        for (const uint64_t word : tag.definition)
            writeWord(word);

        size_t offset = m_bytes.size();
        appendBytes(m_bytes, tag.value);
        // Little-endian flavours skip this loop. Otherwise each number is reversed in place, with
        // `widths` repeating: {1, 4} leaves a one-byte name alone and swaps the four bytes after
        // it. `widths` must not be empty, and whole numbers must fill the value exactly, or the
        // reversal runs past the end.
        for (size_t i = 0; m_flavour.order == kBig && offset < m_bytes.size(); ++i) {
            const size_t width = tag.widths[i % tag.widths.size()];
            std::reverse(m_bytes.data() + offset, m_bytes.data() + offset + width);
            offset += width;
        }
    }

    DmFlavour m_flavour;
    Bytes m_bytes;
};

// Counts from 1, so `ramp<float>(3)` is 1, 2, 3 and no pixel looks like an unset zero.
template <class T>
std::vector<T> ramp(size_t count) {
    std::vector<T> values(count);
    std::iota(values.begin(), values.end(), T{1});
    return values;
}

} // namespace

std::string dmFileName(DmFlavour flavour) {
    return (flavour.order == kBig ? "big.dm" : "little.dm") + std::to_string(flavour.version);
}

// The definition gets two words per field, name length and type, while the names themselves go
// into the value ahead of their numbers. An int32 "x" and an unnamed float give {15, 0, 2, 1, 3,
// 0, 6}, 9 bytes of value and widths {1, 4, 4}. Only the first definition word of a field is used,
// so fields must be plain numbers.
DmTag dmStruct(std::string label, const std::vector<DmTag>& fields) {
    DmTag tag = {.label = std::move(label), .definition = {15, 0, fields.size()}, .widths = {}};
    for (const DmTag& field : fields) {
        tag.definition.push_back(field.label.size());
        tag.definition.push_back(field.definition.front());
        appendText(tag.value, field.label);
        appendBytes(tag.value, field.value);
        tag.widths.insert(tag.widths.end(), field.label.size(), 1);
        tag.widths.push_back(field.value.size());
    }
    return tag;
}

// Definition and widths come from the first element, so `elements` must not be empty and the names
// must have equal lengths throughout. Each element repeats its names in the value.
DmTag dmStructArray(std::string label, const std::vector<DmTag>& elements) {
    DmTag tag = {.label = std::move(label), .definition = {20}, .widths = elements.front().widths};
    for (const uint64_t word : elements.front().definition)
        tag.definition.push_back(word);
    tag.definition.push_back(elements.size());
    for (const DmTag& element : elements)
        appendBytes(tag.value, element.value);
    return tag;
}

DmTag dmText(std::string label, std::string_view text) {
    // Going through unsigned bytes keeps a character such as 0xB5 at 0x00B5; a signed char would
    // widen to 0xFFB5.
    const Bytes latin1(text.begin(), text.end());
    return dmArray<uint16_t>(std::move(label), {latin1.begin(), latin1.end()});
}

// The length counts UTF-16 units, so a character beyond U+FFFF counts as two.
DmTag dmString(std::string label, std::u16string_view text) {
    return dmData<uint16_t>(std::move(label), {18, text.size()}, {text.begin(), text.end()});
}

DmTag dmGroup(std::string label, std::vector<DmTag> entries) {
    return {.label = std::move(label), .isGroup = true, .entries = std::move(entries)};
}

DmTag dmCalibrations(std::vector<DmTag> axes) {
    return dmGroup("Calibrations", {dmGroup("Dimension", std::move(axes))});
}

DmTag dmAxis(float scale, std::string_view units) {
    return dmGroup("", {dmValue("Origin", 0.0F), dmValue("Scale", scale), dmText("Units", units)});
}

DmTag dmDimensions(const std::vector<uint32_t>& sizes) {
    DmTag dimensions = dmGroup("Dimensions", {});
    for (const uint32_t size : sizes)
        dimensions.entries.push_back(dmValue("", size));
    return dimensions;
}

DmTag dmImage(uint32_t dataType, const std::vector<uint32_t>& sizes, DmTag data, std::vector<DmTag> more) {
    // Both inserts go to the front, so the later one ends up first: "Data", "DataType",
    // "Dimensions", then the tags of `more`.
    more.insert(more.begin(), {dmValue("DataType", dataType), dmDimensions(sizes)});
    more.insert(more.begin(), std::move(data));
    DmTag image = dmGroup("", {});
    image.entries.push_back(dmGroup("ImageData", std::move(more)));
    return image;
}

Bytes dmFile(DmFlavour flavour, const std::vector<DmTag>& rootEntries) {
    return DmWriter(flavour).write(rootEntries);
}

Bytes dmImageFile(DmFlavour flavour, std::vector<DmTag> images) {
    std::vector<DmTag> rootEntries;
    rootEntries.push_back(dmGroup("ImageList", std::move(images)));
    return dmFile(flavour, rootEntries);
}

std::vector<DmTag> dmAssortedTags() {
    return {
        dmValue<int16_t>("Short", -2),
        dmValue("Double", 0.25),
        dmValue("Bool", DmBool{1}),
        dmString("String", u"5 \u03A9"),
        dmText("Text", "nm"),
        dmArray<float>("Array", {1.5F, 2}),
        dmStruct("Structure", {dmValue<int32_t>("x", 7), dmValue("", 0.5F)}),
        dmPairs<int16_t>("Pairs", {1, 2, 3, 4}),
        dmGroup("Group", {dmGroup("", {dmValue<uint64_t>("UInt64", 1)}), dmGroup("Empty", {})}),
    };
}

// The flavour follows from the position in `images`, so adding an image in the middle changes the
// flavour and name of those after it. Index 5 becomes "sample5-big.dm3". The first four files, one
// per flavour, also carry the assorted tags and a thumbnail ahead of the main image.
std::vector<SampleFile> gatanSamples() {
    const DmTag thumbnail = dmImage(23, {3, 2}, dmArray("Data", ramp<int32_t>(6)));
    const DmTag calibrations = dmCalibrations({dmAxis(0.5F, "nm"), dmAxis(2, "\xB5m"), dmAxis(0.1F, "s")});
    const DmTag images[] = {
        dmImage(10, {5, 3, 2}, dmArray("Data", ramp<uint16_t>(30)), {calibrations}),
        dmImage(2, {5, 3}, dmArray("Data", ramp<float>(15)), {calibrations}),
        dmImage(3, {3, 3}, dmPairs("Data", ramp<float>(18))),
        dmImage(13, {2, 2, 2}, dmPairs("Data", ramp<double>(16))),
        dmImage(14, {3, 1}, dmArray<DmBool>("Data", {DmBool{1}, DmBool{0}, DmBool{1}})),
        dmImage(9, {7}, dmArray("Data", ramp<uint8_t>(7))),
        dmImage(6, {4, 4}, dmArray("Data", ramp<uint8_t>(16))),
        dmImage(1, {3, 2, 2, 2}, dmArray("Data", ramp<int16_t>(24))),
        dmImage(7, {3, 5}, dmArray("Data", ramp<int32_t>(15))),
        dmImage(11, {3, 5}, dmArray("Data", ramp<uint16_t>(15))),
        dmImage(12, {1, 4}, dmArray("Data", ramp<double>(4))),
        dmImage(8, {2, 3}, dmArray("Data", ramp<uint32_t>(6))),
    };

    std::vector<SampleFile> samples;
    for (size_t i = 0; i < std::size(images); ++i) {
        const DmFlavour flavour = kDmFlavours[i % std::size(kDmFlavours)];
        const bool isFullFile = i < std::size(kDmFlavours);
        std::vector<DmTag> root = isFullFile ? dmAssortedTags() : std::vector<DmTag>();
        root.push_back(dmGroup("ImageList", isFullFile ? std::vector{thumbnail, images[i]} : std::vector{images[i]}));
        samples.push_back({"sample" + std::to_string(i) + "-" + dmFileName(flavour), dmFile(flavour, root)});
    }
    return samples;
}

} // namespace QxTest
