#pragma once

#include "ImageReader/private/gatan/GatanFct.h"
#include "QxTagNode.h"

#include <string_view>

namespace Qorvane {

/// A metadata node made from an entry of a DM tag tree.
class QrInfoTagGatan : public QxCopyableTagNode<QrInfoTagGatan> {
public:
    using QxCopyableTagNode::QxCopyableTagNode;

    /// The node, with its subtree, for an entry of `group` (of the root group when that is null).
    /// Null for an entry labelled `excludedLabel`, and at every level for those that show nothing:
    /// pixel arrays, empty groups, and data tags that lack a label or a text.
    static std::unique_ptr<QrInfoTagGatan> createInfoTag(GatanImage* file, GatanTagGroup* group, int index,
                                                         std::string_view excludedLabel = {});

    /// Appends the nodes that `createInfoTag` makes for the first `count` entries of `group`.
    void addEntries(GatanImage* file, GatanTagGroup* group, int count, std::string_view excludedLabel = {});
};

} // namespace Qorvane
