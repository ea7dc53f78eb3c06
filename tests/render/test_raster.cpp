// Pictures as librsvg rasterises them: rsvg-convert draws them without a
// complaint, and what the geometry tests find in the SVG really shows in the
// pixels (librsvg draws no text-decoration, so an overbar must be a line).
#include "CliTestSupport.h"
#include "Pipeline.h"
#include "Render.h"
#include "render/SvgDrawing.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tarvex::lib;
using namespace svgtest;

namespace {

/// An 8-bit RGB or RGBA PNG, decoded to one grey value per pixel.
struct Raster {
    int width = 0, height = 0;
    std::vector<unsigned char> grey; ///< row by row, 0 black, 255 white

    unsigned char at(int x, int y) const {
        // Beyond the edge counts as white background, so sampling a box that sticks out of the
        // picture needs no bounds check of its own.
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return 255;
        }
        return grey[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// Reads four bytes, most significant first; the caller makes sure they exist. The casts to
// unsigned char stop a byte above 127 from being sign-extended into the higher bits.
unsigned readBig(const std::string& data, size_t at) {
    return (unsigned(static_cast<unsigned char>(data[at])) << 24) |
           (unsigned(static_cast<unsigned char>(data[at + 1])) << 16) |
           (unsigned(static_cast<unsigned char>(data[at + 2])) << 8) |
           unsigned(static_cast<unsigned char>(data[at + 3]));
}

// The PNG Paeth predictor: whichever of left, above and upper left is nearest to a + b - c, with
// ties going in that order. For 10, 20 and 15 the estimate is 15, so c is chosen.
int paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

/// Decodes png, or gives a raster of width 0 and says why in error.
Raster decodePng(const std::string& png, std::string& error) {
    Raster r;
    if (png.size() < 8 || png.compare(1, 3, "PNG") != 0) {
        error = "not a PNG";
        return r;
    }
    std::string compressed;
    int channels = 0;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, hence 12 bytes
    // besides the data. The checksum is not verified.
    for (size_t at = 8; at + 12 <= png.size();) {
        size_t length = readBig(png, at);
        std::string type = png.substr(at + 4, 4);
        if (at + 12 + length > png.size()) {
            error = "truncated chunk";
            return {};
        }
        if (type == "IHDR") {
            r.width = static_cast<int>(readBig(png, at + 8));
            r.height = static_cast<int>(readBig(png, at + 12));
            // The header data starts at at + 8 with width and height, 4 bytes each; depth, colour
            // type and interlace are its bytes 8, 9 and 12.
            int depth = png[at + 16], color = png[at + 17], interlace = png[at + 20];
            channels = color == 6 ? 4 : color == 2 ? 3 : 0;
            if (depth != 8 || channels == 0 || interlace != 0) {
                error = "unexpected PNG format";
                return {};
            }
        } else if (type == "IDAT") {
            // An encoder may split the image over several IDAT chunks. They form one zlib stream
            // and can only be decompressed once joined.
            compressed.append(png, at + 8, length);
        }
        at += 12 + length;
    }
    size_t stride = static_cast<size_t>(r.width) * static_cast<size_t>(channels);
    // Each row has a filter byte in front: 10 RGBA pixels take 41 bytes.
    std::vector<unsigned char> raw((stride + 1) * static_cast<size_t>(r.height));
    // Goes in as the capacity and comes back as the length written, so a stream that is too short
    // shows up in the comparison below.
    uLongf size = raw.size();
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()),
                   compressed.size()) != Z_OK ||
        size != raw.size()) {
        error = "bad image data";
        return {};
    }
    // The row above the first one counts as zeros in the PNG filters.
    std::vector<unsigned char> prev(stride, 0), row(stride);
    r.grey.resize(static_cast<size_t>(r.width) * static_cast<size_t>(r.height));
    for (int y = 0; y < r.height; ++y) {
        const unsigned char* line = raw.data() + static_cast<size_t>(y) * (stride + 1);
        int filter = line[0];
        for (size_t i = 0; i < stride; ++i) {
            // The same channel of the pixel to the left, already decoded in this row; the first
            // pixel has none and uses 0.
            int a = i >= size_t(channels) ? row[i - size_t(channels)] : 0;
            int b = prev[i], c = i >= size_t(channels) ? prev[i - size_t(channels)] : 0;
            int x = line[i + 1];
            int predictor = filter == 1   ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? paeth(a, b, c)
                                          : 0;
            // The sum wraps modulo 256, as the filters require: 200 + 100 gives 44.
            row[i] = static_cast<unsigned char>(x + predictor);
        }
        for (int x = 0; x < r.width; ++x) {
            const unsigned char* p = row.data() + static_cast<size_t>(x) * size_t(channels);
            int alpha = channels == 4 ? p[3] : 255;
            // On white, as the pictures are shown.
            int lum = (p[0] * 3 + p[1] * 6 + p[2]) / 10;
            // Black at alpha 128 becomes 255 * 127 / 255 = 127, while a fully transparent pixel
            // becomes 255 whatever its colour.
            r.grey[static_cast<size_t>(y) * size_t(r.width) + size_t(x)] =
                static_cast<unsigned char>((lum * alpha + 255 * (255 - alpha)) / 255);
        }
        // The decoded row becomes the one above for the next pass; the old buffer is overwritten
        // before it is read.
        prev.swap(row);
    }
    return r;
}

// Tries two fixed paths and gives null when neither opens, which the tests take as the reason to
// skip.
const char* rsvgConvert() {
    for (const char* path : {"/usr/bin/rsvg-convert", "/usr/local/bin/rsvg-convert"}) {
        if (std::FILE* f = std::fopen(path, "rb")) {
            std::fclose(f);
            return path;
        }
    }
    return nullptr;
}

/// The picture of a fixture file, and the same picture rasterised by
/// rsvg-convert at zoom (false, with the reason in error, when it failed).
struct Rasterised {
    std::string svg;
    Raster raster;
    double left = 0, top = 0, pixelsPerUnit = 1;

    /// The pixel under a symbol point.
    unsigned char at(double x, double y) const {
        // With left = -10 and 4 pixels per unit, x = -5 falls in column 20. y is negated first,
        // because top is in picture coordinates.
        return raster.at(static_cast<int>((x - left) * pixelsPerUnit),
                         static_cast<int>((-y - top) * pixelsPerUnit));
    }
};

// Imports the fixture, renders it to SVG, runs rsvg-convert on that and decodes the PNG. Callers
// must check rsvgConvert() for null first, since the command is built from its result.
bool rasterise(const char* fixture, double zoom, Rasterised& out, std::string& error) {
    LoadedSymbol symbol;
    if (!applySettings("", error) ||
        !importSymbol(std::string(TARVEX_FIXTURES) + "/render/" + fixture, {}, symbol, error)) {
        return false;
    }
    out.svg = renderSvg(*symbol.symbol, RenderOptions());
    clitest::TempDir temp;
    std::string in = temp.file("in.svg"), png = temp.file("out.png"), log = temp.file("err");
    clitest::writeFile(in, out.svg);
    std::string command = std::string(rsvgConvert()) + " -z " + std::to_string(zoom) + " -o '" +
                          png + "' '" + in + "' 2>'" + log + "'";
    int status = std::system(command.c_str());
    std::string complaints = clitest::readFile(log);
    // Any message on the error stream is a failure, even when the exit status is 0.
    if (status != 0 || !complaints.empty()) {
        error = "rsvg-convert: " + complaints;
        return false;
    }
    out.raster = decodePng(clitest::readFile(png), error);
    std::vector<double> box = viewBoxOf(out.svg);
    // Width 0 is how decodePng reports failure; the box needs its four numbers before they are
    // indexed.
    if (out.raster.width == 0 || box.size() != 4) {
        return false;
    }
    out.left = box[0];
    out.top = box[1];
    // Taken from the real pixel width, not from zoom, so rounding to whole pixels is included: 400
    // pixels over 100 units give 4.
    out.pixelsPerUnit = out.raster.width / box[2];
    return true;
}

/// The share of dark pixels at n points along a line of the symbol.
double darkAlong(const Rasterised& r, const DrawnLine& l, int n = 40) {
    int dark = 0;
    for (int k = 0; k < n; ++k) {
        // Samples the middle of n equal parts, so for 40 points t runs from 0.0125 to 0.9875 and
        // the end points themselves are left out.
        double t = (k + 0.5) / n;
        dark += r.at(l.x1 + t * (l.x2 - l.x1), l.y1 + t * (l.y2 - l.y1)) < 160 ? 1 : 0;
    }
    return static_cast<double>(dark) / n;
}

/// The share of dark pixels in a box of the symbol.
double darkIn(const Rasterised& r, const Box& b) {
    int dark = 0, all = 0;
    // One pixel in symbol units, so the box is sampled about once per pixel.
    double step = 1 / r.pixelsPerUnit;
    for (double y = b.bottom; y < b.top; y += step) {
        for (double x = b.left; x < b.right; x += step) {
            dark += r.at(x, y) < 160 ? 1 : 0;
            ++all;
        }
    }
    // A box without area has no samples and gives 0 instead of dividing by zero.
    return all > 0 ? static_cast<double>(dark) / all : 0;
}

TEST(RenderRaster, OverbarsPinNumbersAndNamesShowInTheRaster) {
    if (!rsvgConvert()) {
        GTEST_SKIP() << "no rsvg-convert";
    }
    Rasterised r;
    std::string error;
    ASSERT_TRUE(rasterise("counter.1", 4, r, error)) << error;
    Drawing d = drawingOf(r.svg);
    size_t bars = 0;
    for (const DrawnLine& l : d.lines) {
        if (l.cssClass == "overbar") {
            // More than 0.9 of 40 points means at least 37 dark ones.
            EXPECT_GT(darkAlong(r, l), 0.9) << l.x1 << "," << l.y1;
            ++bars;
        }
    }
    // Without the count, a drawing with no overbar lines would pass the loop unchecked.
    EXPECT_EQ(bars, 2u);
    for (const DrawnText& t : d.texts) {
        // Glyph strokes fill only part of their box, so a small share already shows that the text
        // was drawn.
        EXPECT_GT(darkIn(r, t.box), 0.05) << t.text;
    }
    // And the checks can fail: above a name without a bar there is nothing.
    const DrawnText* clk = d.find("CLK");
    ASSERT_TRUE(clk);
    // A line one unit above the capitals of CLK, as wide as the name.
    DrawnLine above{"", "", clk->box.left, clk->box.top + 1, clk->box.right, clk->box.top + 1};
    EXPECT_LT(darkAlong(r, above), 0.1);
}

TEST(RenderRaster, EveryJustificationAndRotationRasterises) {
    if (!rsvgConvert()) {
        GTEST_SKIP() << "no rsvg-convert";
    }
    Rasterised r;
    std::string error;
    ASSERT_TRUE(rasterise("justify.1", 2, r, error)) << error;
    Drawing d = drawingOf(r.svg);
    // textOf has already applied anchor and rotation to each box, so one check serves all the
    // placements.
    for (const DrawnText& t : d.texts) {
        EXPECT_GT(darkIn(r, t.box), 0.05) << t.text;
    }
}

} // namespace
