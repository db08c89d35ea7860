// The container's life cycle and its sub-images. GatanImageHeader.cpp has the rest of the class.

#include "ImageReader/private/gatan/BaseClasses/GatanImage.h"

#include "QxFileHelper.h"

#include <climits>

namespace Qorvane {
namespace {

// Width, height and depth, in the order of the entries in the group "Dimensions".
constexpr uint64_t kNumStoredAxes = 3;

// Null both for an absent entry and for one that has no data tag.
const GatanTagType* getLengthTag(const GatanTagGroup& dimensions, uint64_t axis) {
    const GatanTagEntry* entry = dimensions.getTagEntry(axis);
    return entry ? entry->getTagType() : nullptr;
}

std::string describeMissingLength(uint64_t axis) {
    return "No <TagType> in entry <" + std::to_string(axis) + "> of <Dimentions> Group.";
}

/// The tag's number, or `otherwise` when there is no tag or it holds none.
int64_t getNumberOr(const GatanTagType* tag, int64_t otherwise) {
    int64_t number = 0;
    return tag && tag->getValue(number, 0) ? number : otherwise;
}

void warnAboutFurtherAxes(const QxFunctionLogger& trace, const GatanTagGroup& dimensions, uint64_t nbAxes) {
    LOG4CPLUS_WARN(trace, "The number of dimentions is <" << nbAxes << ">.");
    // Starts at the third axis, whose length is stored, so that the log shows it beside those that
    // are dropped. With four axes, indexes 2 and 3 are logged as 3 and 4.
    for (uint64_t axis = kNumStoredAxes - 1; axis < nbAxes; ++axis) {
        if (const GatanTagType* tag = getLengthTag(dimensions, axis)) {
            // Not inside the record, because asking for it may write one itself.
            const int64_t length = getNumberOr(tag, 0);
            LOG4CPLUS_WARN(trace, "\tDimention <" << axis + 1 << ">:  " << length);
        } else {
            LOG4CPLUS_WARN(trace, describeMissingLength(axis));
        }
    }
}

} // namespace

GatanImage::GatanImage(const QxString& path) : m_path(path) {
    QX_TRACE_SCOPE_WITH(trace, getGatanLogger(), "GatanImage.constructor", "Path:  " << path.toStdString());
}

GatanImage::~GatanImage() = default;

bool GatanImage::PrintInFile(const std::string& path, bool writeData) const {
    QX_TRACE_SCOPE_WITH(trace, getGatanLogger(), "GatanImage.PrintInFile",
                        "Path:  " << path << "\tWriteData:  " << writeData);
    // Has to precede the `ofstream`, which would create a missing file and empties an existing
    // one.
    if (!QxFileHelper::isAccessible(path.c_str(), QxFileHelper::QX_ACCESS_READ) ||
        !QxFileHelper::isAccessible(path.c_str(), QxFileHelper::QX_ACCESS_WRITE))
        return false;
    std::ofstream file(path);
    if (!file.is_open())
        return false;

    printLine(file, "Version\t", m_version);
    printLine(file, "Size\t", m_size);
    // Widened because a stream writes a `uint8_t` as a character, not as a number.
    printLine(file, "Ordering\t", unsigned{m_byteOrdering});
    // The header lines are already written here, so without a tree the dump holds just those and
    // the answer is false.
    if (!m_rootGroup)
        return false;
    printLine(file, "Root group");
    return m_rootGroup->PrintInFile(file, "\t", writeData) && file.good();
}

// Header fields and root offset stay, so `readTree` can build the tree again while the stream is
// open.
bool GatanImage::FreeClass() {
    m_rootGroup.reset();
    return true;
}

bool GatanImage::openImage() {
    QX_TRACE_SCOPE(trace, getGatanLogger(), "GatanImage.openImage");
    if (!m_path) {
        LOG4CPLUS_ERROR(trace, "No image path.");
        return false;
    }
    // A stream that is already open is kept as it is, so a second call succeeds without opening
    // the file again.
    if (m_fileImage.isOpen() || m_fileImage.open(m_path))
        return true;
    LOG4CPLUS_ERROR(trace, "Impossible to open :\t" << m_path.toStdString());
    return false;
}

bool GatanImage::closeImage() {
    // When the stream is not open, nothing at all is reset, the tree included.
    if (!m_fileImage.isOpen())
        return true;
    m_fileImage.close();
    FreeClass();
    m_version = 0;
    m_size = 0;
    m_byteOrdering = 0;
    // Makes `readTree` refuse to run until a header has been read again.
    m_rootOffset = 0;
    return true;
}

bool GatanImage::readTree() {
    QX_TRACE_SCOPE(trace, getGatanLogger(), "GatanImage.readTree");
    if (!m_rootGroup && !allocateRootGroup())
        return false;
    if (!m_rootGroup) {
        LOG4CPLUS_ERROR(trace, "The root group is null.");
        return false;
    }
    // A root group never begins at offset 0, as the header comes before it, so 0 stands for a
    // header that has not been read.
    if (m_rootOffset == 0) {
        LOG4CPLUS_ERROR(trace, "Offset of the root group is null.");
        return false;
    }
    // The seek makes the call independent of where earlier reads left the stream. The final
    // `false` has the pixel arrays skipped.
    if (!m_fileImage.seek(m_rootOffset) || !m_rootGroup->readElement(m_fileImage, isBigEndian(), false))
        return false;
    // The answer is ignored on purpose of the return value: a tree without sub-images still counts
    // as read.
    extractNbSubImages();
    return true;
}

bool GatanImage::extractNbSubImages() {
    QX_TRACE_SCOPE(trace, getGatanLogger(), "GatanImage.extractNbSubImages");
    const GatanTagGroup* imageList = findTagGroup("ImageList");
    if (!imageList)
        return false;
    m_nbSubImages = imageList->getNbTag();
    return m_nbSubImages != 0;
}

bool GatanImage::setCurSubImage(uint64_t index) {
    QX_TRACE_SCOPE(trace, getGatanLogger(), "GatanImage.setCurSubImage");
    // The count comes from `readTree`, so before that call no index is accepted.
    if (index >= m_nbSubImages)
        return false;
    // Set before the lookup, because `getCurDataImageGroup` finds its group through this member.
    m_curSubImage = index;

    const GatanTagGroup* imageData = getCurDataImageGroup();
    const GatanTagGroup* dimensions = imageData ? imageData->findTagGroup("Dimensions") : nullptr;
    if (!dimensions || !readSizes(trace, *dimensions))
        return false;
    m_dataType = getNumberOr(imageData->findTagType("DataType"), 0);
    return true;
}

bool GatanImage::readSizes(const QxFunctionLogger& trace, const GatanTagGroup& dimensions) {
    const uint64_t nbAxes = dimensions.getNbTag();
    if (nbAxes == 0) {
        LOG4CPLUS_ERROR(trace, "Invalid number of dimentions.");
        return false;
    }

    // Pointers to the members let one loop fill them by axis. Two entries of 512 and 256 give the
    // sizes 512, 256 and 1.
    int64_t* const sizes[kNumStoredAxes] = {&m_sizeX, &m_sizeY, &m_sizeZ};
    for (uint64_t axis = 0; axis < kNumStoredAxes; ++axis) {
        if (axis >= nbAxes) {
            *sizes[axis] = 1;
            continue;
        }
        // Without its depth an image still has a first slice; without width or height it has nothing.
        const bool isDepth = sizes[axis] == &m_sizeZ;
        // A width or height tag that exists but holds no number becomes 0 and does not fail here;
        // `hasUsableSizeCurSubImage` turns it down later.
        const GatanTagType* tag = getLengthTag(dimensions, axis);
        if (!tag) {
            LOG4CPLUS_ERROR(trace, describeMissingLength(axis));
            if (!isDepth)
                return false;
        }
        *sizes[axis] = getNumberOr(tag, isDepth ? 1 : 0);
    }
    if (nbAxes > kNumStoredAxes)
        warnAboutFurtherAxes(trace, dimensions, nbAxes);
    return true;
}

// Walks from "ImageList" to the selected entry, to its group and to "ImageData", and gives null as
// soon as a step is absent.
GatanTagGroup* GatanImage::getCurDataImageGroup() const {
    QX_TRACE_SCOPE(trace, getGatanLogger(), "getCurDataImageGroup");
    const GatanTagGroup* imageList = findTagGroup("ImageList");
    if (!imageList)
        return nullptr;
    // Checked again although `setCurSubImage` did so, because the selection outlives `closeImage`
    // while the tree does not.
    if (const uint64_t count = imageList->getNbTag(); m_curSubImage >= count) {
        LOG4CPLUS_ERROR(trace,
                        "Invalid index <" << m_curSubImage << "> (size " << count << ") for the current sub-image.");
        return nullptr;
    }
    const GatanTagEntry* entry = imageList->getTagEntry(m_curSubImage);
    const GatanTagGroup* image = entry ? entry->getTagGroup() : nullptr;
    return image ? image->findTagGroup("ImageData") : nullptr;
}

// Ask this before `getSizeCurSubImage`, which narrows without a check: a stored length of
// 4294967297 would come out as 1. It looks at the 64-bit members, where the excess is still
// visible.
bool GatanImage::hasUsableSizeCurSubImage() const {
    const auto isUsable = [](int64_t size) { return size > 0 && size <= INT_MAX; };
    return isUsable(m_sizeX) && isUsable(m_sizeY) && isUsable(m_sizeZ);
}

bool GatanImage::getSizeCurSubImage(int& x, int& y, int& z) const {
    x = static_cast<int>(m_sizeX);
    y = static_cast<int>(m_sizeY);
    z = static_cast<int>(m_sizeZ);
    return true;
}

bool GatanImage::getDataTypeCurSubImage(int64_t& dataType) const {
    dataType = m_dataType;
    return true;
}

// Like the lookups below, works without a tree, as before `readTree` or after `closeImage`.
uint64_t GatanImage::numTagInRootGroup() const {
    return m_rootGroup ? m_rootGroup->getNbTag() : 0;
}

GatanTagEntry* GatanImage::findTagEntry(const std::string& label) const {
    return m_rootGroup ? m_rootGroup->findTagEntry(label) : nullptr;
}

// Searches from the root group. `extractNbSubImages` and `getCurDataImageGroup` rely on the null
// given when there is no tree.
GatanTagGroup* GatanImage::findTagGroup(const std::string& label) const {
    return m_rootGroup ? m_rootGroup->findTagGroup(label) : nullptr;
}

GatanTagType* GatanImage::findTagType(const std::string& label) const {
    return m_rootGroup ? m_rootGroup->findTagType(label) : nullptr;
}

} // namespace Qorvane
