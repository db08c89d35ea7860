/*
 * Implements the function layer over open DM files. `QpGatanOpen` detects the version, creates the
 * matching image and stores it in a map keyed by path; `QpGatanClose` removes it. In between,
 * callers read the tree, select a sub-image, and then ask for its description or pixels, or walk
 * the tags. The map owns the images, and callers hold plain pointers into it. One mutex guards the
 * map, but not the work done on an image.
 */
#include "ImageReader/private/gatan/GatanFct.h"

#include "ImageReader/private/gatan/Dm3Classes/Dm3Image.h"
#include "ImageReader/private/gatan/Dm4Classes/Dm4Image.h"
#include "ImageReader/private/gatan/GatanRegionReader.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace Qorvane {
namespace {

/// The open files by the bytes of their paths, which are the same for a narrow and a wide spelling.
std::map<std::string, std::unique_ptr<GatanImage>> mapAllImages;
// Guards `mapAllImages` only. Calls on an already open image do not take it.
std::mutex s_mapAllImagesMutex;

std::string toMapKey(const QxString& path) {
    return path.isNull() ? "" : path.toUtf8();
}

// The lock is gone when this returns, so the answer may be outdated at once. It merely spares
// `QpGatanOpen` needless work; `try_emplace` there decides.
bool isAlreadyOpen(const std::string& key) {
    const std::lock_guard lock(s_mapAllImagesMutex);
    return mapAllImages.contains(key);
}

/// Opens the file once for both versions.
int detectVersion(const QxFunctionLogger& trace, const QxString& path) {
    const std::optional<GatanImage::Probe> probe = GatanImage::readProbe(trace, path);
    if (!probe)
        return 0;
    // Both versions judge the same probe, so the file is not opened again for the second test.
    if (Dm3Image::isDm3Image(*probe))
        return 3;
    return Dm4Image::isDm4Image(*probe) ? 4 : 0;
}

// The image is only constructed here; `openImage` is left to the caller. Null stands for a file of
// neither version as well as for one that could not be probed.
std::unique_ptr<GatanImage> createFile(const QxFunctionLogger& trace, const QxString& path) {
    switch (detectVersion(trace, path)) {
    case 3:
        return std::make_unique<Dm3Image>(path);
    case 4:
        return std::make_unique<Dm4Image>(path);
    default:
        return nullptr;
    }
}

/// Reads what entry `axis` of the group "Dimension" has of scale and units.
void readCalibration(const QxFunctionLogger& trace, const GatanTagGroup& dimension, uint64_t axis, double& scale,
                     int& units) {
    const auto logMissing = [&](const char* what) {
        LOG4CPLUS_ERROR(trace, "No <" << what << "> in entry <" << axis << "> of <Calibrations.Dimension> Group.");
    };
    // Null is possible even below `getNbTag`, which gives the declared number of entries and not
    // the number held.
    const GatanTagEntry* entry = dimension.getTagEntry(axis);
    const GatanTagGroup* calibration = entry ? entry->getTagGroup() : nullptr;
    if (!calibration)
        return logMissing("TagGroup");

    const GatanTagType* scaleTag = calibration->findTagType("Scale");
    if (!scaleTag)
        return logMissing("Scale TagType");
    // The result can be ignored: a failed read leaves `scale` at the default that the caller has
    // set. A missing "Scale" tag, however, ends the function before the units are looked at.
    scaleTag->getValue(scale, 0);

    const GatanTagType* unitsTag = calibration->findTagType("Units");
    if (!unitsTag)
        return logMissing("Unit TagType");
    if (std::string text; unitsTag->getValue(text, 0))
        units = getUnitTypeForCurDir(text);
}

/// Copies as much of the text as fits beside a terminator. An empty text clears the whole buffer.
void copyText(const std::string& text, char* buffer, int length) {
    // `length` must be at least 1. With a length of 4, "Width" is copied as "Wid", `copy` returns
    // 3, and the terminator goes to index 3.
    if (text.empty())
        std::fill_n(buffer, length, '\0');
    else
        buffer[text.copy(buffer, length - 1)] = '\0';
}

// Still null when no group is given and the file has no root group, so callers test the result.
const GatanTagGroup* groupOrRoot(const GatanImage& file, const GatanTagGroup* group) {
    return group ? group : file.getRootGroup();
}

} // namespace

GatanResult QpIsDmImage(const QxString& path, int* version) {
    QX_TRACE_SCOPE_WITH(trace, getGatanLogger(), "QpIsDmImage", "Path:  " << path.toStdString());
    const int detected = detectVersion(trace, path);
    if (version)
        *version = detected;
    return QX_GATAN_SUCCESS;
}

GatanResult QpGatanOpen(const QxString& path, GatanImage** file) {
    QX_TRACE_SCOPE_WITH(trace, getGatanLogger(), "QpGatanOpen", "Path:  " << path.toStdString());
    if (!file)
        return QX_GATAN_REFUSED;
    *file = nullptr;
    // Tested after `*file` has been cleared, so a refused path also leaves the caller with null.
    if (!path)
        return QX_GATAN_REFUSED;

    const std::string key = toMapKey(path);
    if (isAlreadyOpen(key))
        return QX_GATAN_FILE_ERROR;
    // A slow disk must not hold up other threads, so this happens outside the lock. One of them may
    // open the same path meanwhile.
    std::unique_ptr<GatanImage> opened = createFile(trace, path);
    if (!opened || !opened->openImage())
        return QX_GATAN_FILE_ERROR;

    const std::lock_guard lock(s_mapAllImagesMutex);
    // If another thread has stored the path meanwhile, `try_emplace` does not move from `opened`,
    // and this thread's image is destroyed on return. That happens after the lock is released,
    // because `opened` was declared before `lock`.
    const auto [entry, isNew] = mapAllImages.try_emplace(key, std::move(opened));
    if (!isNew)
        return QX_GATAN_FILE_ERROR;
    *file = entry->second.get();
    return QX_GATAN_SUCCESS;
}

GatanResult QpGatanClose(GatanImage* file) {
    if (!file)
        return QX_GATAN_REFUSED;
    // The lookup goes by path and not by pointer. The key is a copy, so it does not depend on the
    // image that `erase` destroys below.
    const std::string key = toMapKey(file->getPath());

    const std::lock_guard lock(s_mapAllImagesMutex);
    const auto entry = mapAllImages.find(key);
    if (entry == mapAllImages.end())
        return QX_GATAN_SUCCESS;
    // An image that fails to close stays in the map, so its pointer remains valid and its path
    // still counts as open.
    if (!entry->second->closeImage())
        return QX_GATAN_FILE_ERROR;
    mapAllImages.erase(entry);
    return QX_GATAN_SUCCESS;
}

GatanResult QpGatanReadTree(GatanImage* file) {
    if (!file)
        return QX_GATAN_REFUSED;
    // A version other than 0 is taken to mean that the header has been read, so it is not read a
    // second time before the tree.
    const bool hasHeader = file->getVersion() != 0 || file->readHeader();
    return hasHeader && file->readTree() ? QX_GATAN_SUCCESS : QX_GATAN_FILE_ERROR;
}

GatanResult QpGatanGetNumSubImages(GatanImage* file, int* count) {
    QX_TRACE_SCOPE(trace, getGatanLogger(), "QpGatanGetNumSubImages");
    if (!file || !count)
        return QX_GATAN_REFUSED;
    const GatanTagGroup* imageList = file->findTagGroup("ImageList");
    if (!imageList) {
        LOG4CPLUS_ERROR(trace, "No <ImageList> group.");
        return QX_GATAN_REFUSED;
    }
    *count = static_cast<int>(imageList->getNbTag());
    return QX_GATAN_SUCCESS;
}

GatanResult QpGatanSelectSubImage(GatanImage* file, int index) {
    // The size test concerns the current sub-image, so it has to come after the selection.
    const bool isSelected = file && index >= 0 && file->setCurSubImage(index) && file->hasUsableSizeCurSubImage();
    return isSelected ? QX_GATAN_SUCCESS : QX_GATAN_REFUSED;
}

GatanResult QpGatanGetInfoSubImages(GatanImage* file, int* info, double* scales) {
    QX_TRACE_SCOPE(trace, getGatanLogger(), "QpGatanGetInfoSubImages");
    if (!file || !info || !scales)
        return QX_GATAN_REFUSED;
    const GatanTagGroup* imageData = file->getCurDataImageGroup();
    if (!imageData)
        return QX_GATAN_NO_IMAGE_DATA;

    // The caller's arrays need room for `QX_GATAN_INFO_LENGTH` integers and `kGatanNumAxes`
    // doubles. Sizes go to places 0 to 2, units to 3 to 5, and the two type codes to 6 and 7.
    int* const sizes = info + QX_GATAN_INFO_SIZES;
    file->getSizeCurSubImage(sizes[0], sizes[1], sizes[2]);
    int64_t dataType = 0;
    file->getDataTypeCurSubImage(dataType);
    info[QX_GATAN_INFO_ENCODING] = getDataTypeFromGatanDataType(dataType);
    info[QX_GATAN_INFO_PIXEL_TYPE] = getColorTypeFromGatanDataType(dataType);

    // The defaults must be in place before calibrations are read, since `readCalibration` writes
    // only what it finds.
    int* const units = info + QX_GATAN_INFO_UNITS;
    std::fill_n(units, kGatanNumAxes, QxDimension::QX_UNIT_NONE);
    std::fill_n(scales, kGatanNumAxes, 1.0);
    const GatanTagGroup* calibrations = imageData->findTagGroup("Calibrations");
    if (const GatanTagGroup* dimension = calibrations ? calibrations->findTagGroup("Dimension") : nullptr) {
        // Entries past the third have no place in the arrays. With two entries, axes 0 and 1 are
        // read and Z keeps its defaults.
        const uint64_t nbCalibrated = std::min<uint64_t>(dimension->getNbTag(), kGatanNumAxes);
        for (uint64_t axis = 0; axis < nbCalibrated; ++axis)
            readCalibration(trace, *dimension, axis, scales[axis], units[axis]);
    }
    return QX_GATAN_SUCCESS;
}

GatanResult QpGatanGetPreferredSize(GatanImage* file, int* x, int* y, int* z) {
    if (!file || !x || !y || !z)
        return QX_GATAN_REFUSED;
    // All three sizes are fetched, then two are overwritten: an image of 512 by 256 by 1 gives
    // 512, 0, 0.
    file->getSizeCurSubImage(*x, *y, *z);
    *y = 0;
    *z = 0;
    return QX_GATAN_SUCCESS;
}

GatanResult QpGatanReadArea(GatanImage* file, int x0, int x1, int y0, int y1, int z0, int z1,
                            QxDataFormat::QxEncodingType encoding, QxDataFormat::QxPixelType pixelType, void* buffer) {
    QX_TRACE_SCOPE_WITH(trace, getGatanLogger(), "QpGatanReadArea",
                        "RangeX:  " << x0 << "-" << x1 << "\tRangeY:  " << y0 << "-" << y1 << "\tRangeZ:  " << z0 << "-"
                                    << z1 << std::hex << "\tDataType:  " << encoding << " - ColorType:  " << pixelType);
    if (!file || !buffer)
        return QX_GATAN_REFUSED;
    // The bounds are passed on as given, both ends inclusive, so 0 to 9 means ten pixels. The
    // pixel type precedes the encoding in the next call, the reverse of this function's
    // parameters.
    const GatanBox box = {{x0, x1}, {y0, y1}, {z0, z1}};
    return readGatanRegion(*file, box, {pixelType, encoding}, static_cast<unsigned char*>(buffer));
}

GatanResult QpGatanGetNbFields(GatanImage* file, int* count) {
    if (!file || !count)
        return QX_GATAN_REFUSED;
    *count = static_cast<int>(file->numTagInRootGroup());
    return QX_GATAN_SUCCESS;
}

GatanResult QpGatanGetField(GatanImage* file, GatanTagGroup* group, int index, char* name, int nameLength, char* value,
                            int valueLength, int* nbChildren, GatanTagGroup** children) {
    // The lengths must be positive because `copyText` writes a terminator even for an empty text.
    if (!file || index < 0 || !name || nameLength <= 0 || !value || valueLength <= 0 || !nbChildren || !children)
        return QX_GATAN_REFUSED;
    const GatanTagGroup* parent = groupOrRoot(*file, group);
    const GatanTagEntry* entry = parent ? parent->getTagEntry(index) : nullptr;
    if (!entry)
        return QX_GATAN_REFUSED;

    copyText(entry->getLabel(), name, nameLength);
    // Tested before the kind of entry, so that pixel data is never turned into text or offered as
    // children.
    if (entry->getLabel() == kGatanPixelLabel) {
        copyText({}, value, valueLength);
        *children = nullptr;
        *nbChildren = 0;
    } else if (entry->isGroup()) {
        *children = entry->getTagGroup();
        // `*nbChildren` keeps the caller's value when the group is null. Otherwise it is the
        // declared count, so `QpGatanGetField` may still refuse an index below it after an
        // incomplete read.
        if (*children)
            *nbChildren = static_cast<int>((*children)->getNbTag());
    } else if (const GatanTagType* tag = entry->getTagType()) {
        // If the value has no text form, `text` stays empty and `copyText` clears the whole
        // buffer. The call still succeeds, with the name filled in.
        std::string text;
        tag->getValue(text, 0);
        copyText(text, value, valueLength);
    }
    return QX_GATAN_SUCCESS;
}

GatanResult QpGatanGetFieldByName(GatanImage* file, GatanTagGroup* group, const char* name, GatanTagGroup** found) {
    // Cleared ahead of the other checks, so that each refusal leaves null behind.
    if (found)
        *found = nullptr;
    // `name` must not be null, because `findTagEntry` takes a `std::string`, which cannot be built
    // from a null pointer.
    if (!file || !name || !found)
        return QX_GATAN_REFUSED;
    const GatanTagGroup* parent = groupOrRoot(*file, group);
    // Only the first entry with the label counts. If that is a data tag, the request is refused
    // even if a group of the same name follows.
    const GatanTagEntry* entry = parent ? parent->findTagEntry(name) : nullptr;
    if (!entry || !entry->isGroup())
        return QX_GATAN_REFUSED;
    *found = entry->getTagGroup();
    return QX_GATAN_SUCCESS;
}

GatanResult QpGatanGetColormapSize(GatanImage* file, int* size) {
    if (!file || !size)
        return QX_GATAN_REFUSED;
    *size = 0;
    return QX_GATAN_SUCCESS;
}

// Refuses without looking at its arguments, so the output arrays stay as they were.
GatanResult QpGatanGetColormap(GatanImage*, int*, int*, int*) {
    return QX_GATAN_REFUSED;
}

} // namespace Qorvane
