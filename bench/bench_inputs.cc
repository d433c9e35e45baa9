// The documents the benchmark and the test suite generate, written to a
// directory for the differential check, which runs two builds of the
// command over them: bench/diffcheck.py. The hostile documents are made as
// the bounds tests make them.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench.h"
#include "support/fixture.h"
#include "support/fixture_docs.h"
#include "support/hostile_docs.h"

namespace {

// True only when every byte was written and the close succeeded. The file is closed even after a
// short write, and a write error that fclose's final flush reports is caught as well.
bool write_one(const std::string &path, const std::string &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Name and bytes of each hostile document; the name becomes the file name under dir/hostile, and
// the bytes come from the same builders, with the same arguments, that the bounds tests call.
std::vector<std::pair<std::string, std::string>> hostile_documents()
{
    // A page dictionary followed by 256 << 10 = 262,144 spaces, handed to shared_text_pdf below as
    // the shared text.
    std::string page = "<< /Type /Page /Parent 2 0 R >>" + std::string(256 << 10, ' ');
    std::string kids = "/Type /Pages /Kids [";
    // Ten thousand copies of the same "5 0 R " reference: 60,000 bytes of Kids entries, all naming
    // one object.
    for (int i = 0; i < 10000; i++)
        kids += "5 0 R ";
    kids += "]";
    return {
        {"huge_length", huge_length_pdf()},
        {"huge_objstm_count", huge_objstm_count_pdf()},
        {"high_object_number", high_object_number_pdf(10u << 20)},
        {"prev_cycle", prev_cycle_pdf()},
        {"many_kids", many_kids_pdf(1000000)},
        {"deep_tree", deep_tree_pdf(100000)},
        {"objstm_bomb_200", objstm_bomb_pdf(size_t(200) << 20)},
        {"objstm_bomb_1200", objstm_bomb_pdf(size_t(1200) << 20)},
        {"unclosed_objects", unclosed_objects_pdf(20000)},
        {"many_trailers", many_trailers_pdf(50000)},
        {"overlapping_objstm_1", overlapping_objstm_pdf(1, true)},
        {"overlapping_objstm_300", overlapping_objstm_pdf(300, true)},
        {"overlapping_objstm_300_stored", overlapping_objstm_pdf(300, false)},
        {"shared_page_8", shared_text_pdf(8, page)},
        {"shared_page_4000", shared_text_pdf(4000, page)},
        {"shared_kids_3", shared_text_pdf(3, kids)},
        {"shared_kids_2000", shared_text_pdf(2000, kids)},
        {"nested_objects_200", nested_objects_pdf(200)},
        {"nested_objects_20000", nested_objects_pdf(20000)},
        {"commented_line", commented_line_pdf(300000)},
        {"overlapping_bodies_200", overlapping_bodies_pdf(200)},
        {"overlapping_bodies_30000", overlapping_bodies_pdf(30000)},
    };
}

// The sections' own generators are called here, so the checked files are byte for byte the ones
// the benchmark times.
std::vector<std::pair<std::string, std::string>> bench_documents()
{
    return {
        {"load_no_endobj_100", bench_load_input(100, 20000, false)},
        {"load_no_endobj_2000", bench_load_input(2000, 20000, false)},
        {"load_plain_5000", bench_load_input(5000, 8000, true)},
        {"split_1000", bench_split_input()},
        {"burst_5000", bench_burst_input()},
        {"nav_with", bench_nav_input(true)},
        {"nav_without", bench_nav_input(false)},
        {"objstm_overlap_250", overlapping_objstm_pdf(250, true)},
        {"objstm_overlap_1000", overlapping_objstm_pdf(1000, true)},
        {"objstm_overlap_4000", overlapping_objstm_pdf(4000, true)},
    };
}

// The result of mkdir is not checked, so an existing directory is accepted; a directory that could
// not be made shows up as the first write failing. The loop stops at the first failure after
// printing the document's name, and the files already written stay in place.
bool write_set(const std::string &dir, const std::vector<std::pair<std::string, std::string>> &docs)
{
    mkdir(dir.c_str(), 0777);
    for (const auto &d : docs)
        if (!write_one(dir + "/" + d.first + ".pdf", d.second)) {
            std::perror(d.first.c_str());
            return false;
        }
    return true;
}

}  // namespace

// The three sets go to dir/fixture, dir/hostile and dir/bench. Because && short-circuits, a failed
// set stops the later sets, and their documents are not even generated.
bool bench_write_inputs(const std::string &dir)
{
    mkdir(dir.c_str(), 0777);
    return write_set(dir + "/fixture", fixture_documents()) &&
           write_set(dir + "/hostile", hostile_documents()) &&
           write_set(dir + "/bench", bench_documents());
}
