#pragma once

#include "QxTagNode.h"

#include <utility>

namespace Qorvane {

/// A node of the JasPer module's file tree.
class QrInfoTagJasPer final : public QxCopyableTagNode<QrInfoTagJasPer> {
public:
    QrInfoTagJasPer() : QxCopyableTagNode("root") {}
    QrInfoTagJasPer(QxString name, QxString value) : QxCopyableTagNode(std::move(name), std::move(value)) {}
};

} // namespace Qorvane
