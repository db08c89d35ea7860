/*
 * Turns entries of a DM tag tree into metadata nodes by mutual recursion: createInfoTag makes one
 * node and has addEntries fill it, which calls createInfoTag again for each child. Entries with
 * nothing to show are dropped on the way.
 */
#include "ImageReader/private/gatan/QrInfoTagGatan.h"

namespace Qorvane {

std::unique_ptr<QrInfoTagGatan> QrInfoTagGatan::createInfoTag(GatanImage* file, GatanTagGroup* group, int index,
                                                              std::string_view excludedLabel) {
    constexpr int kTextBytes = 256;
    char name[kTextBytes] = {};
    char value[kTextBytes] = {};
    int nbChildren = 0;
    GatanTagGroup* children = nullptr;
    if (QpGatanGetField(file, group, index, name, kTextBytes, value, kTextBytes, &nbChildren, &children) !=
        QX_GATAN_SUCCESS)
        return nullptr;

    // An entry may have an empty label, which would otherwise match the empty default.
    const bool isExcluded = !excludedLabel.empty() && excludedLabel == name;
    const bool hasText = name[0] != '\0' && value[0] != '\0';
    const bool hasChildren = children && nbChildren > 0;
    if (isExcluded || (!hasText && !hasChildren))
        return nullptr;

    auto node = std::make_unique<QrInfoTagGatan>(name, value);
    // The excluded label is not handed down, so it applies to this level alone.
    if (hasChildren)
        node->addEntries(file, children, nbChildren);
    return node;
}

void QrInfoTagGatan::addEntries(GatanImage* file, GatanTagGroup* group, int count, std::string_view excludedLabel) {
    for (int i = 0; i < count; ++i) {
        if (auto child = createInfoTag(file, group, i, excludedLabel))
            adoptChild(std::move(child));
    }
}

} // namespace Qorvane
