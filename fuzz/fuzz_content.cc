// Page contents on arbitrary bytes: a filter chain chosen by the first
// bytes decodes the rest, and the content reader reads what was decoded.
//
//   byte 0            the number of filters, 0 to 3
//   3 bytes a filter  its kind (FILTER_FLATE to FILTER_UNSUPPORTED), its
//                     predictor and LZW early change, and its sample shape
//                     (colors, bits per component, columns)
//   the rest          the stream data
//
// Besides the sanitizers' checks: both calls keep their result
// conventions, a single filter's output (without a predictor) decodes
// again within exactly its own length as a limit and fails one byte below
// it, and the names found lie inside the list's arena.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "content/content.h"
#include "filter/filter.h"

namespace {

constexpr size_t MAX_OUT = size_t(1) << 20;

void require(bool cond, const char *what)
{
    if (!cond) {
        std::fprintf(stderr, "content convention broken: %s\n", what);
        std::abort();
    }
}

filter_step step_from(const uint8_t *b)
{
    static const int32_t predictors[] = {1, 1, 2, 10, 11, 12, 15, 13};
    static const int32_t depths[] = {1, 2, 4, 8, 8, 16, 8, 3};
    filter_step s;
    s.kind = static_cast<filter_kind>(b[0] % (FILTER_UNSUPPORTED + 1));
    s.params.predictor = predictors[b[1] & 7];
    s.params.early_change = (b[1] >> 3) & 1;
    s.params.colors = 1 + (b[2] & 3);
    s.params.bits_per_component = depths[(b[2] >> 2) & 7];
    s.params.columns = 1 + (b[2] >> 5);
    return s;
}

struct result {
    int rc;
    unsigned char *out;
    size_t len;
};

result run(const filter_step *steps, int32_t n, const uint8_t *data, size_t size, size_t max_out)
{
    result r;
    r.out = reinterpret_cast<unsigned char *>(1);
    r.len = 99;
    uint64_t work = 0;
    r.rc = filter_decode(steps, n, data, size, max_out, &r.out, &r.len, &work);
    require(r.rc == 0 || r.rc == -1, "decode result neither 0 nor -1");
    if (r.rc == 0) {
        require(r.out != nullptr, "null output after 0");
        require(r.len <= max_out, "output beyond the limit");
    } else {
        require(r.out == nullptr && r.len == 0, "output left after -1");
    }
    return r;
}

void scan_checked(const unsigned char *data, size_t len)
{
    content_names names{};
    int rc = content_scan(data, len, &names);
    require(rc == 0 || rc == -1, "scan result neither 0 nor -1");
    require(names.count <= names.cap && names.arena_len <= names.arena_cap, "list overrun");
    for (int32_t i = 0; i < names.count; i++) {
        const content_name &c = names.items[i];
        require(c.use == USE_FONT || c.use == USE_XOBJECT, "unknown use");
        require(c.off >= 0 && c.len >= 0 && c.off + c.len <= names.arena_len, "name outside the arena");
    }
    content_names_free(&names);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    int32_t n = data[0] % 4;
    if (size < 1 + 3 * static_cast<size_t>(n))
        return 0;
    filter_step steps[3];
    for (int32_t i = 0; i < n; i++)
        steps[i] = step_from(data + 1 + 3 * i);
    const uint8_t *stream = data + 1 + 3 * n;
    size_t stream_len = size - 1 - 3 * static_cast<size_t>(n);

    result r = run(steps, n, stream, stream_len, MAX_OUT);
    if (r.rc != 0)
        return 0;
    // A predictor's rows are shorter than the data it reads, which must fit
    // the limit too; without one a single filter's output is the largest.
    bool single = n == 1 && (steps[0].params.predictor == 1 ||
                             (steps[0].kind != FILTER_FLATE && steps[0].kind != FILTER_LZW));
    if (single && r.len > 0) {
        result exact = run(steps, n, stream, stream_len, r.len);
        require(exact.rc == 0 && exact.len == r.len && std::memcmp(exact.out, r.out, r.len) == 0,
                "decoding within exactly the output's length differs");
        std::free(exact.out);
        result under = run(steps, n, stream, stream_len, r.len - 1);
        require(under.rc == -1, "decoding succeeded below the output's length");
    }
    scan_checked(r.out, r.len);
    std::free(r.out);
    return 0;
}
