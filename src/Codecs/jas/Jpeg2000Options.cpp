#include "Codecs/jas/Jpeg2000Options.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace Qorvane::Jas {
namespace {

constexpr int64_t kDefaultLevels = 6;
constexpr int64_t kDefaultBlockSide = 64;
constexpr int64_t kLargestBlockArea = 4096;
constexpr int64_t kLargestPrecinctSide = 32768;
constexpr int64_t kDefaultGuardBits = 2;
constexpr int64_t kMostGuardBits = 7;
constexpr int kStatesPrecincts = 1;
constexpr int kTerminatesAllPasses = 4;

struct Flag {
    std::string_view name;
    int opj_cparameters_t::*field;
    int mask;
};

constexpr std::array<Flag, 8> kFlags{{
    {"sop", &opj_cparameters_t::csty, 2},
    {"eph", &opj_cparameters_t::csty, 4},
    {"lazy", &opj_cparameters_t::mode, 1},
    {"resetprob", &opj_cparameters_t::mode, 2},
    {"termall", &opj_cparameters_t::mode, kTerminatesAllPasses},
    {"vcausal", &opj_cparameters_t::mode, 8},
    {"pterm", &opj_cparameters_t::mode, 16},
    {"segsym", &opj_cparameters_t::mode, 32},
}};

/// In the order of `OPJ_PROG_ORDER`.
constexpr std::array<std::string_view, 5> kProgressions{"lrcp", "rlcp", "rpcl", "pcrl", "cprl"};

/// Where the image and its tiles lie along one axis of the reference grid. All fit 31 bits.
struct Axis {
    int64_t imageStart;
    int64_t imageEnd;
    int64_t tileOrigin;
    int64_t tileSize;
};

std::optional<Axis> getAxis(const Options& options, uint32_t extent, std::string_view imageOption,
                            std::string_view gridOption, std::string_view sizeOption) {
    const int64_t imageStart = options.getInteger(imageOption, 0);
    const int64_t tileOrigin = options.getInteger(gridOption, imageStart);
    if (tileOrigin < 0 || tileOrigin > imageStart || imageStart > INT32_MAX - int64_t{extent})
        return std::nullopt;
    const int64_t imageEnd = imageStart + extent;
    const int64_t wanted = options.getInteger(sizeOption, 0);
    const int64_t tileSize = wanted != 0 ? wanted : imageEnd - tileOrigin;
    // The first tile must meet the image.
    if (tileSize <= imageStart - tileOrigin || tileSize > INT32_MAX)
        return std::nullopt;
    return Axis{imageStart, imageEnd, tileOrigin, tileSize};
}

/// The most levels at which the wavelet, which splits every resolution but the lowest, is never given
/// an empty one of the tile from `start` to `end`. OpenJPEG 2.5.0 writes out of bounds when it is.
/// With the real-valued wavelet the lowest must not be empty either: the lone sample above it would
/// come back halved.
int64_t countSafeLevels(int64_t start, int64_t end, bool isReal) {
    int64_t levels = 1;
    for (; levels < OPJ_J2K_MAXRLVLS && start != end; ++levels) {
        start = (start + 1) / 2;
        end = (end + 1) / 2;
    }
    return isReal && start == end ? levels - 1 : levels;
}

/// The most resolution levels that OpenJPEG takes along an axis.
int64_t countPossibleLevels(const Axis& axis, bool isReal) {
    // It refuses more than halve a whole tile down to one sample, and the image may cut the outer two shorter.
    const int64_t inWhole = std::bit_width(static_cast<uint32_t>(axis.tileSize));
    const int64_t firstEnd = std::min(axis.tileOrigin + axis.tileSize, axis.imageEnd);
    const int64_t lastLength = (axis.imageEnd - 1 - axis.tileOrigin) % axis.tileSize + 1;
    const int64_t lastStart = std::max(axis.imageEnd - lastLength, axis.imageStart);
    return std::min({inWhole, countSafeLevels(axis.imageStart, firstEnd, isReal),
                     countSafeLevels(lastStart, axis.imageEnd, isReal)});
}

/// Needs the coding. Sets the origin, the tiles and the resolution levels, lowered to what the tiles allow.
bool setGrid(const jas_image_cmptparm_t& shape, const Options& options, Jpeg2000Settings& settings) {
    const std::optional<Axis> x = getAxis(options, shape.width, "imgareatlx", "tilegrdtlx", "tilewidth");
    const std::optional<Axis> y = getAxis(options, shape.height, "imgareatly", "tilegrdtly", "tileheight");
    const int64_t levels = options.getInteger("numrlvls", kDefaultLevels);
    if (!x || !y || levels < 1 || levels > OPJ_J2K_MAXRLVLS)
        return false;
    settings.left = static_cast<uint32_t>(x->imageStart);
    settings.top = static_cast<uint32_t>(y->imageStart);
    opj_cparameters_t& parameters = settings.parameters;
    parameters.tile_size_on = OPJ_TRUE;
    parameters.cp_tx0 = static_cast<int>(x->tileOrigin);
    parameters.cp_ty0 = static_cast<int>(y->tileOrigin);
    parameters.cp_tdx = static_cast<int>(x->tileSize);
    parameters.cp_tdy = static_cast<int>(y->tileSize);
    const bool isReal = parameters.irreversible != 0;
    parameters.numresolution =
        static_cast<int>(std::min({levels, countPossibleLevels(*x, isReal), countPossibleLevels(*y, isReal)}));
    return true;
}

/// A side of a code block or precinct, rounded down to a power of two; 0 when it is out of range.
int getSide(const Options& options, std::string_view name, int64_t absent) {
    const int64_t side = options.getInteger(name, absent);
    return side > 0 && side < 2 * kLargestPrecinctSide ? static_cast<int>(std::bit_floor(static_cast<uint32_t>(side)))
                                                       : 0;
}

bool setCodeBlocks(const Options& options, opj_cparameters_t& parameters) {
    const int width = getSide(options, "cblkwidth", kDefaultBlockSide);
    const int height = getSide(options, "cblkheight", kDefaultBlockSide);
    parameters.cblockw_init = width;
    parameters.cblockh_init = height;
    return std::min(width, height) >= 4 && int64_t{width} * height <= kLargestBlockArea;
}

/// Needs the levels: at all but the lowest, a precinct is shared out among sub-bands of half its size.
bool setPrecincts(const Options& options, opj_cparameters_t& parameters) {
    const int width = getSide(options, "prcwidth", kLargestPrecinctSide);
    const int height = getSide(options, "prcheight", kLargestPrecinctSide);
    const int shorterSide = std::min(width, height);
    if (shorterSide < kLargestPrecinctSide) {
        parameters.csty |= kStatesPrecincts;
        parameters.res_spec = parameters.numresolution;
        std::fill_n(parameters.prcw_init, parameters.res_spec, width);
        std::fill_n(parameters.prch_init, parameters.res_spec, height);
    }
    return shorterSide >= (parameters.numresolution > 1 ? 2 : 1);
}

/// A rate, given as a fraction of the raw size or as bytes ("2000B"), as that fraction. Nothing
/// unless it is a number above 0: anything else would give a blank image.
std::optional<double> parseRate(std::string_view text, double rawBytes) {
    const double number = parseLeadingReal(text).value_or(0);
    if (!std::isfinite(number) || number <= 0)
        return std::nullopt;
    return text.find('B') != std::string_view::npos ? number / rawBytes : number;
}

/// The rising rates of all layers. The last is infinite without the option "rate".
std::optional<std::vector<double>> getLayerRates(const Options& options, double rawBytes) {
    std::vector<double> rates;
    for (std::string_view list = options.find("ilyrrates").value_or(""); !list.empty();) {
        const size_t length = std::min(list.find(','), list.size());
        const std::optional<double> rate = parseRate(list.substr(0, length), rawBytes);
        if (!rate || (!rates.empty() && *rate <= rates.back()))
            return std::nullopt;
        rates.push_back(*rate);
        list.remove_prefix(std::min(length + 1, list.size()));
    }
    const std::optional<std::string_view> text = options.find("rate");
    const std::optional<double> last = text ? parseRate(*text, rawBytes) : HUGE_VAL;
    if (!last || (!rates.empty() && *last < rates.back()))
        return std::nullopt;
    rates.push_back(*last);
    return rates;
}

/// OpenJPEG counts in compression ratios, with 0 for a layer that leaves nothing out.
float toRatio(double rate) {
    constexpr double kLargestRatio = 1e9;
    return rate >= 1 ? 0 : static_cast<float>(std::min(1 / rate, kLargestRatio));
}

bool setLayers(const jas_image_t& image, const Options& options, opj_cparameters_t& parameters) {
    const jas_image_cmptparm_t& shape = image.component(0);
    const double rawBytes = static_cast<double>(shape.sampleCount() * image.numComponents()) * shape.precision / 8;
    const std::optional<std::vector<double>> rates = getLayerRates(options, rawBytes);
    if (!rates || rates->size() > std::size(parameters.tcp_rates))
        return false;
    parameters.cp_disto_alloc = 1;
    parameters.tcp_numlayers = static_cast<int>(rates->size());
    std::transform(rates->begin(), rates->end(), parameters.tcp_rates, toRatio);
    return true;
}

/// An unknown mode or progression counts as the default.
bool setCoding(const jas_image_t& image, const Options& options, opj_cparameters_t& parameters) {
    for (const Flag& flag : kFlags)
        parameters.*flag.field |= options.has(flag.name) ? flag.mask : 0;
    // The passes of deeper samples, each with its own ending, overrun OpenJPEG's buffer for a small block.
    if (image.component(0).precision > 8)
        parameters.mode &= ~kTerminatesAllPasses;
    const auto* const progression = std::find(kProgressions.begin(), kProgressions.end(), options.find("prg"));
    if (progression != kProgressions.end())
        parameters.prog_order = static_cast<OPJ_PROG_ORDER>(progression - kProgressions.begin());
    const bool isRgb = image.numComponents() == 3 && image.colourSpace() == JasColourSpace::Srgb;
    parameters.tcp_mct = isRgb && !options.has("nomct") ? 1 : 0;
    parameters.irreversible = options.find("mode") == "real" ? 1 : 0;
    // Without a rate the host expects no loss, which the real-valued wavelet cannot promise.
    return parameters.irreversible == 0 || options.has("rate");
}

/// Needs the coding. With fewer bits than the default, or without one more for the differences that the
/// reversible colour transform forms, sharp edges overflow and the file decodes to other pixels.
bool setGuardBits(const Options& options, Jpeg2000Settings& settings) {
    const int64_t bits = options.getInteger("numgbits", kDefaultGuardBits);
    const bool formsDifferences = settings.parameters.tcp_mct != 0 && settings.parameters.irreversible == 0;
    settings.guardBits = static_cast<int>(std::max(bits, kDefaultGuardBits + (formsDifferences ? 1 : 0)));
    return bits >= 0 && bits <= kMostGuardBits;
}

} // namespace

std::optional<Jpeg2000Settings> getJpeg2000Settings(const jas_image_t& image, const Options& options) {
    Jpeg2000Settings settings{};
    opj_cparameters_t& parameters = settings.parameters;
    opj_set_default_encoder_parameters(&parameters);
    const bool isAccepted = setCoding(image, options, parameters) && setGrid(image.component(0), options, settings) &&
                            setCodeBlocks(options, parameters) && setPrecincts(options, parameters) &&
                            setLayers(image, options, parameters) && setGuardBits(options, settings);
    return isAccepted ? std::optional(settings) : std::nullopt;
}

} // namespace Qorvane::Jas
