// Predictors of Flate and LZW data (/DecodeParms /Predictor): the encoder
// replaced each sample by its difference from a neighbour, row by row, and
// decoding adds the neighbours back. Rows hold Columns samples of Colors
// components of BitsPerComponent bits each, padded to whole bytes.
//   2        TIFF: each component minus the same component of the sample
//            to its left, in BitsPerComponent-bit arithmetic.
//   10 - 15  PNG: each row starts with a byte naming its own filter
//            (None, Sub, Up, Average, Paeth), whichever the number says;
//            neighbours are whole bytes, the left one a pixel's bytes back
//            (at least one).
#include "filter/codecs.h"

namespace {

int64_t row_bits(const filter_params &p)
{
    return static_cast<int64_t>(p.colors) * p.bits_per_component * p.columns;
}

int32_t row_bytes(const filter_params &p)
{
    return static_cast<int32_t>((row_bits(p) + 7) / 8);
}

// Paeth predictor: whichever of left, above and upper-left is closest to
// left + above - upper-left, preferring left, then above.
int paeth(int a, int b, int c)
{
    int p = a + b - c;
    int pa = p > a ? p - a : a - p;
    int pb = p > b ? p - b : b - p;
    int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc)
        return a;
    if (pb <= pc)
        return b;
    return c;
}

// PNG rows, each its filter-type byte and then width bytes, compacted in
// place to rows of width bytes. Row r is read from r * (width + 1) and
// written to r * width: byte i of a row is written no later than it is
// read, and the row above stands finished just below the current row's
// output, so one forward pass works in place.
int png_undo(unsigned char *data, int32_t *len, int32_t width, int32_t pixel)
{
    int32_t stride = width + 1;
    if (*len % stride != 0)
        return -1;
    int32_t rows = *len / stride;
    for (int32_t r = 0; r < rows; r++) {
        const unsigned char *in = data + static_cast<size_t>(r) * stride;
        int type = *in++;
        if (type > 4)
            return -1;
        unsigned char *out = data + static_cast<size_t>(r) * width;
        const unsigned char *up = r > 0 ? out - width : nullptr;
        for (int32_t i = 0; i < width; i++) {
            int a = i >= pixel ? out[i - pixel] : 0;
            int b = up ? up[i] : 0;
            int c = up && i >= pixel ? up[i - pixel] : 0;
            int pred = 0;
            if (type == 1)
                pred = a;
            else if (type == 2)
                pred = b;
            else if (type == 3)
                pred = (a + b) / 2;
            else if (type == 4)
                pred = paeth(a, b, c);
            out[i] = static_cast<unsigned char>(in[i] + pred);
        }
    }
    *len = rows * width;
    return 0;
}

// Sample k of a row of bits-wide samples, most significant bits first.
unsigned sample_get(const unsigned char *row, int64_t k, int bits)
{
    if (bits == 16)
        return static_cast<unsigned>(row[2 * k] << 8 | row[2 * k + 1]);
    int64_t bit = k * bits;
    int shift = 8 - bits - static_cast<int>(bit % 8);
    return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

void sample_set(unsigned char *row, int64_t k, int bits, unsigned v)
{
    if (bits == 16) {
        row[2 * k] = static_cast<unsigned char>(v >> 8);
        row[2 * k + 1] = static_cast<unsigned char>(v);
        return;
    }
    int64_t bit = k * bits;
    int shift = 8 - bits - static_cast<int>(bit % 8);
    unsigned mask = ((1u << bits) - 1) << shift;
    unsigned char &b = row[bit / 8];
    b = static_cast<unsigned char>((b & ~mask) | ((v << shift) & mask));
}

// TIFF predictor 2, row by row in place.
int tiff_undo(unsigned char *data, int32_t len, const filter_params &p)
{
    int32_t width = row_bytes(p);
    if (len % width != 0)
        return -1;
    int bits = p.bits_per_component;
    int64_t samples = static_cast<int64_t>(p.colors) * p.columns;
    unsigned mask = (1u << bits) - 1;
    for (int32_t r = 0; r < len / width; r++) {
        unsigned char *row = data + static_cast<size_t>(r) * width;
        if (bits == 8) {
            for (int32_t i = p.colors; i < width; i++)
                row[i] = static_cast<unsigned char>(row[i] + row[i - p.colors]);
            continue;
        }
        for (int64_t k = p.colors; k < samples; k++)
            sample_set(row, k, bits,
                       (sample_get(row, k, bits) + sample_get(row, k - p.colors, bits)) & mask);
    }
    return 0;
}

}  // namespace

bool predictor_params_ok(const filter_params &p)
{
    if (p.predictor == 1)
        return true;
    if (p.predictor != 2 && (p.predictor < 10 || p.predictor > 15))
        return false;
    int bpc = p.bits_per_component;
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16)
        return false;
    if (p.colors < 1 || p.colors > FILTER_MAX_COLORS || p.columns < 1)
        return false;
    // A row, with its PNG filter byte, must fit the largest output.
    return row_bits(p) / 8 < static_cast<int64_t>(FILTER_MAX_OUTPUT);
}

int predictor_undo(unsigned char *data, int32_t *len, const filter_params &p)
{
    if (p.predictor == 1)
        return 0;
    if (p.predictor == 2)
        return tiff_undo(data, *len, p);
    int32_t pixel = (p.colors * p.bits_per_component + 7) / 8;
    return png_undo(data, len, row_bytes(p), pixel);
}
