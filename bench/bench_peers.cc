// Peers section: whole processes on large real files, the rorezide command
// next to the tools that read only the cross-reference table and the objects
// they need. For each file, in one run and alternating so that a busy machine
// slows every tool alike: the page count (rorezide count, pdfinfo, qpdf
// --show-npages), the middle page alone (rorezide range, mutool merge), and
// the burst (rorezide only). Each job is a process of its own, started the
// same way, with its wall time and peak resident memory; the best and the
// median of the runs are printed, and each peer's time as a ratio of ours.
//
// The files are not generated: ROREZIDE_BENCH_FILES lists their paths,
// separated by ':'. Without it the section says how to make the two files
// the figures are usually given for, and skips. ROREZIDE_BENCH_BASE may name
// another build of the command (the one before a change): its jobs then
// join the same alternation, so that before and after are measured alike.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench.h"
#include "rorezide.h"

extern char **environ;

namespace {

constexpr int PEER_RUNS = 9;
constexpr int BURST_RUNS = 3;

struct run_result {
    double wall;  // seconds, -1 when the process failed to start or failed
    long peak_kb;
};

// Runs argv as a child process with its output discarded. Exit statuses in
// ok_status count as success (qpdf exits 3 after warnings).
run_result run_process(const std::vector<std::string> &args, int ok_status = 0)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    double t = bench_now();
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return {-1, 0};
    int status = 0;
    struct rusage use {};
    if (wait4(pid, &status, 0, &use) != pid)
        return {-1, 0};
    double wall = bench_now() - t;
    bool ok = WIFEXITED(status) &&
              (WEXITSTATUS(status) == 0 || (ok_status && WEXITSTATUS(status) == ok_status));
    return {ok ? wall : -1, use.ru_maxrss};
}

// One job of the comparison and what its runs gave.
struct peer_job {
    std::string label;
    std::vector<std::string> args;
    int ok_status;
    std::string cleanup;  // a path removed after each run, or empty
    std::vector<double> walls;
    long peak_kb;
    bool failed;
};

double best_of(const peer_job &j)
{
    return j.walls.empty() ? -1 : *std::min_element(j.walls.begin(), j.walls.end());
}

double median_of(const peer_job &j)
{
    if (j.walls.empty())
        return -1;
    std::vector<double> w = j.walls;
    std::sort(w.begin(), w.end());
    return w[w.size() / 2];
}

void run_round(std::vector<peer_job> *jobs)
{
    for (peer_job &j : *jobs) {
        if (j.failed)
            continue;
        run_result r = run_process(j.args, j.ok_status);
        if (!j.cleanup.empty())
            std::system(("rm -rf '" + j.cleanup + "'").c_str());
        if (r.wall < 0) {
            j.failed = true;
            continue;
        }
        j.walls.push_back(r.wall);
        j.peak_kb = std::max(j.peak_kb, r.peak_kb);
    }
}

// Prints each job; a peer's line gives our time as a ratio of its time, so
// a ratio at most 1 means we are as fast.
void report_jobs(const std::vector<peer_job> &jobs, const peer_job *ours)
{
    for (const peer_job &j : jobs) {
        if (j.failed) {
            std::printf("    %-30s failed\n", j.label.c_str());
            continue;
        }
        std::printf("    %-30s best %8.1f ms  median %8.1f ms  peak %7.1f MB", j.label.c_str(),
                    best_of(j) * 1e3, median_of(j) * 1e3, j.peak_kb / 1024.0);
        if (ours && &j != ours && !ours->failed && best_of(j) > 0)
            std::printf("  ours/theirs %5.2f", best_of(*ours) / best_of(j));
        std::printf("\n");
    }
}

peer_job job(const std::string &label, std::vector<std::string> args, int ok_status = 0,
             const std::string &cleanup = "")
{
    return peer_job{label, std::move(args), ok_status, cleanup, {}, 0, false};
}

// The page count, taken in a child process: a child spawned later starts
// with this process's peak memory as its own, so this one must never hold a
// large file. -1 when the file does not load.
int count_in_child(const std::string &path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int n = rorezide_page_count(path.c_str());
        ssize_t w = write(fds[1], &n, sizeof n);
        _exit(w == static_cast<ssize_t>(sizeof n) ? 0 : 1);
    }
    close(fds[1]);
    int n = -1;
    if (pid < 0 || read(fds[0], &n, sizeof n) != static_cast<ssize_t>(sizeof n))
        n = -1;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return n;
}

void compare_file(const std::string &cli, const char *base, const std::string &path)
{
    int pages = count_in_child(path);
    if (pages <= 0) {
        std::printf("  %s: does not load\n", path.c_str());
        return;
    }
    struct stat st;
    double mb = stat(path.c_str(), &st) == 0 ? st.st_size / 1e6 : 0;
    std::printf("  %s: %.1f MB, %d pages; best and median of %d alternating runs\n",
                path.c_str(), mb, pages, PEER_RUNS);
    std::string out = split_dir();
    std::string page = std::to_string((pages + 1) / 2);

    std::vector<peer_job> count;
    count.push_back(job("rorezide count", {cli, "count", path}));
    if (base)
        count.push_back(job("base count", {base, "count", path}));
    if (bench_have_tool("pdfinfo"))
        count.push_back(job("pdfinfo", {"pdfinfo", path}));
    if (bench_have_tool("qpdf"))
        count.push_back(job("qpdf --show-npages", {"qpdf", "--show-npages", path}, 3));
    std::vector<peer_job> one;
    one.push_back(job("rorezide range " + page + " " + page,
                      {cli, "-q", "range", path, page, page, out + "/ours.pdf"}));
    if (base)
        one.push_back(job("base range " + page + " " + page,
                          {base, "-q", "range", path, page, page, out + "/base.pdf"}));
    if (bench_have_tool("mutool"))
        one.push_back(job("mutool merge ... " + page,
                          {"mutool", "merge", "-o", out + "/mutool.pdf", path, page}));
    for (int r = 0; r < PEER_RUNS; r++) {
        run_round(&count);
        run_round(&one);
    }
    std::printf("   count:\n");
    report_jobs(count, &count[0]);
    std::printf("   one page:\n");
    report_jobs(one, &one[0]);

    std::vector<peer_job> burst;
    burst.push_back(job("rorezide burst", {cli, "-q", "burst", path, out + "/burst"}, 0,
                        out + "/burst"));
    if (base)
        burst.push_back(job("base burst", {base, "-q", "burst", path, out + "/burst"}, 0,
                            out + "/burst"));
    for (int r = 0; r < BURST_RUNS; r++)
        run_round(&burst);
    std::printf("   burst (best and median of %d):\n", BURST_RUNS);
    report_jobs(burst, &burst[0]);
    std::system(("rm -rf '" + out + "'").c_str());
}

// Splits the list at ':'.
std::vector<std::string> listed_files(const char *list)
{
    std::vector<std::string> files;
    std::string s = list;
    size_t from = 0;
    while (from <= s.size()) {
        size_t colon = s.find(':', from);
        if (colon == std::string::npos)
            colon = s.size();
        if (colon > from)
            files.push_back(s.substr(from, colon - from));
        from = colon + 1;
    }
    return files;
}

}  // namespace

void bench_peers()
{
    const char *list = std::getenv("ROREZIDE_BENCH_FILES");
    if (!list || !*list) {
        std::printf(
            "peers: skipped; set ROREZIDE_BENCH_FILES to PDF paths separated by ':', e.g.\n"
            "  qpdf --empty --pages /usr/share/doc/lilypond/html/Documentation/notation.pdf "
            "/usr/share/doc/lilypond/html/Documentation/snippets.pdf -- big.pdf\n"
            "  qpdf --empty --pages /usr/share/R/doc/manual/refman.pdf "
            "/usr/share/R/doc/manual/refman.pdf -- refman2.pdf\n");
        return;
    }
    std::printf("peers: whole processes; ours/theirs at most 1 means as fast as the peer\n");
    for (const std::string &path : listed_files(list))
        compare_file(ROREZIDE_BENCH_CLI, std::getenv("ROREZIDE_BENCH_BASE"), path);
}
