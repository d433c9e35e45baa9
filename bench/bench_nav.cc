// Navigation section: a generated 2,000-page manual with a three-level
// outline of 2,420 items, 40,000 named destinations in a name tree of 625
// leaves, links by name on every page and roman-then-arabic labels,
// burst and split into a middle third, next to the same pages with the
// navigation left out of the catalog (what a split cost before outputs
// carried navigation) and next to qpdf --split-pages.
#include <cstdio>
#include <cstdlib>
#include <string>


#include "bench.h"
#include "rorezide.h"
#include "support/fixture.h"

namespace {

// With these values: items = 20 × (1 + 10 × (1 + 11)) = 2,420; names = 2,000 × 20 = 40,000; leaves
// = 40,000 / 64 = 625, every one of them full.
constexpr int NAV_PAGES = 2000;
constexpr int NAV_CHAPTERS = 20;
constexpr int NAV_SECTIONS = 10;     // per chapter
constexpr int NAV_SUBSECTIONS = 11;  // per section
constexpr int NAV_NAMES_PER_PAGE = 20;
constexpr int NAV_LEAF = 64;

// Object numbers: 1 catalog, 2 pages, 3 font, pages from 10, contents
// after them, outline items after those, then name-tree nodes and labels.
struct nav_layout {
    int page(int i) const { return 10 + i; }
    int content(int i) const { return 10 + NAV_PAGES + i; }
    int outline_root() const { return 10 + 2 * NAV_PAGES; }
    int item(int k) const { return outline_root() + 1 + k; }
    int items() const { return NAV_CHAPTERS * (1 + NAV_SECTIONS * (1 + NAV_SUBSECTIONS)); }
    int names() const { return NAV_PAGES * NAV_NAMES_PER_PAGE; }
    int leaves() const { return (names() + NAV_LEAF - 1) / NAV_LEAF; }
    int tree_root() const { return item(items()); }
    int leaf(int k) const { return tree_root() + 1 + k; }
    int labels() const { return leaf(leaves()); }
};

// Zero-padded to six digits, so keys compare as bytes in the same order as their numbers, which
// the leaves' order and /Limits depend on. Key n anchors on page n / 20.
std::string name_key(int n)
{
    char key[32];
    std::snprintf(key, sizeof key, "sec.%06d", n);
    return key;
}

// The outline: chapters, sections and subsections spread evenly over the
// pages; chapters lead to their page by an explicit destination, sections
// by a GoTo action with a name, subsections by a name. Chapters are open,
// sections closed.
void add_outline(pdf_builder &b, const nav_layout &l)
{
    // Links are indices into the items array, with -1 for none; count is the number of direct
    // children.
    struct item {
        std::string title, dest;
        int parent = -1, first = -1, last = -1, prev = -1, next = -1, count = 0;
    };
    int total = l.items();
    item *items = new item[static_cast<size_t>(total)];
    int k = 0;
    auto add = [&](int parent, const std::string &title) {
        int i = k++;
        // Spreads items evenly by index: item 121 lands on page 121 × 2000 / 2420 = 100, and the
        // last item (2419) on page 1999. The named key is the first anchor on that page.
        int page = (i * NAV_PAGES) / total;
        items[i].title = title;
        items[i].parent = parent;
        std::string key = name_key(page * NAV_NAMES_PER_PAGE);
        // The level comes from the parent chain: no parent means chapter, a parent without a
        // parent means section, and anything else is a subsection.
        int level = parent < 0 ? 1 : items[parent].parent < 0 ? 2 : 3;
        items[i].dest = level == 1 ? "/Dest [" + std::to_string(l.page(page)) + " 0 R /XYZ 0 800 null]"
                        : level == 2 ? "/A << /S /GoTo /D (" + key + ") >>"
                                     : "/Dest (" + key + ")";
        return i;
    };
    int top_first = -1;
    int top_last = -1;
    // Appends item i to its parent's child list, or to the top list, and links it both ways to the
    // previous last child. It must be called right after add and in document order for the lists
    // to follow that order.
    auto link = [&](int i) {
        int parent = items[i].parent;
        int &first = parent < 0 ? top_first : items[parent].first;
        int &last = parent < 0 ? top_last : items[parent].last;
        if (last >= 0) {
            items[last].next = i;
            items[i].prev = last;
        } else {
            first = i;
        }
        last = i;
        if (parent >= 0)
            items[parent].count++;
    };
    // Depth-first creation makes index order equal outline order, so the pages items point to rise
    // with the index.
    for (int c = 0; c < NAV_CHAPTERS; c++) {
        int ci = add(-1, "Chapter " + std::to_string(c + 1));
        link(ci);
        for (int s = 0; s < NAV_SECTIONS; s++) {
            int si = add(ci, "Section " + std::to_string(c + 1) + "." + std::to_string(s + 1));
            link(si);
            for (int u = 0; u < NAV_SUBSECTIONS; u++)
                link(add(si, "Subsection " + std::to_string(c + 1) + "." + std::to_string(s + 1) +
                                 "." + std::to_string(u + 1)));
        }
    }
    auto ref = [&](const char *key, int i) {
        return i < 0 ? std::string() : std::string(key) + std::to_string(l.item(i)) + " 0 R";
    };
    // 220 visible items: 20 open chapters each show their 10 sections, while the closed sections
    // hide their subsections.
    b.obj(l.outline_root(), "<< /Type /Outlines" + ref(" /First ", top_first) +
                                ref(" /Last ", top_last) + " /Count " +
                                std::to_string(NAV_CHAPTERS * (1 + NAV_SECTIONS)) + " >>");
    for (int i = 0; i < total; i++) {
        const item &it = items[i];
        bool chapter = it.parent < 0;
        // A positive /Count marks a chapter as open (10 children), and a negative one marks a
        // section as closed (-11). Subsections have no children and get no /Count.
        std::string count = it.count ? " /Count " + std::to_string(chapter ? it.count : -it.count) : "";
        b.obj(l.item(i), "<< /Title (" + it.title + ") /Parent " +
                             std::to_string(chapter ? l.outline_root() : l.item(it.parent)) + " 0 R" +
                             ref(" /Prev ", it.prev) + ref(" /Next ", it.next) +
                             ref(" /First ", it.first) + ref(" /Last ", it.last) + count + " " +
                             it.dest + " >>");
    }
    delete[] items;
}

// One root whose /Kids lists every leaf. Each leaf holds 64 consecutive keys with their explicit
// destinations; hi is clamped for a short last leaf, which does not occur with the current
// constants.
void add_names(pdf_builder &b, const nav_layout &l)
{
    std::string kids;
    for (int k = 0; k < l.leaves(); k++)
        kids += std::to_string(l.leaf(k)) + " 0 R ";
    b.obj(l.tree_root(), "<< /Kids [" + kids + "] >>");
    for (int k = 0; k < l.leaves(); k++) {
        int lo = k * NAV_LEAF;
        int hi = lo + NAV_LEAF < l.names() ? lo + NAV_LEAF : l.names();
        std::string names;
        for (int n = lo; n < hi; n++)
            names += "(" + name_key(n) + ") [" + std::to_string(l.page(n / NAV_NAMES_PER_PAGE)) +
                     " 0 R /XYZ 0 " + std::to_string(800 - 30 * (n % NAV_NAMES_PER_PAGE)) +
                     " null] ";
        b.obj(l.leaf(k), "<< /Limits [(" + name_key(lo) + ") (" + name_key(hi - 1) +
                             ")] /Names [" + names + "] >>");
    }
}

// The manual; with_nav false leaves the outline, names and labels out of
// the catalog (the objects stay in the file, unreached).
std::string nav_pdf(bool with_nav)
{
    // Both variants hold the same objects; only the catalog entries in nav decide whether
    // navigation is reachable.
    nav_layout l;
    pdf_builder b;
    std::string nav = with_nav ? " /Outlines " + std::to_string(l.outline_root()) +
                                     " 0 R /Names << /Dests " + std::to_string(l.tree_root()) +
                                     " 0 R >> /PageLabels " + std::to_string(l.labels()) +
                                     " 0 R /PageMode /UseOutlines"
                               : "";
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R" + nav + " >>");
    std::string kids;
    for (int i = 0; i < NAV_PAGES; i++)
        kids += std::to_string(l.page(i)) + " 0 R ";
    b.obj(2, "<< /Type /Pages /MediaBox [0 0 595 842] /Count " + std::to_string(NAV_PAGES) +
                 " /Kids [" + kids + "] /Resources << /Font << /F1 3 0 R >> >> >>");
    b.obj(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < NAV_PAGES; i++) {
        // Links by name to the next page's anchors, three per page.
        std::string annots;
        // Three inline link annotations point to the first three anchors of the next page; the
        // modulo sends the last page's links to page 1.
        for (int a = 0; a < 3; a++)
            annots += "<< /Type /Annot /Subtype /Link /Rect [72 " + std::to_string(100 + 40 * a) +
                      " 300 " + std::to_string(130 + 40 * a) + "] /Dest (" +
                      name_key(((i + 1) % NAV_PAGES) * NAV_NAMES_PER_PAGE + a) + ") >> ";
        b.obj(l.page(i), "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(l.content(i)) +
                             " 0 R /Annots [" + annots + "] >>");
        std::string text;
        // Forty lines from y = 800 down to 800 - 18 × 39 = 98.
        for (int line = 0; line < 40; line++)
            text += "BT /F1 11 Tf 72 " + std::to_string(800 - 18 * line) + " Td (Page " +
                    std::to_string(i + 1) + ", line " + std::to_string(line + 1) +
                    " of the manual's running text.) Tj ET\n";
        b.stream(l.content(i), "<< >>", text);
    }
    add_outline(b, l);
    add_names(b, l);
    // Page indexes 0 to 19 use lowercase roman labels, and decimal labels start at index 20,
    // counting from 1 again.
    b.obj(l.labels(), "<< /Nums [0 << /S /r >> 20 << /S /D >>] >>");
    return b.finish("/Root 1 0 R");
}

// dir_bytes with the file count thrown away.
double dir_total(const std::string &dir)
{
    int files = 0;
    return dir_bytes(dir, &files);
}

// Best wall time of three runs of a split call, -1 when one failed.
template <typename F>
double best_of_three(F split)
{
    double best = -1;
    for (int r = 0; r < 3; r++) {
        double t = bench_now();
        if (!split())
            return -1;
        double d = bench_now() - t;
        best = best < 0 || d < best ? d : best;
    }
    return best;
}

// A plain count over the output's bytes, so it only sees text written as is. The search resumes
// one byte past each match, so overlapping matches also count.
size_t count_of(const std::string &bytes, const char *what)
{
    size_t n = 0;
    for (size_t p = bytes.find(what); p != std::string::npos; p = bytes.find(what, p + 1))
        n++;
    return n;
}

}  // namespace

std::string bench_nav_input(bool with_nav)
{
    return nav_pdf(with_nav);
}

void bench_nav()
{
    std::printf("\n== Navigation: a %d-page manual, %d outline items, %d named destinations\n",
                NAV_PAGES, nav_layout().items(), nav_layout().names());
    std::string with = bench_dir() + "/nav-with.pdf";
    std::string without = bench_dir() + "/nav-without.pdf";
    write_file(with, nav_pdf(true));
    write_file(without, nav_pdf(false));
    std::string out = split_dir();
    // Both bursts write into the same split_dir, into subdirectories w and o, three times each.
    double t_with = best_of_three([&] { return rorezide_all(with.c_str(), (out + "/w").c_str()) == 1; });
    double t_without =
        best_of_three([&] { return rorezide_all(without.c_str(), (out + "/o").c_str()) == 1; });
    // The byte totals are taken after the last of the three runs.
    double b_with = dir_total(out + "/w");
    double b_without = dir_total(out + "/o");
    std::printf("burst, navigation carried:     %7.3f s, %6.1f MB written\n", t_with, b_with / 1e6);
    std::printf("burst, no navigation:          %7.3f s, %6.1f MB written\n", t_without,
                b_without / 1e6);
    // The ratio is printed only when both bursts succeeded.
    if (t_with > 0 && t_without > 0)
        std::printf("navigation's cost:             %7.2fx the time, %+.1f%% bytes\n",
                    t_with / t_without, 100.0 * (b_with - b_without) / b_without);
    // With 2,000 pages this is pages 667 to 1333.
    int first = NAV_PAGES / 3 + 1;
    int last = 2 * NAV_PAGES / 3;
    std::string third = out + "/third.pdf";
    double t_third = best_of_three([&] {
        return rorezide_range(with.c_str(), first, last, third.c_str()) == 1;
    });
    std::string bytes = read_file(third);
    std::printf("middle third (pages %d-%d):  %7.3f s, %6.2f MB, %zu outline items, %zu names\n",
                first, last, t_third, static_cast<double>(bytes.size()) / 1e6,
                count_of(bytes, "/Title"), count_of(bytes, ") [") );
    if (bench_have_tool("qpdf")) {
        std::string q = out + "/q";
        // qpdf writes its page files into this directory, so it must exist first.
        std::system(("mkdir -p '" + q + "'").c_str());
        // qpdf runs once, not best of three, and its time is compared with the burst that carries
        // navigation.
        double t_qpdf = bench_time_command("qpdf --split-pages '" + with + "' '" + q + "/p-%d.pdf'");
        if (t_qpdf > 0 && t_with > 0)
            std::printf("qpdf --split-pages:            %7.3f s (rorezide %.1fx faster), %6.1f MB\n",
                        t_qpdf, t_qpdf / t_with, dir_total(q) / 1e6);
    }
    // Only the outputs are removed; the two input manuals stay in bench_dir.
    std::system(("rm -rf '" + out + "'").c_str());
}
