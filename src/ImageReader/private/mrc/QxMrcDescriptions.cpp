/*
 * Gathers the keys and descriptions of the layout tables into one sorted map for each kind of
 * header block, built during static initialisation, and looks descriptions up in them.
 */
#include "ImageReader/private/mrc/QxMrcDescriptions.h"

#include "ImageReader/private/mrc/QxMrcExtendedHeaderLayout.h"
#include "ImageReader/private/mrc/QxMrcMainHeaderLayout.h"

namespace Qorvane {
namespace {

template <class... Tables>
QxMrcDescriptionMap collectDescriptions(const Tables&... tables) {
    QxMrcDescriptionMap descriptions;
    const auto collect = [&descriptions](const auto& table) {
        // A key that is already there keeps its first text. This happens to iSpG, which both
        // flavours of the main header have, with the same description.
        for (const auto& field : table)
            descriptions.emplace(field.key, field.description);
    };
    (collect(tables), ...);
    return descriptions;
}

} // namespace

const QxMrcDescriptionMap s_mrcStandardHeaderDescriptionMap =
    collectDescriptions(MrcLayout::kMainHeaderShared, MrcLayout::kMainHeader2000, MrcLayout::kMainHeader2014);
const QxMrcDescriptionMap s_mrcExtendedHeaderDescriptionMap = collectDescriptions(MrcLayout::kSection2000);
const QxMrcDescriptionMap s_mrcExtendedHeader2014DescriptionMap = collectDescriptions(MrcLayout::kSection2014);

const char* findMrcDescription(const QxMrcDescriptionMap& descriptions, std::string_view key) {
    const auto entry = descriptions.find(key);
    return entry != descriptions.end() ? entry->second : "";
}

} // namespace Qorvane
