#pragma once

#include "QxTagNode.h"

namespace Qorvane {

/// A node of an MRC file's metadata.
class QrInfoTagMrc : public QxTagNode {
public:
    using QxTagNode::QxTagNode;

    QrInfoTagMrc() = default;

    /// Copies the three texts, but not the children.
    QrInfoTagMrc(const QrInfoTagMrc& other) : QxTagNode(other.getName(), other.getValue(), other.getDescription()) {}

    /// Such a copy, owned by the caller.
    QrInfoTagMrc* clone() const { return new QrInfoTagMrc(*this); }

    /// Appends `child` and takes ownership of it. False for a null pointer.
    bool addChild(QrInfoTagMrc* child) {
        if (!child)
            return false;
        adoptChild(std::unique_ptr<QrInfoTagMrc>(child));
        return true;
    }
};

} // namespace Qorvane
