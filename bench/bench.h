// Shared pieces of the benchmark program.
#ifndef ROREZIDE_BENCH_BENCH_H
#define ROREZIDE_BENCH_BENCH_H

#include <string>

// Seconds since an arbitrary point, monotonic.
double bench_now();
// Wall time of a shell command in seconds, or -1 when it failed.
double bench_time_command(const std::string &cmd);
bool bench_have_tool(const char *name);
// A scratch directory for generated inputs and outputs.
const std::string &bench_dir();
// Best time of up to `runs` page counts of the file, in seconds, with the
// count in *pages; one count only when it takes more than a second.
double bench_count_time(const std::string &path, int runs, int *pages);

// Stream data compressed with zlib when the benchmark has it, else in
// stored blocks: either way a /FlateDecode stream that qpdf keeps as it is.
std::string burst_deflate(const std::string &data);

// Bytes in the regular files directly inside dir, and their count.
double dir_bytes(const std::string &dir, int *files);

// A fresh directory for split outputs, in memory-backed storage when there
// is some.
std::string split_dir();

// The generated inputs of the sections, for bench_write_inputs.
std::string bench_load_input(int pages, int stream_bytes, bool endobj);
std::string bench_split_input();
std::string bench_burst_input();
std::string bench_nav_input(bool with_nav);

// Writes every document the benchmark and the test suite generate (the
// sections' inputs, the fixture documents, the hostile documents as the
// bounds tests make them) into dir, for the differential check
// (bench/diffcheck.py). False when one cannot be written.
bool bench_write_inputs(const std::string &dir);

// Sections, each printing its own figures.
void bench_crypt();
void bench_inflate();
void bench_load();
void bench_objstm();
void bench_split();
void bench_burst();
void bench_burst_encrypted();
void bench_nav();
void bench_threads();
void bench_peers();

#endif
