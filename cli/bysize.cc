/*
 * Parses the SIZE argument and plans a split of pages into consecutive runs that each stay within
 * a byte limit. size_plan calls run_fill from page 1 and starts each later run on the page after
 * the previous run's last page. run_fill finds each run's end with the caller's measure callback,
 * first by doubling the run and then by bisecting. Any failed measurement ends the plan with
 * false.
 */
#include "bysize.h"

namespace {

constexpr uint64_t SIZE_LIMIT = UINT64_C(1) << 63;  // SIZE stays below it

// The multiple a unit letter stands for, or 0.
uint64_t unit_of(char c)
{
    switch (c) {
    case 'K':
    case 'k':
        return UINT64_C(1) << 10;
    case 'M':
    case 'm':
        return UINT64_C(1) << 20;
    case 'G':
    case 'g':
        return UINT64_C(1) << 30;
    default:
        return 0;
    }
}

// The run from `first` that fills one file: its last page and size; over
// when even the first page alone exceeds the limit.
bool run_fill(int first, int pages, uint64_t limit, const run_measure &measure, size_run *run)
{
    int fit = first - 1;   // last page of the longest run known to fit
    uint64_t fit_size = 0;
    int miss = pages + 1;  // last page of the shortest run known not to
    uint64_t size = 0;
    // The length is int64_t so that doubling it cannot overflow. With first=5 and pages=20, the
    // runs end at pages 5, 6, 8, 12 and then 20, because a length of 16 reaches the document's
    // end.
    for (int64_t len = 1;; len *= 2) {
        int last = len >= pages - first + 1 ? pages : first + static_cast<int>(len) - 1;
        if (!measure(first, last, &size))
            return false;
        if (size > limit) {
            miss = last;
            break;
        }
        fit = last;
        fit_size = size;
        if (last == pages)
            break;
    }
    // Only the first page alone exceeded the limit, so it becomes a run of its own, marked over,
    // with that page's measured size.
    if (fit < first) {
        *run = size_run{first, first, size, true};
        return true;
    }
    // Here fit always fits and miss never does. When the whole rest fits, fit is pages and miss is
    // pages+1, so no bisection runs.
    while (miss - fit > 1) {
        int mid = fit + (miss - fit) / 2;
        if (!measure(first, mid, &size))
            return false;
        if (size > limit) {
            miss = mid;
        } else {
            fit = mid;
            fit_size = size;
        }
    }
    *run = size_run{first, fit, fit_size, false};
    return true;
}

}  // namespace

bool size_parse(const std::string &text, uint64_t *bytes, std::string *error)
{
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        digits++;
    uint64_t unit = 1;
    // A unit letter is accepted only as the last character, so anything after it is rejected
    // below.
    if (digits + 1 == text.size())
        unit = unit_of(text[digits]);
    if (digits == 0 || unit == 0 || digits + 1 < text.size()) {
        *error = "SIZE must be a whole number of bytes, or of K, M or G (units of 1024), not '" +
                 text + "'";
        return false;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < digits; i++) {
        uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Rejects the digit when value*10+digit would reach 2^63.
        if (value > (SIZE_LIMIT - 1 - digit) / 10) {
            *error = "SIZE must be less than 2^63 bytes, not '" + text + "'";
            return false;
        }
        value = value * 10 + digit;
    }
    if (value == 0) {
        *error = "SIZE must be at least 1 byte, not '" + text + "'";
        return false;
    }
    // With G, any value of 2^33 or more is rejected, because value*2^30 would reach 2^63.
    if (value >= SIZE_LIMIT / unit) {
        *error = "SIZE must be less than 2^63 bytes, not '" + text + "'";
        return false;
    }
    *bytes = value * unit;
    return true;
}

bool size_plan(int pages, uint64_t limit, const run_measure &measure,
               std::vector<size_run> *runs)
{
    runs->clear();
    for (int first = 1; first <= pages;) {
        size_run run{};
        if (!run_fill(first, pages, limit, measure, &run))
            return false;
        runs->push_back(run);
        first = run.last + 1;
    }
    return true;
}
