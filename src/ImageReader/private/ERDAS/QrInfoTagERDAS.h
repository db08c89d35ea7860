#pragma once

#include "Codecs/ncs/View.h"
#include "QxTagNode.h"

namespace Qorvane {

/// A node of the ERDAS module's metadata.
class QrInfoTagERDAS : public QxTagNode {
public:
    /// The root, with a leaf for each text that the view's open file states.
    explicit QrInfoTagERDAS(const std::shared_ptr<NCS::CView>& view);

    /// A leaf.
    QrInfoTagERDAS(const QxString& name, const QxString& value);
};

} // namespace Qorvane
