/*
 * Holds the helpers the benchmark sections share (a monotonic clock, timing a shell command,
 * finding a tool on PATH, timing page counts, a scratch directory) and the entry point. main runs
 * the sections named on the command line, or all of them, always in the order written below. It
 * then removes the scratch directory unless ROREZIDE_BENCH_KEEP is set.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "bench.h"
#include "rorezide.h"

// Seconds on the steady clock since its own epoch, so only differences between two calls mean
// anything.
double bench_now()
{
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

double bench_time_command(const std::string &cmd)
{
    double t = bench_now();
    // Both output streams are discarded, and any nonzero status from the shell or the command
    // gives -1, so a failed job is never timed.
    int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
    double d = bench_now() - t;
    return rc == 0 ? d : -1.0;
}

bool bench_have_tool(const char *name)
{
    // The shell's `command -v` exits 0 only when it finds the name.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

double bench_count_time(const std::string &path, int runs, int *pages)
{
    // Starting at 1e9 lets the first run always set best. With runs at 0 or below the loop never
    // runs: it returns 1e9 and leaves *pages as it was.
    double best = 1e9;
    // A further run happens only while the best so far is under one second. With runs 5 and a
    // first run of 1.3 s, the count is taken once.
    for (int r = 0; r < runs && (r == 0 || best < 1.0); r++) {
        double t = bench_now();
        *pages = rorezide_page_count(path.c_str());
        double d = bench_now() - t;
        best = d < best ? d : best;
    }
    return best;
}

const std::string &bench_dir()
{
    // Created on the first call and reused for the rest of the process.
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/rorezide-bench-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    }
    return dir;
}

int main(int argc, char **argv)
{
    // "inputs DIR" writes the generated documents for the differential
    // check instead of timing anything.
    if (argc == 3 && std::strcmp(argv[1], "inputs") == 0)
        return bench_write_inputs(argv[2]) ? 0 : 1;
    // Optional section names select what runs: crypt, inflate, load, objstm,
    // split, burst, burst-encrypted, nav, threads, peers (large real files named
    // by ROREZIDE_BENCH_FILES; skipped without it).
    auto wanted = [&](const char *name) {
        // With no arguments every section runs. Names that match no section are ignored.
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; i++)
            if (std::strcmp(argv[i], name) == 0)
                return true;
        return false;
    };
    if (wanted("crypt"))
        bench_crypt();
    if (wanted("inflate"))
        bench_inflate();
    if (wanted("load"))
        bench_load();
    if (wanted("objstm"))
        bench_objstm();
    if (wanted("split"))
        bench_split();
    if (wanted("burst"))
        bench_burst();
    if (wanted("burst-encrypted"))
        bench_burst_encrypted();
    if (wanted("nav"))
        bench_nav();
    if (wanted("threads"))
        bench_threads();
    if (wanted("peers"))
        bench_peers();
    // Deletes everything the sections left under the scratch directory.
    if (!std::getenv("ROREZIDE_BENCH_KEEP"))
        std::system(("rm -rf '" + bench_dir() + "'").c_str());
    return 0;
}
