/*
 * Binds the routines of `GatanImage` to version 3. Each method opens a trace scope and passes
 * `s_version` to the shared helper that does the work, so what sets this version apart lies in
 * that one table.
 */
#include "ImageReader/private/gatan/Dm3Classes/Dm3Image.h"

#include "ImageReader/private/gatan/Dm3Classes/Dm3TagGroup.h"

namespace Qorvane {

// `constinit` has the table ready before any dynamic initialisation runs, so its use does not
// depend on the order of source files. `isDm3Image` has three overloads, and the type of the field
// `detect` picks the one stored.
constinit const GatanImage::Version Dm3Image::s_version = {
    .number = 3,
    .wordSize = QX_GATAN_DM3_WORD,
    .largestOverhead = 20,
    .unreadableDataSize = "Impossible to read the file size.",
    .detect = isDm3Image,
    .createRootGroup = createRoot<Dm3TagGroup>,
};

bool Dm3Image::isDm3Image(const QxString& path) {
    QX_TRACE_SCOPE_WITH(trace, getGatanLogger(), "Dm3Image.IsDm3Image", "Path:  " << path.toStdString());
    return detectOnPath(s_version, trace, path);
}

bool Dm3Image::isDm3Image(GatanStream& stream, uint64_t fileSize, int& version, uint64_t& dataSize) {
    QX_TRACE_SCOPE(trace, getGatanLogger(), "Dm3Image.isDm3Image");
    return detectOnStream(s_version, trace, stream, fileSize, version, dataSize);
}

bool Dm3Image::isDm3Image(const Probe& probe) {
    QX_TRACE_SCOPE(trace, getGatanLogger(), "Dm3Image.IsDm3Image");
    return detectOnProbe(s_version, trace, probe);
}

bool Dm3Image::readHeader() {
    QX_TRACE_SCOPE(trace, getGatanLogger(), "Dm3Image.readHeader");
    return readHeaderAs(s_version, trace);
}

bool Dm3Image::allocateRootGroup() {
    QX_TRACE_SCOPE(trace, getGatanLogger(), "Dm3Image.allocateRootGroup");
    return allocateRootGroupAs(s_version);
}

bool Dm3Image::Read(const QxString& path) {
    QX_TRACE_SCOPE_WITH(trace, getGatanLogger(), "Dm3Image.Read", "Path:  " << path.toStdString());
    return readWholeFileAs(s_version, trace, path);
}

} // namespace Qorvane
