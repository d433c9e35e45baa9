// Threads section: eight generated documents of 2,000 pages, each burst to
// its own directory, one after another on one thread, all at once from
// eight threads of this process (and from two threads taking four each),
// and all at once from eight processes, in this session and each in a
// session of its own; best wall time of three runs, with the user and
// system CPU time of that run, the cores it kept busy on average and the
// ratios to one after another. It runs on memory-backed storage and on the
// disk, and ends with the rate at which one and two processes copy memory.
// The figures show what bounds several bursts at once: the cores the
// scheduler grants (wall time falls to CPU time / cores granted; Linux's
// autogroup weighs a session as one, however many threads or processes it
// runs, against the other sessions of a busy machine), the file system
// (system time grows with the bursts at once) or memory (user time grows,
// and two processes copy little more than one).
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench.h"
#include "rorezide.h"
#include "support/fixture.h"
#include "support/fixture_docs.h"

namespace {

constexpr int THREAD_FILES = 8;
constexpr int THREAD_PAGES = 2000;
constexpr int THREAD_RUNS = 3;
constexpr int PAGES_PER_NODE = 100;
constexpr size_t COPY_BYTES = size_t(256) << 20;  // per thread, for the copy rate

// Document k: THREAD_PAGES pages under pages nodes of 100, two shared fonts,
// and per page a compressed content stream of text and about 6 kB of
// drawing whose coordinates depend on k and the page.
std::string threads_pdf(int k)
{
    const int nodes = THREAD_PAGES / PAGES_PER_NODE;
    const int font = 3 + nodes;
    auto page_num = [&](int i) { return font + 2 + 2 * i; };
    pdf_builder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int n = 0; n < nodes; n++)
        kids += std::to_string(3 + n) + " 0 R ";
    b.obj(2, "<< /Type /Pages /MediaBox [0 0 595 842] /Count " + std::to_string(THREAD_PAGES) +
                 " /Kids [" + kids + "] /Resources << /Font << /F1 " + std::to_string(font) +
                 " 0 R /F2 " + std::to_string(font + 1) + " 0 R >> >> >>");
    for (int n = 0; n < nodes; n++) {
        kids.clear();
        for (int i = n * PAGES_PER_NODE; i < (n + 1) * PAGES_PER_NODE; i++)
            kids += std::to_string(page_num(i)) + " 0 R ";
        b.obj(3 + n, "<< /Type /Pages /Parent 2 0 R /Count " + std::to_string(PAGES_PER_NODE) +
                         " /Kids [" + kids + "] >>");
    }
    b.obj(font, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.obj(font + 1, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
    uint32_t seed = 2654435761u * static_cast<uint32_t>(k + 1);
    auto coord = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return std::to_string((seed >> 8) % 60000 / 100.0).substr(0, 6);
    };
    for (int i = 0; i < THREAD_PAGES; i++) {
        std::string c = "BT /F1 18 Tf 72 760 Td (Document " + std::to_string(k + 1) + ", page " +
                        std::to_string(i + 1) + ") Tj ET\nBT /F2 10 Tf 72 740 Td (" +
                        std::string(60, 'a' + (i + k) % 26) + ") Tj ET\n";
        while (c.size() < 6000)
            c += coord() + " " + coord() + " m " + coord() + " " + coord() + " l S\n";
        int node = 3 + i / PAGES_PER_NODE;
        b.obj(page_num(i), "<< /Type /Page /Parent " + std::to_string(node) + " 0 R /Contents " +
                               std::to_string(page_num(i) + 1) + " 0 R >>");
        b.stream(page_num(i) + 1, "<< /Filter /FlateDecode >>", burst_deflate(c));
    }
    return b.finish("/Root 1 0 R");
}

struct cpu_times {
    double user;
    double sys;
};

cpu_times cpu_now(int who)
{
    struct rusage u;
    getrusage(who, &u);
    return {u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6,
            u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6};
}

struct run_times {
    double wall;  // -1 when a burst failed
    cpu_times cpu;
};

void remove_dir(const std::string &dir)
{
    std::system(("rm -rf '" + dir + "'").c_str());
}

std::string out_dir(const std::string &base, int k)
{
    return base + "/out-" + std::to_string(k);
}

bool burst_files(const std::vector<std::string> &in, const std::string &base, int from, int step)
{
    bool ok = true;
    for (int k = from; k < static_cast<int>(in.size()); k += step)
        ok = rorezide_all(in[k].c_str(), out_dir(base, k).c_str()) == 1 && ok;
    return ok;
}

// The files burst by `threads` threads of this process, thread t taking
// files t, t + threads, ...; one thread is one after another.
run_times burst_threads(const std::vector<std::string> &in, const std::string &base, int threads)
{
    cpu_times c0 = cpu_now(RUSAGE_SELF);
    double t0 = bench_now();
    std::vector<char> ok(static_cast<size_t>(threads), 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] { ok[t] = burst_files(in, base, t, threads); });
    for (std::thread &th : pool)
        th.join();
    double wall = bench_now() - t0;
    cpu_times c1 = cpu_now(RUSAGE_SELF);
    for (char good : ok)
        if (!good)
            wall = -1;
    return {wall, {c1.user - c0.user, c1.sys - c0.sys}};
}

// The files burst by one child process each, all at once; with
// own_sessions each child starts a session of its own, which a scheduler
// grouping processes by session (Linux's autogroup) then weighs as one more
// group beside the others running on the machine.
run_times burst_processes(const std::vector<std::string> &in, const std::string &base,
                          bool own_sessions)
{
    std::fflush(nullptr);
    cpu_times c0 = cpu_now(RUSAGE_CHILDREN);
    double t0 = bench_now();
    std::vector<pid_t> children;
    for (int k = 0; k < static_cast<int>(in.size()); k++) {
        pid_t pid = fork();
        if (pid == 0) {
            if (own_sessions)
                setsid();
            _exit(rorezide_all(in[k].c_str(), out_dir(base, k).c_str()) == 1 ? 0 : 1);
        }
        children.push_back(pid);
    }
    bool ok = true;
    for (pid_t pid : children) {
        int status = 0;
        ok = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0 && ok;
    }
    double wall = bench_now() - t0;
    cpu_times c1 = cpu_now(RUSAGE_CHILDREN);
    return {ok ? wall : -1, {c1.user - c0.user, c1.sys - c0.sys}};
}

// The run of THREAD_RUNS with the best wall time; the outputs are removed
// before each.
template <typename Burst>
run_times best_run(const std::string &base, Burst burst)
{
    run_times best = {-1, {0, 0}};
    for (int r = 0; r < THREAD_RUNS; r++) {
        remove_dir(base);
        mkdir(base.c_str(), 0777);
        run_times t = burst();
        if (t.wall < 0)
            return t;
        if (best.wall < 0 || t.wall < best.wall)
            best = t;
    }
    remove_dir(base);
    return best;
}

void report(const char *name, const run_times &t, const run_times &alone)
{
    if (t.wall < 0) {
        std::printf("    %-23s failed\n", name);
        return;
    }
    double cpu = t.cpu.user + t.cpu.sys;
    std::printf("    %-23s %5.2f s wall  %5.2f s user  %5.2f s sys  %4.2f cores", name, t.wall,
                t.cpu.user, t.cpu.sys, cpu / t.wall);
    if (&t != &alone && alone.wall > 0)
        std::printf("   speed-up %.2f, CPU %.2f x", alone.wall / t.wall,
                    cpu / (alone.cpu.user + alone.cpu.sys));
    std::printf("\n");
}

void burst_modes(const std::vector<std::string> &in, const std::string &where)
{
    std::string base = where + "/bursts";
    std::printf("  outputs in %s\n", where.c_str());
    run_times alone = best_run(base, [&] { return burst_threads(in, base, 1); });
    report("one after another", alone, alone);
    run_times eight = best_run(base, [&] { return burst_threads(in, base, THREAD_FILES); });
    report("8 threads at once", eight, alone);
    run_times two = best_run(base, [&] { return burst_threads(in, base, 2); });
    report("2 threads, 4 files each", two, alone);
    run_times procs = best_run(base, [&] { return burst_processes(in, base, false); });
    report("8 processes at once", procs, alone);
    run_times sessions = best_run(base, [&] { return burst_processes(in, base, true); });
    report("8 sessions at once", sessions, alone);
}

// GB/s copied by `procs` processes at once, each in a session of its own
// (see burst_processes) between two buffers of its own, best of three each.
double copy_rate(int procs)
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    std::fflush(nullptr);
    for (int p = 0; p < procs; p++) {
        if (fork() != 0)
            continue;
        setsid();
        std::vector<char> from(COPY_BYTES, 1), to(COPY_BYTES, 0);
        double best = 0;
        for (int r = 0; r < 3; r++) {
            double t0 = bench_now();
            std::memcpy(to.data(), from.data(), COPY_BYTES);
            double rate = (COPY_BYTES / 1e9) / (bench_now() - t0);
            best = rate > best ? rate : best;
        }
        bool sent = write(fds[1], &best, sizeof best) == static_cast<ssize_t>(sizeof best);
        _exit(sent && to[COPY_BYTES - 1] == 1 ? 0 : 1);
    }
    close(fds[1]);
    double sum = 0, rate = 0;
    while (read(fds[0], &rate, sizeof rate) == static_cast<ssize_t>(sizeof rate))
        sum += rate;
    close(fds[0]);
    while (wait(nullptr) > 0) {
    }
    return sum;
}

// What the scheduler makes of the machine: whether it groups processes by
// session, and the share of time some task waited for a core (Linux's
// pressure figures, over ten seconds), or -1 when unknown.
void scheduler_facts(int *autogroup, double *pressure)
{
    *autogroup = -1;
    *pressure = -1;
    if (FILE *f = std::fopen("/proc/sys/kernel/sched_autogroup_enabled", "r")) {
        if (std::fscanf(f, "%d", autogroup) != 1)
            *autogroup = -1;
        std::fclose(f);
    }
    if (FILE *f = std::fopen("/proc/pressure/cpu", "r")) {
        if (std::fscanf(f, "some avg10=%lf", pressure) != 1)
            *pressure = -1;
        std::fclose(f);
    }
}

}  // namespace

void bench_threads()
{
    std::string dir = split_dir();
    std::vector<std::string> in;
    double bytes = 0;
    for (int k = 0; k < THREAD_FILES; k++) {
        std::string pdf = threads_pdf(k);
        in.push_back(dir + "/doc-" + std::to_string(k) + ".pdf");
        write_file(in.back(), pdf);
        bytes += static_cast<double>(pdf.size());
    }
    double load[1] = {0};
    getloadavg(load, 1);
    int autogroup;
    double pressure;
    scheduler_facts(&autogroup, &pressure);
    std::printf("threads: %d documents of %d pages, %.1f MB in all, each burst to its own "
                "directory; best of %d runs\n  %u cores, load average %.1f, CPU pressure "
                "%.0f%%, scheduler groups by session: %s\n",
                THREAD_FILES, THREAD_PAGES, bytes / 1e6, THREAD_RUNS,
                std::thread::hardware_concurrency(), load[0], pressure,
                autogroup == 1 ? "yes" : autogroup == 0 ? "no" : "unknown");
    burst_modes(in, dir);
    std::string disk = bench_dir() + "/threads";
    mkdir(disk.c_str(), 0777);
    burst_modes(in, disk);
    remove_dir(disk);
    double one = copy_rate(1), two = copy_rate(2);
    std::printf("  memory copy: 1 session %.1f GB/s, 2 sessions at once %.1f GB/s (%.2f x)\n",
                one, two, two / one);
    remove_dir(dir);
}
