// rorezide: command-line host of the library, one subcommand per operation.
//
// Exit status: 0 success; 1 the library refused or failed (its message on
// stderr after the command's name, with the system's reason added when a
// file could not be opened), a page outside the document, or standard input
// or output failing; 2 a usage error (a short usage text on stderr); 3 the
// files were written, but a page alone is larger than the size asked for.
// Numbers are passed to the library as typed, so its own checks and
// messages decide what is out of range; only where the command needs the
// page count anyway (`z` and `rN`, or a list too long to pass on) does it
// name a page outside the document itself.
//
// `-` as FILE reads the PDF from standard input and `-` as OUTFILE writes it
// to standard output, through temporary files (pipes.h). Status lines
// ("wrote ...") go to stdout, to stderr when stdout carries a PDF, and
// nowhere with -q.
//
// The command is built from the library's own code, not linked with the
// shared library: the outline, the chapters and the size limit go beyond
// the nine functions, and read the outline and measure files through the
// library's internals, with the same message buffer as the nine.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "api/split.h"
#include "bysize.h"
#include "chapters.h"
#include "doc/doc.h"
#include "outline.h"
#include "pagelist.h"
#include "pipes.h"
#include "reason.h"
#include "rorezide.h"
#include "write/write.h"

#ifndef ROREZIDE_VERSION
#error "ROREZIDE_VERSION must be defined by the build"
#endif

namespace {

// One run of a subcommand: its operands as the library gets them, with
// `-` replaced by the temporary files standing in for standard input and
// output, and where its status lines go.
struct invocation {
    std::vector<std::string> operands;
    std::string stdin_file;   // holds standard input, or ""
    std::string stdout_file;  // holds the PDF for standard output, or ""
    FILE *status;             // stdout, stderr, or null with -q
    bool json;                // --json
    int level;                // --level, 1 when not given
    uint64_t max_size;        // --max-size, 0 when not given
};

// One of a command's own options as given: its name and its value.
struct given_option {
    std::string name;
    std::string value;
    bool missing;  // the option ended the arguments without its value
};

struct command;
typedef int (*command_run)(const command &cmd, invocation *inv);

// One subcommand: its name, its operands and their count, its help and the
// function that runs it with exactly that many operands; the options of
// its own it accepts (" --json", " --level"), and a second form of it with
// other operands, or null.
struct command {
    const char *name;
    const char *operands;
    int operand_count;
    const char *summary;
    const char *help;
    command_run run;
    const char *options;
    const char *operands2;
    const char *summary2;
};

const char list_help[] =
    "LIST is a comma-separated list of pages and ranges, without blanks:\n"
    "  3,1,5-7   pages 3, 1, 5, 6 and 7\n"
    "  9-7       a range that counts down: 9, 8, 7\n"
    "  z         the last page, also as a range end: 2-z, z-1\n"
    "  r2        the second page from the end (r1 is the last), also as a\n"
    "            range end: r3-z\n"
    "  1-z:odd   the pages at odd positions of a range: 1, 3, 5, ...;\n"
    "            1-z:even: 2, 4, ...; positions count from the range's\n"
    "            start, so 9-5:odd is 9, 7, 5\n";

const char pipes_help[] =
    "FILE may be '-' to read the PDF from standard input, and OUTFILE '-' to\n"
    "write it to standard output; the status line then goes to standard\n"
    "error. For instance:\n"
    "  rorezide pages - 1-z:even - < in.pdf > even.pdf\n";

// The text with every occurrence of from replaced by to.
std::string text_replace(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos;
         at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The library's message as the user should read it: the temporary files
// named as the `-` they stand for, and the system's reason added when a
// file could not be opened.
int report_failure(const command &cmd, const invocation &inv)
{
    std::string message = rorezide_last_error();
    std::string reason = open_failure_reason(message);
    for (const std::string *temp : {&inv.stdin_file, &inv.stdout_file})
        message = text_replace(message, *temp, "-");
    if (!reason.empty())
        message += " (" + reason + ")";
    std::fprintf(stderr, "rorezide %s: %s\n", cmd.name, message.c_str());
    return 1;
}

// A failure of the command's own (standard input or output).
int report_error(const command &cmd, const std::string &what)
{
    std::fprintf(stderr, "rorezide %s: %s\n", cmd.name, what.c_str());
    return 1;
}

int usage_error(const command &cmd, const std::string &what)
{
    std::fprintf(stderr, "rorezide %s: %s\nusage: rorezide %s %s\n", cmd.name, what.c_str(),
                 cmd.name, cmd.operands);
    if (cmd.operands2)
        std::fprintf(stderr, "       rorezide %s %s\n", cmd.name, cmd.operands2);
    std::fprintf(stderr, "Run 'rorezide %s --help' for details.\n", cmd.name);
    return 2;
}

// FILE as the user named it: `-` for standard input.
std::string input_name(const invocation &inv)
{
    return inv.stdin_file.empty() ? inv.operands[0] : "-";
}

void status_print(const invocation &inv, const char *format, ...)
{
    if (!inv.status)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(inv.status, format, args);
    va_end(args);
}

const char *plural(int n)
{
    return n == 1 ? "" : "s";
}

// The page count of FILE into *pages. Returns 0 or the exit status to end
// with.
int document_page_count(const command &cmd, const invocation &inv, int *pages)
{
    *pages = rorezide_page_count(inv.operands[0].c_str());
    return *pages < 0 ? report_failure(cmd, inv) : 0;
}

// Names the first range end outside the document, if any. Returns 0 or the
// exit status to end with.
int check_inside(const command &cmd, const std::vector<page_span> &spans, int pages)
{
    std::string page;
    if (!pagelist_find_outside(spans, pages, &page))
        return 0;
    return report_error(cmd, "page " + page + " is outside the document (it has " +
                                 std::to_string(pages) + " page" + plural(pages) + ")");
}

// Reads operand `what` (N) as an int; a usage error otherwise.
bool operand_to_int(const command &cmd, const char *what, const std::string &text, int *value,
                    int *status)
{
    if (arg_to_int(text, value))
        return true;
    *status = usage_error(cmd, std::string(what) + " must be an integer, not '" + text + "'");
    return false;
}

// Reads operand `what` (FIRST, LAST) as an int, `z` or `rN`; a usage error
// otherwise.
bool operand_to_bound(const command &cmd, const char *what, const std::string &text,
                      page_bound *bound, int *status)
{
    int value = 0;
    std::string error;
    if (arg_to_int(text, &value)) {
        *bound = {value, false};
        return true;
    }
    if (page_bound_parse(text, bound, &error) && bound->from_end)
        return true;
    *status = usage_error(cmd, std::string(what) + " must be an integer, z or rN, not '" +
                                   text + "'");
    return false;
}

// Turns LIST into page numbers. The page count is asked for when the list
// counts from the end, and then every page is checked against it. A list
// too long to pass on is more likely a mistaken page than a wish for
// millions of pages, so the count is asked for then too, and a page outside
// the document named first. A file the library cannot read fails here with
// its message. Returns 0 or the exit status to end with.
int operand_to_pages(const command &cmd, const invocation &inv, const std::string &text,
                     std::vector<int> *pages)
{
    std::vector<page_span> spans;
    std::string error;
    if (!pagelist_parse(text, &spans, &error))
        return usage_error(cmd, "bad page list '" + text + "': " + error);
    int page_count = -1;
    int status = 0;
    if (pagelist_counts_from_end(spans) &&
        ((status = document_page_count(cmd, inv, &page_count)) ||
         (status = check_inside(cmd, spans, page_count))))
        return status;
    if (!pagelist_expand(spans, page_count, pages, &error)) {
        if (page_count < 0 && ((status = document_page_count(cmd, inv, &page_count)) ||
                               (status = check_inside(cmd, spans, page_count))))
            return status;
        return usage_error(cmd, "bad page list '" + text + "': " + error);
    }
    if (pages->empty())
        return usage_error(cmd, "bad page list '" + text + "': it selects no pages");
    return 0;
}

// "page_001.pdf" and the like: the names the library gives numbered files.
std::string numbered_name(const char *stem, int width, int n)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s_%0*d.pdf", stem, width, n);
    return name;
}

void print_files_written(const invocation &inv, const char *stem, int width, int files)
{
    const char *dir = inv.operands.back().c_str();
    std::string first = numbered_name(stem, width, 1);
    if (files == 1)
        status_print(inv, "wrote 1 file to %s: %s\n", dir, first.c_str());
    else
        status_print(inv, "wrote %d files to %s: %s to %s\n", files, dir, first.c_str(),
                     numbered_name(stem, width, files).c_str());
}

// After range, pages and remove: the PDF goes to standard output when it
// was asked for there, then the status line follows.
int finish_file(const command &cmd, const invocation &inv)
{
    std::string error;
    if (!inv.stdout_file.empty() && !file_to_stdout(inv.stdout_file, &error))
        return report_error(cmd, error);
    if (!inv.status)
        return 0;
    const std::string &path = inv.operands.back();
    int pages = rorezide_page_count(path.c_str());
    if (!inv.stdout_file.empty() && pages >= 0)
        status_print(inv, "wrote %d page%s to standard output\n", pages, plural(pages));
    else if (!inv.stdout_file.empty())
        status_print(inv, "wrote standard output\n");
    else if (pages >= 0)
        status_print(inv, "wrote %s (%d page%s)\n", path.c_str(), pages, plural(pages));
    else
        status_print(inv, "wrote %s\n", path.c_str());
    return 0;
}

int run_count(const command &cmd, invocation *inv)
{
    int pages = 0;
    if (int status = document_page_count(cmd, *inv, &pages))
        return status;
    std::printf("%d\n", pages);
    return 0;
}

int run_burst(const command &cmd, invocation *inv)
{
    const char *in = inv->operands[0].c_str();
    if (!rorezide_all(in, inv->operands[1].c_str()))
        return report_failure(cmd, *inv);
    int pages = inv->status ? rorezide_page_count(in) : 0;
    int width = pages <= 999 ? 3 : pages <= 9999 ? 4 : 5;
    if (pages > 0)
        print_files_written(*inv, "page", width, pages);
    return 0;
}

int run_range(const command &cmd, invocation *inv)
{
    page_span span = {{0, false}, {0, false}, parity_all};
    int status = 0;
    if (!operand_to_bound(cmd, "FIRST", inv->operands[1], &span.from, &status) ||
        !operand_to_bound(cmd, "LAST", inv->operands[2], &span.to, &status))
        return status;
    int page_count = 0;
    if (span.from.from_end || span.to.from_end) {
        if ((status = document_page_count(cmd, *inv, &page_count)) ||
            (status = check_inside(cmd, {span}, page_count)))
            return status;
    }
    int first = static_cast<int>(page_bound_value(span.from, page_count));
    int last = static_cast<int>(page_bound_value(span.to, page_count));
    if (!rorezide_range(inv->operands[0].c_str(), first, last, inv->operands[3].c_str()))
        return report_failure(cmd, *inv);
    return finish_file(cmd, *inv);
}

int run_pages(const command &cmd, invocation *inv)
{
    std::vector<int> pages;
    if (int status = operand_to_pages(cmd, *inv, inv->operands[1], &pages))
        return status;
    if (!rorezide_pages(inv->operands[0].c_str(), pages.data(), static_cast<int>(pages.size()),
                        inv->operands[2].c_str()))
        return report_failure(cmd, *inv);
    return finish_file(cmd, *inv);
}

int run_chunks_by_size(const command &cmd, invocation *inv);

int run_chunks(const command &cmd, invocation *inv)
{
    if (inv->max_size > 0)
        return run_chunks_by_size(cmd, inv);
    int n = 0, status = 0;
    if (!operand_to_int(cmd, "N", inv->operands[1], &n, &status))
        return status;
    const char *in = inv->operands[0].c_str();
    if (!rorezide_every_n(in, n, inv->operands[2].c_str()))
        return report_failure(cmd, *inv);
    int pages = inv->status ? rorezide_page_count(in) : 0;
    // P / n rounded up, without overflowing when n is near INT_MAX.
    int chunks = pages / n + (pages % n != 0 ? 1 : 0);
    if (pages > 0)
        print_files_written(*inv, "split", chunks <= 999 ? 3 : 4, chunks);
    return 0;
}

int run_remove(const command &cmd, invocation *inv)
{
    std::vector<int> pages;
    if (int status = operand_to_pages(cmd, *inv, inv->operands[1], &pages))
        return status;
    if (!rorezide_remove(inv->operands[0].c_str(), pages.data(), static_cast<int>(pages.size()),
                         inv->operands[2].c_str()))
        return report_failure(cmd, *inv);
    return finish_file(cmd, *inv);
}

// A document loaded through the library's internals, released with it.
struct loaded_doc {
    pdf_doc doc{};
    ~loaded_doc() { doc_free(&doc); }
};

// A writer's series over a loaded document, ended with it.
struct series_owner {
    page_series *series = nullptr;
    ~series_owner() { series_end(series); }
};

// The file `name` in the output directory, joined as the library joins
// the names of burst and chunks: one trailing separator of dir dropped.
std::string output_path(const std::string &dir, const std::string &name)
{
    size_t n = dir.size();
    if (n > 0 && (dir[n - 1] == '/' || dir[n - 1] == '\\'))
        n--;
    return dir.substr(0, n) + "/" + name;
}

// The pages 1 to count, for runs to be handed to the writer from.
std::vector<int> all_pages(int count)
{
    std::vector<int> pages(static_cast<size_t>(count));
    for (int p = 1; p <= count; p++)
        pages[static_cast<size_t>(p - 1)] = p;
    return pages;
}

int run_outline(const command &cmd, invocation *inv)
{
    loaded_doc in;
    if (doc_load(inv->operands[0].c_str(), &in.doc) < 0)
        return report_failure(cmd, *inv);
    std::vector<outline_row> rows = outline_rows(in.doc);
    std::string text = inv->json ? outline_json(rows) : outline_text(rows);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0)
        return report_error(cmd, "cannot write to standard output");
    return 0;
}

// The first steps of the command's own splits: an output directory named,
// the input loaded and allowed to be split. 0, or the status to end with.
int open_for_split(const command &cmd, invocation *inv, loaded_doc *in)
{
    if (inv->operands[1].empty())
        return report_error(cmd, "NULL or empty output directory");
    if (load_for_split(inv->operands[0].c_str(), &in->doc) < 0)
        return report_failure(cmd, *inv);
    return 0;
}

int run_chapters(const command &cmd, invocation *inv)
{
    const std::string &dir = inv->operands[1];
    loaded_doc in;
    if (int status = open_for_split(cmd, inv, &in))
        return status;
    std::vector<outline_row> rows = outline_rows(in.doc);
    std::vector<chapter_file> files = chapters_plan(rows, inv->level, in.doc.pages.count);
    if (files.empty())
        return report_error(cmd, (rows.empty() ? "Document has no outline to split at: '"
                                               : "No outline item leads to a page of '") +
                                     input_name(*inv) + "'");
    std::vector<std::string> names = chapter_file_names(files, rows);
    make_dir_recursive(dir.c_str());
    series_owner out;
    if (!(out.series = series_begin(&in.doc)))
        return report_failure(cmd, *inv);
    std::vector<int> pages = all_pages(in.doc.pages.count);
    for (size_t k = 0; k < files.size(); k++) {
        const chapter_file &f = files[k];
        if (!series_write(out.series, &pages[static_cast<size_t>(f.first - 1)],
                          f.last - f.first + 1, output_path(dir, names[k]).c_str()))
            return report_failure(cmd, *inv);
    }
    if (files.size() == 1)
        status_print(*inv, "wrote 1 file to %s: %s\n", dir.c_str(), names[0].c_str());
    else
        status_print(*inv, "wrote %d files to %s: %s to %s\n", static_cast<int>(files.size()),
                     dir.c_str(), names.front().c_str(), names.back().c_str());
    return 0;
}

// chunks --max-size: every file measured before any is written, so that
// the names' width is known and a failure writes nothing; then each file
// written once. A page larger than SIZE alone is written and named, and
// the status is 3.
int run_chunks_by_size(const command &cmd, invocation *inv)
{
    const std::string &dir = inv->operands[1];
    loaded_doc in;
    if (int status = open_for_split(cmd, inv, &in))
        return status;
    series_owner out;
    if (!(out.series = series_begin(&in.doc)))
        return report_failure(cmd, *inv);
    std::vector<int> pages = all_pages(in.doc.pages.count);
    auto measure = [&](int first, int last, uint64_t *size) {
        return series_measure(out.series, &pages[static_cast<size_t>(first - 1)],
                              last - first + 1, size) == 1;
    };
    std::vector<size_run> runs;
    if (!size_plan(in.doc.pages.count, inv->max_size, measure, &runs))
        return report_failure(cmd, *inv);
    int files = static_cast<int>(runs.size());
    int width = files <= 999 ? 3 : 4;
    make_dir_recursive(dir.c_str());
    for (int k = 0; k < files; k++) {
        const size_run &r = runs[static_cast<size_t>(k)];
        std::string path = output_path(dir, numbered_name("split", width, k + 1));
        if (!series_write(out.series, &pages[static_cast<size_t>(r.first - 1)],
                          r.last - r.first + 1, path.c_str()))
            return report_failure(cmd, *inv);
    }
    print_files_written(*inv, "split", width, files);
    int status = 0;
    for (int k = 0; k < files; k++) {
        const size_run &r = runs[static_cast<size_t>(k)];
        if (!r.over)
            continue;
        std::string size =
            r.size == UINT64_MAX ? "2 GiB or more" : std::to_string(r.size) + " bytes";
        std::fprintf(stderr, "rorezide %s: page %d alone makes a file of %s, more than %s "
                     "bytes: written alone to %s\n", cmd.name, r.first, size.c_str(),
                     std::to_string(inv->max_size).c_str(),
                     numbered_name("split", width, k + 1).c_str());
        status = 3;
    }
    return status;
}

const command commands[] = {
    {"count", "FILE", 1, "print the number of pages",
     "Prints the number of pages of FILE.\n", run_count, "", nullptr, nullptr},
    {"burst", "FILE OUTDIR", 2, "a file per page: OUTDIR/page_001.pdf ...",
     "Writes every page of FILE to a file of its own in OUTDIR, creating missing\n"
     "directories: page_001.pdf, page_002.pdf, ... (four digits from 1000 pages,\n"
     "five from 10000).\n",
     run_burst, "", nullptr, nullptr},
    {"range", "FILE FIRST LAST OUTFILE", 4, "pages FIRST to LAST into one file",
     "Writes pages FIRST to LAST of FILE, both included, to OUTFILE. FIRST and\n"
     "LAST are page numbers, z (the last page) or rN (the N-th page from the\n"
     "end; r1 is the last).\n",
     run_range, "", nullptr, nullptr},
    {"pages", "FILE LIST OUTFILE", 3, "the listed pages, in the order given",
     "Writes the pages in LIST to OUTFILE in the order listed; a page listed twice\n"
     "appears twice.\n\n",
     run_pages, "", nullptr, nullptr},
    {"chunks", "FILE N OUTDIR", 3, "files of N pages: OUTDIR/split_001.pdf ...",
     "Writes FILE to files of N consecutive pages each in OUTDIR, creating missing\n"
     "directories: split_001.pdf, split_002.pdf, ... (four digits from 1000\n"
     "files). The last file holds what remains.\n\n"
     "With --max-size SIZE in place of N, each file holds as many consecutive\n"
     "pages as fit in SIZE bytes, so that as few files as can be are written.\n"
     "SIZE is a number of bytes, or of K, M or G, units of 1024 bytes (10M is\n"
     "10485760). Sizes are exact: each file is measured as it is written. A page\n"
     "whose own file is larger than SIZE is written to a file alone and named on\n"
     "standard error; the command then ends with status 3.\n",
     run_chunks, " --max-size", "FILE --max-size SIZE OUTDIR",
     "files of at most SIZE bytes each"},
    {"remove", "FILE LIST OUTFILE", 3, "every page except the listed ones",
     "Writes every page of FILE except those in LIST to OUTFILE, in document order.\n\n",
     run_remove, "", nullptr, nullptr},
    {"outline", "FILE [--json]", 1, "print the outline (bookmarks)",
     "Prints the outline (bookmarks) of FILE, one item a line in document order:\n"
     "its level (1 for the top level), the page it leads to (- for none) and its\n"
     "title, separated by tabs. Titles are printed in UTF-8; control characters\n"
     "become spaces, and bytes that stand for no character U+FFFD. Like count, it\n"
     "works on documents whose permissions forbid taking pages out.\n\n"
     "--json: print a JSON array of {\"level\", \"page\", \"title\"} objects instead,\n"
     "with \"page\": null for an item that leads to no page.\n",
     run_outline, " --json", nullptr, nullptr},
    {"chapters", "FILE OUTDIR [--level N]", 2, "a file per chapter, named by its title",
     "Splits FILE where its chapters are, into files in OUTDIR (missing\n"
     "directories are created). Each outline item of level N or less (--level N;\n"
     "1, the top level, by default) starts a file at the page it leads to, or\n"
     "when it leads to none at the earliest page an item below it leads to; the\n"
     "file runs to the page before the next file's. An item starting on or before\n"
     "the page the open file starts on falls into that file, so every page lands\n"
     "in one file, in document order; the pages before the first item go to\n"
     "000-front.pdf. The other files are named by their number and the title of\n"
     "the item that starts them: 001-Introduction.pdf, 002-Getting-started.pdf,\n"
     "... (four digits from 1000 files). A name keeps the title's ASCII letters\n"
     "and digits and its other non-ASCII characters; each run of other characters\n"
     "becomes one '-', and it is cut to 60 bytes. A document without an outline\n"
     "item leading to a page is an error.\n",
     run_chapters, " --level", nullptr, nullptr},
};

const command *command_find(const std::string &name)
{
    for (const command &c : commands)
        if (name == c.name)
            return &c;
    return nullptr;
}

bool command_has(const command &cmd, const char *operand)
{
    return std::strstr(cmd.operands, operand) != nullptr;
}

bool is_help_flag(const std::string &arg)
{
    return arg == "-h" || arg == "--help";
}

void print_command_help(const command &cmd)
{
    std::printf("usage: rorezide [-q] %s %s\n", cmd.name, cmd.operands);
    if (cmd.operands2)
        std::printf("       rorezide [-q] %s %s\n", cmd.name, cmd.operands2);
    std::printf("\n%s", cmd.help);
    if (command_has(cmd, "LIST"))
        std::printf("%s", list_help);
    std::printf("\n%s", command_has(cmd, "OUTFILE")
                            ? pipes_help
                            : "FILE may be '-' to read the PDF from standard input.\n");
    if (command_has(cmd, "OUT"))
        std::printf("\n-q, --quiet: print no status line.\n");
}

void print_overview()
{
    std::printf("usage: rorezide [-q] COMMAND ARGUMENTS...\n"
                "       rorezide COMMAND --help\n"
                "       rorezide --version\n\n"
                "Writes new PDF files holding chosen pages of a PDF file.\n\n"
                "Commands:\n");
    for (const command &c : commands) {
        std::string head = std::string(c.name) + " " + c.operands;
        std::printf("  %-35s %s\n", head.c_str(), c.summary);
        if (c.operands2) {
            head = std::string(c.name) + " " + c.operands2;
            std::printf("  %-35s %s\n", head.c_str(), c.summary2);
        }
    }
    std::printf("\nOptions, before or after the command:\n"
                "  -q, --quiet   print no status lines (\"wrote ...\")\n"
                "  -h, --help    print this help, or the command's\n"
                "  --version     print the version\n"
                "  --            end of options: what follows are arguments\n\n"
                "%s\n%s\n"
                "Exit status: 0 on success, 1 when the PDF cannot be read or written or a\n"
                "page is outside it (the reason follows the command's name on stderr), 2\n"
                "for a usage error, 3 when chunks --max-size wrote a page larger than SIZE\n"
                "to a file alone.\n",
                pipes_help, list_help);
}

int overall_usage_error(const std::string &what)
{
    std::fprintf(stderr, "rorezide: %s\nusage: rorezide [-q] COMMAND ARGUMENTS...\n"
                 "commands: count, burst, range, pages, chunks, remove, outline, chapters\n"
                 "Run 'rorezide --help' for details.\n",
                 what.c_str());
    return 2;
}

// Replaces `-` as FILE and as OUTFILE by temporary files and sends status
// lines to stderr when stdout carries the PDF. Returns 0 or the exit status
// to end with.
int pipes_open(const command &cmd, invocation *inv)
{
    std::string error;
    std::string &out = inv->operands.back();
    if (out == "-" && command_has(cmd, "OUTDIR"))
        return usage_error(cmd, "OUTDIR cannot be '-': the command writes several files");
    if (out == "-" && command_has(cmd, "OUTFILE")) {
        if ((inv->stdout_file = temp_file_create(&error)).empty())
            return report_error(cmd, error);
        out = inv->stdout_file;
        if (inv->status)
            inv->status = stderr;
    }
    if (inv->operands[0] == "-") {
        if ((inv->stdin_file = temp_file_create(&error)).empty() ||
            !stdin_to_file(inv->stdin_file, &error))
            return report_error(cmd, error);
        inv->operands[0] = inv->stdin_file;
    }
    return 0;
}

// The command's own options: --json, and --level and --max-size with
// their values (the next argument, or after '=').
bool is_value_option(const std::string &name)
{
    return name == "--level" || name == "--max-size";
}

// Reads a command's own options into the invocation; 0, or the exit status
// to end with (2: an option the command does not take, a value missing or
// wrong).
int options_apply(const command &cmd, const std::vector<given_option> &options,
                  invocation *inv)
{
    inv->json = false;
    inv->level = 1;
    inv->max_size = 0;
    for (const given_option &o : options) {
        if (!std::strstr(cmd.options, (" " + o.name).c_str()))
            return usage_error(cmd, "unknown option '" + o.name + "'");
        if (o.name == "--json")
            inv->json = true;
        if (!is_value_option(o.name))
            continue;
        if (o.missing)
            return usage_error(cmd, o.name + " needs a value");
        std::string error;
        if (o.name == "--level" && (!arg_to_int(o.value, &inv->level) || inv->level < 1))
            return usage_error(cmd, "the level of --level must be an integer of at least 1, "
                                    "not '" + o.value + "'");
        if (o.name == "--max-size" && !size_parse(o.value, &inv->max_size, &error))
            return usage_error(cmd, error);
    }
    return 0;
}

int run(int argc, char **argv)
{
    std::vector<std::string> words;
    std::vector<given_option> options;
    bool quiet = false, help = false, options_done = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        size_t equals = arg.find('=');
        if (options_done) {
            words.push_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "-q" || arg == "--quiet") {
            quiet = true;
        } else if (is_help_flag(arg)) {
            help = true;
        } else if (arg == "--version") {
            std::printf("rorezide %s\n", ROREZIDE_VERSION);
            return 0;
        } else if (arg == "--json") {
            options.push_back({arg, "", false});
        } else if (is_value_option(arg)) {
            bool missing = i + 1 >= argc;
            options.push_back({arg, missing ? "" : argv[++i], missing});
        } else if (equals != std::string::npos && is_value_option(arg.substr(0, equals))) {
            options.push_back({arg.substr(0, equals), arg.substr(equals + 1), false});
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty() && help) {
        print_overview();
        return 0;
    }
    if (words.empty())
        return overall_usage_error("no command given");
    const command *cmd = command_find(words[0]);
    if (!cmd)
        return overall_usage_error("unknown command '" + words[0] + "'");
    if (help) {
        print_command_help(*cmd);
        return 0;
    }
    invocation inv;
    inv.operands.assign(words.begin() + 1, words.end());
    inv.status = quiet ? nullptr : stdout;
    if (int status = options_apply(*cmd, options, &inv))
        return status;
    // --max-size SIZE takes the place of chunks's N.
    int expected = cmd->operand_count - (inv.max_size > 0 ? 1 : 0);
    int given = static_cast<int>(inv.operands.size());
    if (given != expected)
        return usage_error(*cmd, std::string(given < expected ? "too few" : "too many") +
                                     " arguments");
    if (int status = pipes_open(*cmd, &inv))
        return status;
    return cmd->run(*cmd, &inv);
}

}  // namespace

int main(int argc, char **argv)
{
    // The library itself never throws; what can is this host's own use of
    // the standard library (a page list too large for memory).
    int status;
    try {
        status = run(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "rorezide: %s\n", e.what());
        status = 1;
    }
    temp_files_remove();
    return status;
}
