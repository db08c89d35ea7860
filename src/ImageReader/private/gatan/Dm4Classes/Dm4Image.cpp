/*
 * Binds the routines of `GatanImage` to version 4, with the same division of work as in
 * `Dm3Image`: the methods here trace the call, and the shared helpers act on what `s_version`
 * tells them.
 */
#include "ImageReader/private/gatan/Dm4Classes/Dm4Image.h"

#include "ImageReader/private/gatan/Dm4Classes/Dm4TagGroup.h"

namespace Qorvane {

// The word size here and the class of the root group must belong to the same version, because the
// group reads its record with the DM4 word size by itself. As a `constinit` constant the table
// needs no start-up code.
constinit const GatanImage::Version Dm4Image::s_version = {
    .number = 4,
    .wordSize = QX_GATAN_DM4_WORD,
    .largestOverhead = 24,
    .unreadableDataSize = "Impossible to read the data size.",
    .detect = isDm4Image,
    .createRootGroup = createRoot<Dm4TagGroup>,
};

bool Dm4Image::isDm4Image(const QxString& path) {
    QX_TRACE_SCOPE_WITH(trace, getGatanLogger(), "Dm4Image.IsDm4Image", "Path:  " << path.toStdString());
    return detectOnPath(s_version, trace, path);
}

bool Dm4Image::isDm4Image(GatanStream& stream, uint64_t fileSize, int& version, uint64_t& dataSize) {
    QX_TRACE_SCOPE(trace, getGatanLogger(), "Dm4Image.isDm4Image");
    return detectOnStream(s_version, trace, stream, fileSize, version, dataSize);
}

bool Dm4Image::isDm4Image(const Probe& probe) {
    QX_TRACE_SCOPE(trace, getGatanLogger(), "Dm4Image.IsDm4Image");
    return detectOnProbe(s_version, trace, probe);
}

bool Dm4Image::readHeader() {
    QX_TRACE_SCOPE(trace, getGatanLogger(), "Dm4Image.readHeader");
    return readHeaderAs(s_version, trace);
}

bool Dm4Image::allocateRootGroup() {
    QX_TRACE_SCOPE(trace, getGatanLogger(), "Dm4Image.allocateRootGroup");
    return allocateRootGroupAs(s_version);
}

bool Dm4Image::Read(const QxString& path) {
    QX_TRACE_SCOPE_WITH(trace, getGatanLogger(), "Dm4Image.Read", "Path:  " << path.toStdString());
    return readWholeFileAs(s_version, trace, path);
}

} // namespace Qorvane
