/*
 * Reads and dumps a version 3 data tag, whose record starts directly with the delimiter.
 */
#pragma once

#include "ImageReader/private/gatan/BaseClasses/GatanTagType.h"

namespace Qorvane {

class Dm3TagType : public GatanTagType {
public:
    using GatanTagType::GatanTagType;

    bool readElement(GatanStream& stream, bool bigEndian, bool readData) override {
        // The old value goes even when the stream is closed, whereas `Dm3TagGroup` keeps its
        // entries then.
        FreeClass();
        return stream.isOpen() && readRecord(stream, QX_GATAN_DM3_WORD, "Dm3TagType", bigEndian, readData);
    }

    bool PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const override {
        return file.is_open() && printRecord(file, prefix, withValues);
    }
};

} // namespace Qorvane
