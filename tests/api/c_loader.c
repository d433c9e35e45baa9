/* A Windows host that links nothing of the library: it loads rorezide.dll by
 * name, the way a program that ships the DLL beside itself does, finds the
 * nine functions under their undecorated names with GetProcAddress and calls
 * them through pointers of the C calling convention. Threads started before
 * the DLL was loaded call it at the same time as the main thread, each
 * checking that the message it reads is its own call's.
 *
 *     c_loader SAMPLE.pdf    (the twelve-page sample) */
#include <windows.h>

#include <stdio.h>
#include <string.h>

typedef int(__cdecl *int_fn)(void);
typedef const char *(__cdecl *text_fn)(void);
typedef int(__cdecl *path_fn)(const char *);
typedef int(__cdecl *range_fn)(const char *, int, int, const char *);
typedef int(__cdecl *list_fn)(const char *, const int *, int, const char *);

static const char *const names[9] = {
    "rorezide_init",  "rorezide_cleanup", "rorezide_last_error",
    "rorezide_page_count", "rorezide_all", "rorezide_range",
    "rorezide_pages", "rorezide_every_n", "rorezide_remove",
};

static int fail(const char *what)
{
    fprintf(stderr, "c_loader: %s\n", what);
    return 1;
}

enum { WORKERS = 4, ROUNDS = 50 };

static const char *sample;
static text_fn last_error;
static path_fn page_count;
static HANDLE go;

/* Fails with a missing file of its own and counts the sample, ROUNDS times,
 * each time reading its own message. Returns 0, or 1 at the first message
 * that is not its own. */
static DWORD WINAPI worker(LPVOID arg)
{
    char missing[1024], want[1100];
    snprintf(missing, sizeof missing, "%s.missing-%d", sample, (int)(INT_PTR)arg);
    snprintf(want, sizeof want, "Cannot open input file '%s'", missing);
    WaitForSingleObject(go, INFINITE);
    for (int i = 0; i < ROUNDS; i++) {
        if (page_count(missing) != -1 || strcmp(last_error(), want) != 0)
            return 1;
        if (page_count(sample) != 12 || strcmp(last_error(), "") != 0)
            return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return fail("usage: c_loader SAMPLE.pdf");
    sample = argv[1];
    /* The threads exist before the DLL does: the loader must give each its
     * copy of the DLL's thread-local data when the DLL arrives. */
    go = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE workers[WORKERS];
    for (int k = 0; k < WORKERS; k++) {
        workers[k] = CreateThread(NULL, 0, worker, (LPVOID)(INT_PTR)k, 0, NULL);
        if (!go || !workers[k])
            return fail("CreateThread failed");
    }
    HMODULE dll = LoadLibraryA("rorezide.dll");
    if (!dll)
        return fail("LoadLibrary(rorezide.dll) failed");
    FARPROC fns[9];
    for (int i = 0; i < 9; i++) {
        fns[i] = GetProcAddress(dll, names[i]);
        if (!fns[i])
            return fail(names[i]);
    }
    int_fn init = (int_fn)(void (*)(void))fns[0];
    last_error = (text_fn)(void (*)(void))fns[2];
    page_count = (path_fn)(void (*)(void))fns[3];
    range_fn range = (range_fn)(void (*)(void))fns[5];
    list_fn pages = (list_fn)(void (*)(void))fns[6];
    SetEvent(go);

    if (init() != 1 || strcmp(last_error(), "") != 0)
        return fail("init");
    if (page_count(argv[1]) != 12)
        return fail(last_error());
    if (range(argv[1], 3, 2, "never.pdf") != 0 ||
        strcmp(last_error(), "Invalid page range 3 to 2 (document has 12 pages)") != 0)
        return fail("range 3 to 2 was not refused as expected");
    /* A null output path is refused after the input loaded: the arguments
     * arrive in their places. */
    const int list[2] = {12, 1};
    if (pages(argv[1], list, 2, NULL) != 0 ||
        strcmp(last_error(), "NULL or empty output path") != 0)
        return fail("pages with a null output path");
    WaitForMultipleObjects(WORKERS, workers, TRUE, INFINITE);
    for (int k = 0; k < WORKERS; k++) {
        DWORD code = 1;
        if (!GetExitCodeThread(workers[k], &code) || code != 0)
            return fail("a thread read a message that was not its own call's");
    }
    if (strcmp(last_error(), "NULL or empty output path") != 0)
        return fail("the main thread's message changed while the threads called");
    FreeLibrary(dll);
    printf("c_loader: nine functions found, the sample has 12 pages, %d threads called at "
           "once\n", WORKERS);
    return 0;
}
