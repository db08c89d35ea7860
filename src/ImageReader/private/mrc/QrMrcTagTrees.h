#pragma once

#include "ImageReader/private/mrc/QrInfoTagMrc.h"
#include "ImageReader/private/mrc/QxMrcExtendedMetaInfo.h"

// The parsed headers as metadata trees. Each field is a node named by its key, in byte order of the
// keys; an array of floats or labels has one child for each element.

namespace Qorvane {

/// The file's tree: the format's name, the main header, and what was found out about the file.
std::unique_ptr<QrInfoTagMrc> makeMrcFileTree(const QxMrcMainMetaInfo& header, const QxMrcExtendedMetaInfo& extended);

/// The tree of section `z`. Its root has no children when the file has no extended header.
std::unique_ptr<QrInfoTagMrc> readExtendedHeader(const QxMrcMainMetaInfo& header, const QxMrcExtendedMetaInfo& extended,
                                                 uint32_t z);

} // namespace Qorvane
