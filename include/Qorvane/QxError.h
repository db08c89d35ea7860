#pragma once

namespace Qorvane {

/// The result of every reader, writer and image operation. The numbers are stable; 8 is not used.
enum QxError : int {
    QX_ERROR_NONE = 0,               ///< Success.
    QX_ERROR_INVALID_ARGUMENT = 1,   ///< An argument, range or image that the operation refuses.
    QX_ERROR_FILE_ACCESS = 2,        ///< The file cannot be read, written or created.
    QX_ERROR_NOT_SUPPORTED = 3,      ///< No module accepts the file or the request, or nothing is open.
    QX_ERROR_INVALID_FILE = 4,       ///< No file was given, or its header cannot be parsed.
    QX_ERROR_IO = 5,                 ///< Opening, reading, writing or closing failed.
    QX_ERROR_UNSUPPORTED_LAYOUT = 6, ///< The stored samples cannot be delivered in the read format.
    QX_ERROR_OUT_OF_IMAGE = 7,       ///< The region leaves the image.
    QX_ERROR_PARTIAL_READ = 9,       ///< The read failed after part of the buffer was written.
    QX_ERROR_NO_BUFFER = 10,         ///< No pixel buffer was given, or the decoder is out of memory.
    QX_ERROR_BIT_DEPTH = 11,         ///< CMYK data of other than 8 or 16 bits.
    QX_ERROR_CONVERSION = 12,        ///< The pixels cannot be converted into the read format.
    QX_ERROR_NOT_IMPLEMENTED = 13,   ///< The format does not offer the operation.
    QX_ERROR_OPTION_NAME = 14,       ///< The writer knows no option of that name.
    QX_ERROR_OPTION_TYPE = 15,       ///< The option takes a value of another type.
    QX_ERROR_OPTION_NOT_SET = 16,    ///< The option's value was not accepted.
    QX_ERROR_OPTION_NOT_READ = 17,   ///< The option has no value.
};

} // namespace Qorvane
