#include "chapters.h"

#include <climits>
#include <cstdio>

namespace {

bool is_ascii_alnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Each row's start page, 0 for none. Descendants follow their item in
// document order, so one pass from the end has every item's descendants
// done before the item itself.
std::vector<int> start_pages(const std::vector<outline_row> &rows)
{
    std::vector<int> below(rows.size(), INT_MAX);  // first page the descendants lead to
    std::vector<int> start(rows.size(), 0);
    for (size_t k = rows.size(); k-- > 0;) {
        const outline_row &r = rows[k];
        int first = r.page > 0 ? r.page : below[k];
        if (first != INT_MAX)
            start[k] = first;
        if (r.parent >= 0 && static_cast<size_t>(r.parent) < k && first < below[r.parent])
            below[r.parent] = first;
    }
    return start;
}

}  // namespace

std::vector<chapter_file> chapters_plan(const std::vector<outline_row> &rows, int level,
                                        int page_count)
{
    std::vector<int> start = start_pages(rows);
    std::vector<chapter_file> files;
    for (size_t k = 0; k < rows.size(); k++) {
        if (rows[k].level > level || start[k] < 1 || start[k] > page_count)
            continue;
        if (!files.empty() && start[k] <= files.back().first)
            continue;
        if (!files.empty())
            files.back().last = start[k] - 1;
        files.push_back(chapter_file{start[k], page_count, static_cast<int>(k)});
    }
    if (!files.empty() && files.front().first > 1)
        files.insert(files.begin(), chapter_file{1, files.front().first - 1, -1});
    return files;
}

std::string chapter_name(const std::string &title)
{
    std::string name;
    bool gap = false;
    for (unsigned char c : title) {
        if (c < 0x80 && !is_ascii_alnum(c)) {
            gap = true;
            continue;
        }
        if (gap && !name.empty())
            name += '-';
        gap = false;
        name += static_cast<char>(c);
    }
    if (name.size() > CHAPTER_NAME_MAX) {
        size_t cut = CHAPTER_NAME_MAX;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            cut--;
        name.resize(cut);
        while (!name.empty() && name.back() == '-')
            name.pop_back();
    }
    return name;
}

// Windows reserves device names (CON, NUL, COM1, ...) whatever follows
// them after a dot, and drops trailing dots and spaces: every name here
// starts with its number and ends in ".pdf", so none is ever one of them,
// and a title's "CON" is kept as "001-CON.pdf".
std::vector<std::string> chapter_file_names(const std::vector<chapter_file> &files,
                                            const std::vector<outline_row> &rows)
{
    int numbered = 0;
    for (const chapter_file &f : files)
        numbered += f.item >= 0 ? 1 : 0;
    int width = numbered <= 999 ? 3 : 4;
    std::vector<std::string> names;
    int n = 0;
    for (const chapter_file &f : files) {
        char number[16];
        std::snprintf(number, sizeof number, "%0*d", width, f.item >= 0 ? ++n : 0);
        std::string title = f.item >= 0 ? chapter_name(rows[static_cast<size_t>(f.item)].title)
                                        : "front";
        names.push_back(std::string(number) + (title.empty() ? "" : "-" + title) + ".pdf");
    }
    return names;
}
