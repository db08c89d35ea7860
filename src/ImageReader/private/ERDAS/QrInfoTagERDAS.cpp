/*
 * Builds a flat tag tree from the text metadata of an open file. A table pairs each tag name with
 * the metadata member that holds its text, and the root's constructor walks it to adopt the
 * leaves.
 */
#include "ImageReader/private/ERDAS/QrInfoTagERDAS.h"

namespace Qorvane {
namespace {

struct TextField {
    const char* name;
    const wchar_t* NCSFileMetaData::*text;
};

// Another text needs just a row here.
constexpr TextField kTextFields[] = {
    {"Classification", &NCSFileMetaData::classification},
    {"AquisitionDate", &NCSFileMetaData::acquisitionDate}, // Hosts look it up by this spelling.
    {"AcquisitionSensorName", &NCSFileMetaData::acquisitionSensorName},
    {"CompressionSoftware", &NCSFileMetaData::compressionSoftware},
    {"Author", &NCSFileMetaData::author},
    {"Copyright", &NCSFileMetaData::copyright},
    {"Company", &NCSFileMetaData::company},
    {"Email", &NCSFileMetaData::email},
    {"Address", &NCSFileMetaData::address},
    {"Telephone", &NCSFileMetaData::telephone},
};

} // namespace

QrInfoTagERDAS::QrInfoTagERDAS(const std::shared_ptr<NCS::CView>& view) : QxTagNode("root") {
    const NCSFileMetaData* const metaData = view->GetFileInfo()->metaData;
    // Without metadata the root stays, with no children.
    if (!metaData)
        return;
    for (const TextField& field : kTextFields) {
        // Only a null text is skipped; an empty one still gets a leaf.
        if (const wchar_t* const text = metaData->*field.text)
            adoptChild(std::make_unique<QrInfoTagERDAS>(field.name, text));
    }
}

QrInfoTagERDAS::QrInfoTagERDAS(const QxString& name, const QxString& value) : QxTagNode(name, value) {}

} // namespace Qorvane
