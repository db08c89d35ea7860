#pragma once

#include "QxTagNode.h"

namespace Qorvane {

/// A node of a TIFF file's or directory's metadata. A field's description is its line from
/// `QpTiffGetField`.
class QrInfoTagTiff : public QxCopyableTagNode<QrInfoTagTiff> {
public:
    QrInfoTagTiff() = default;

    /// A null pointer gives a null string.
    QrInfoTagTiff(const char* name, const char* value, const char* description)
        : QxCopyableTagNode(name, value, description) {}
};

} // namespace Qorvane
