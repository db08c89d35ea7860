#pragma once

// The whole public interface.

#include <Qorvane/QrImageReader.h>
#include <Qorvane/QrImageReaderBase.h>
#include <Qorvane/QwBufferImage.h>
#include <Qorvane/QwImageWriter.h>
#include <Qorvane/QwImageWriterBase.h>
#include <Qorvane/QxBufferConversion.h>
#include <Qorvane/QxBufferInfo.h>
#include <Qorvane/QxBufferType.h>
#include <Qorvane/QxDataFormat.h>
#include <Qorvane/QxDimension.h>
#include <Qorvane/QxDimensionCollection.h>
#include <Qorvane/QxError.h>
#include <Qorvane/QxExport.h>
#include <Qorvane/QxImage.h>
#include <Qorvane/QxImageBase.h>
#include <Qorvane/QxImageRegion.h>
#include <Qorvane/QxImageSamplingSize.h>
#include <Qorvane/QxInfoTag.h>
#include <Qorvane/QxInit.h>
#include <Qorvane/QxPalette.h>
#include <Qorvane/QxPreferences.h>
#include <Qorvane/QxString.h>
#include <Qorvane/QxUncopyable.h>
