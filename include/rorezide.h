/*
 * rorezide: split PDF files into new PDF files holding chosen pages.
 *
 * Every function takes the path of an existing PDF, does its whole job
 * inside the call (read, index, write, release) and keeps nothing between
 * calls but the calling thread's last error message.
 *
 * Results:
 *   rorezide_page_count    the page count, or -1 on failure
 *   the five split calls   1 on success, 0 on failure
 * After a failure, rorezide_last_error() describes it in one line; after a
 * success it returns an empty string. The message belongs to the calling
 * thread: the text stays valid and unchanged until that thread's next call
 * of any other rorezide_ function.
 *
 * Threads: any number of threads may call any of the functions at the same
 * time, on the same input or on different ones (with different output
 * paths), and each call does what it would do alone. The library holds no
 * lock and shares nothing between calls; each thread has its own message,
 * which rorezide_init and rorezide_cleanup empty. The message lives in the
 * thread's own storage, which the system sets up and frees with the thread
 * and with the library: a host has nothing to release when a thread ends or
 * when it unloads the library.
 *
 * Page numbers are 1-based. Paths are passed to the C runtime unchanged: on
 * Windows they are in the process's ANSI code page.
 *
 * Windows: the functions live in rorezide.dll and use the C calling
 * convention (__cdecl) with undecorated names, on x86 as on x86-64; a .NET
 * host declares them with CallingConvention.Cdecl. Hosts include this header
 * as it is (it declares the functions __declspec(dllimport)); the library's
 * own build defines ROREZIDE_BUILD to export them. The rorezide command,
 * which is built from the library's code rather than linked with the DLL,
 * defines ROREZIDE_STATIC: the functions are then neither exported nor
 * imported.
 *
 * An output holds its own pages and what they use, never the input's other
 * pages or its page tree; the navigation that leads to its pages (outline
 * items, named destinations, page labels, the open action); and of the
 * form, only the fields of its pages. A page whose resource dictionary the
 * document shares among its pages takes only the fonts and images its
 * content draws, when that content can be read with certainty; otherwise
 * it keeps them all.
 *
 * Encrypted documents that open with an empty password (as user or as
 * owner password, with the standard security handler) are split, and their
 * outputs are encrypted as the input is, with the same key and
 * permissions. Documents that need a password, or use another handler, are
 * refused; those whose permissions forbid assembly are counted but not
 * split.
 *
 * Limits: inputs below 2 GiB.
 */
#ifndef ROREZIDE_H
#define ROREZIDE_H

#if defined(ROREZIDE_STATIC)
#define ROREZIDE_API
#elif defined(_WIN32)
#if defined(ROREZIDE_BUILD)
#define ROREZIDE_API __declspec(dllexport)
#else
#define ROREZIDE_API __declspec(dllimport)
#endif
#else
#define ROREZIDE_API __attribute__((visibility("default")))
#endif
#if defined(_WIN32)
#define ROREZIDE_CALL __cdecl
#else
#define ROREZIDE_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Empties the calling thread's message. Optional; always returns 1. */
ROREZIDE_API int ROREZIDE_CALL rorezide_init(void);

/* Empties the calling thread's message. Optional; there is nothing else to
 * release. */
ROREZIDE_API void ROREZIDE_CALL rorezide_cleanup(void);

/* The message of the calling thread's last call: its failure, or "" after
 * a success. Points at the thread's storage in the library: do not free or
 * modify it. */
ROREZIDE_API const char *ROREZIDE_CALL rorezide_last_error(void);

/* Number of pages of the PDF at input_path, or -1. */
ROREZIDE_API int ROREZIDE_CALL rorezide_page_count(const char *input_path);

/* One file per page: OUTDIR/page_001.pdf ... (4 digits from 1000 pages,
 * 5 digits from 10000). Missing directories are created. */
ROREZIDE_API int ROREZIDE_CALL rorezide_all(const char *input_path,
                                            const char *output_dir);

/* Pages first..last (inclusive) into one file. */
ROREZIDE_API int ROREZIDE_CALL rorezide_range(const char *input_path, int first_page,
                                              int last_page, const char *output_path);

/* The listed pages, in the order given (a page listed twice appears twice),
 * into one file. */
ROREZIDE_API int ROREZIDE_CALL rorezide_pages(const char *input_path, const int *pages,
                                              int page_count, const char *output_path);

/* Chunks of n consecutive pages: OUTDIR/split_001.pdf ... (4 digits from
 * 1000 chunks). The last chunk holds what remains. */
ROREZIDE_API int ROREZIDE_CALL rorezide_every_n(const char *input_path, int n,
                                                const char *output_dir);

/* Every page except the listed ones, in document order, into one file.
 * A null list or a count of 0 writes the whole document anew. */
ROREZIDE_API int ROREZIDE_CALL rorezide_remove(const char *input_path, const int *pages,
                                               int page_count, const char *output_path);

#ifdef __cplusplus
}
#endif

#endif
