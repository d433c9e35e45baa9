// Calls from many threads at once. Eight threads run the suite's split
// calls (every page, chunks of two, a list with pages repeated, all but the
// first page, a range, the page count) on an object stream of fixed codes,
// the fixture documents, the sample and, with qpdf, encrypted copies: first
// all on the same file, then each on another. Failing calls whose messages
// name their thread stand between them. Afterwards every call runs again on
// one thread alone: the threads are the first to use whatever the library
// might build on first use, so that ThreadSanitizer (the tsan.* build runs
// this test alone) sees them do it. Every output must be the bytes the call
// writes alone, every call must leave its own thread's message, and each
// thread's last message must still be its own after all the others have
// called since.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rorezide.h"
#include "support/fixture.h"
#include "support/fixture_docs.h"

namespace {

constexpr int THREADS = 8;

// Holds every thread until all have arrived, so that they start a phase
// together.
struct start_line {
    std::mutex m;
    std::condition_variable cv;
    int waiting = 0;
    int round = 0;

    void arrive()
    {
        std::unique_lock<std::mutex> lock(m);
        int mine = round;
        if (++waiting == THREADS) {
            waiting = 0;
            round++;
            cv.notify_all();
            return;
        }
        cv.wait(lock, [&] { return round != mine; });
    }
};

struct input {
    std::string name;
    std::string path;
    int pages;
};

// One call of the suite on one input. Failing calls take the thread's
// number, so that their messages differ from thread to thread.
enum class call_kind { all, chunks, picked, again, kept, range, count, missing, bad_range, bad_page };

const call_kind SPLIT_CALLS[] = {call_kind::all,    call_kind::chunks, call_kind::picked,
                                 call_kind::again,  call_kind::kept,   call_kind::range,
                                 call_kind::count};
const call_kind FAILING_CALLS[] = {call_kind::missing, call_kind::bad_range, call_kind::bad_page};

struct call {
    int in;  // index into the inputs
    call_kind kind;
};

// What a call did: its result, its message and the files it wrote, named
// relative to its output directory.
struct outcome {
    int rc = 0;
    std::string message;
    std::vector<std::pair<std::string, std::string>> files;
};

std::string numbered(const char *stem, int k)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s_%03d.pdf", stem, k);
    return name;
}

// Runs c for thread t with its outputs under dir, reading back what it wrote.
outcome run_call(const call &c, const input &in, int t, const std::string &dir)
{
    const char *src = in.path.c_str();
    std::string out = dir + "/out.pdf";
    int n = in.pages;
    int list[4] = {n, 1, n, n};
    int first[1] = {1};
    int beyond[1] = {n + 1 + t};
    make_dir(dir);
    outcome o;
    std::vector<std::string> names;
    switch (c.kind) {
    case call_kind::all:
        o.rc = rorezide_all(src, dir.c_str());
        for (int k = 1; k <= n; k++)
            names.push_back(numbered("page", k));
        break;
    case call_kind::chunks:
        o.rc = rorezide_every_n(src, 2, dir.c_str());
        for (int k = 1; k <= (n + 1) / 2; k++)
            names.push_back(numbered("split", k));
        break;
    case call_kind::picked:
        o.rc = rorezide_pages(src, list, 2, out.c_str());
        names.push_back("out.pdf");
        break;
    case call_kind::again:
        o.rc = rorezide_pages(src, list, 4, out.c_str());
        names.push_back("out.pdf");
        break;
    case call_kind::kept:
        o.rc = rorezide_remove(src, first, 1, out.c_str());
        names.push_back("out.pdf");
        break;
    case call_kind::range:
        o.rc = rorezide_range(src, 1, n, out.c_str());
        names.push_back("out.pdf");
        break;
    case call_kind::count:
        o.rc = rorezide_page_count(src);
        break;
    case call_kind::missing:
        o.rc = rorezide_page_count((in.path + ".missing-" + std::to_string(t)).c_str());
        break;
    case call_kind::bad_range:
        o.rc = rorezide_range(src, t + 2, 1, out.c_str());
        break;
    case call_kind::bad_page:
        o.rc = rorezide_pages(src, beyond, 1, out.c_str());
        break;
    }
    o.message = rorezide_last_error();
    if (o.rc > 0)
        for (const std::string &name : names)
            o.files.emplace_back(name, read_file(dir + "/" + name));
    return o;
}

// Differences between what a call did and what it does alone, or "".
std::string compare(const outcome &got, const outcome &want)
{
    if (got.rc != want.rc)
        return "returned " + std::to_string(got.rc) + " instead of " + std::to_string(want.rc);
    if (got.message != want.message)
        return "message '" + got.message + "' instead of '" + want.message + "'";
    if (got.files.size() != want.files.size())
        return std::to_string(got.files.size()) + " files instead of " +
               std::to_string(want.files.size());
    for (size_t i = 0; i < got.files.size(); i++)
        if (got.files[i] != want.files[i])
            return got.files[i].first + " differs";
    return "";
}

std::string call_name(const call &c, const std::vector<input> &inputs)
{
    static const char *const names[] = {"all",   "chunks", "picked",  "again",     "kept",
                                        "range", "count",  "missing", "bad_range", "bad_page"};
    return inputs[c.in].name + " " + names[static_cast<int>(c.kind)];
}

// The inputs: an object stream of fixed codes first, so that the threads
// are the first to decode with those tables; every fixture document; the
// sample; and, when qpdf is installed, the manual encrypted with AES-128 in
// object streams and with RC4 (AES-256's password hash would cost twenty
// times all the rest under ThreadSanitizer, and shares nothing between
// calls either). Pages are counted here, but for the fixed codes' document:
// that count is its stored twin's, so that no call of this thread meets the
// fixed codes before the threads do.
std::vector<input> write_inputs(const std::string &dir)
{
    std::vector<std::pair<std::string, std::string>> docs = {{"fixedcodes", objstm_pdf(true)},
                                                             {"storedcodes", objstm_pdf(false)}};
    for (const auto &d : fixture_documents())
        docs.push_back(d);
    docs.emplace_back("sample", read_file(ROREZIDE_SOURCE_DIR "/examples/sample.pdf"));
    std::vector<input> inputs;
    for (const auto &d : docs) {
        inputs.push_back({d.first, dir + "/" + d.first + ".pdf", 0});
        write_file(inputs.back().path, d.second);
    }
    if (have_tool("qpdf")) {
        const std::string manual = dir + "/manual.pdf";
        const std::pair<const char *, const char *> ways[] = {
            {"aes128", "--object-streams=generate --encrypt '' owner 128 --use-aes=y --"},
            {"rc4", "--allow-weak-crypto --encrypt '' owner 128 --"}};
        for (const auto &w : ways) {
            std::string path = dir + "/" + w.first + ".pdf";
            if (run_command("qpdf " + std::string(w.second) + " " + shell_quote(manual) + " " +
                            shell_quote(path)) == 0)
                inputs.push_back({w.first, path, 0});
        }
    }
    for (size_t i = 1; i < inputs.size(); i++)
        inputs[i].pages = rorezide_page_count(inputs[i].path.c_str());
    inputs[0].pages = inputs[1].pages;
    return inputs;
}

// Each input's calls: the split calls with a failing call after every
// other one.
std::vector<call> calls_of(const std::vector<input> &inputs)
{
    std::vector<call> calls;
    for (int i = 0; i < static_cast<int>(inputs.size()); i++)
        for (size_t k = 0; k < sizeof SPLIT_CALLS / sizeof SPLIT_CALLS[0]; k++) {
            if (SPLIT_CALLS[k] == call_kind::kept && inputs[i].pages == 1)
                continue;  // removing the only page is refused
            calls.push_back({i, SPLIT_CALLS[k]});
            if (k % 2 == 1)
                calls.push_back({i, FAILING_CALLS[(k / 2) % 3]});
        }
    return calls;
}

bool is_failing(const call &c)
{
    return c.kind >= call_kind::missing;
}

}  // namespace

TEST(Threads, CallsAtOnceWriteWhatOneThreadWritesAndKeepTheirMessages)
{
    std::string dir = make_temp_dir();
    std::vector<input> inputs = write_inputs(dir);
    for (const input &in : inputs)
        ASSERT_GT(in.pages, 0) << in.name << ": " << rorezide_last_error();
    std::vector<call> calls = calls_of(inputs);
    size_t n = calls.size();

    // got[t][phase * n + c]: what call c did on thread t in each phase.
    std::vector<std::vector<outcome>> got(THREADS, std::vector<outcome>(2 * n));
    std::vector<std::string> last_messages(THREADS);
    start_line line;
    auto work = [&](int t) {
        std::string mine = dir + "/thread-" + std::to_string(t);
        // Phase 0: every thread makes the same calls in the same order, so
        // that they work on the same file at once. Phase 1: each thread
        // starts an eighth of the calls further on than the one before, so
        // that they work on different files.
        for (int phase = 0; phase < 2; phase++) {
            size_t shift = phase == 0 ? 0 : n * static_cast<size_t>(t) / THREADS;
            line.arrive();
            for (size_t k = 0; k < n; k++) {
                size_t c = (k + shift) % n;
                std::string out = mine + "-" + std::to_string(phase) + "-" + std::to_string(c);
                got[t][phase * n + c] = run_call(calls[c], inputs[calls[c].in], t, out);
            }
        }
        // Each thread in turn leaves a failure of its own, and reads its
        // message again after every other thread has emptied its own
        // message, failed with another and succeeded since.
        std::string last = mine + "/last.pdf";
        for (int r = 0; r < THREADS; r++) {
            if (t == r)
                rorezide_page_count(last.c_str());
            line.arrive();
            if (t != r) {
                rorezide_init();
                rorezide_cleanup();
                run_call({1, call_kind::bad_range}, inputs[1], t, mine);
                rorezide_page_count(inputs[1].path.c_str());
            }
            line.arrive();
            if (t == r)
                last_messages[t] = rorezide_last_error();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++)
        threads.emplace_back(work, t);
    for (std::thread &th : threads)
        th.join();

    // What each call does on this thread alone: split calls once, failing
    // calls once for each thread's number.
    auto expect_alike = [&](size_t c, int t, const outcome &alone) {
        for (int phase = 0; phase < 2; phase++)
            EXPECT_EQ(compare(got[t][phase * n + c], alone), "")
                << call_name(calls[c], inputs) << " on thread " << t << ", phase " << phase;
    };
    for (size_t c = 0; c < n; c++) {
        bool failing = is_failing(calls[c]);
        for (int t = 0; t < (failing ? THREADS : 1); t++) {
            std::string out = dir + "/alone-" + std::to_string(c) + "-" + std::to_string(t);
            outcome alone = run_call(calls[c], inputs[calls[c].in], t, out);
            ASSERT_EQ(alone.rc > 0, !failing)
                << call_name(calls[c], inputs) << ": " << alone.message;
            if (failing) {
                expect_alike(c, t, alone);
                continue;
            }
            for (int t2 = 0; t2 < THREADS; t2++)
                expect_alike(c, t2, alone);
        }
    }
    for (int t = 0; t < THREADS; t++) {
        std::string last = dir + "/thread-" + std::to_string(t) + "/last.pdf";
        EXPECT_EQ(rorezide_page_count(last.c_str()), -1);
        EXPECT_EQ(last_messages[t], rorezide_last_error()) << "thread " << t;
    }
    remove_tree(dir);
}
