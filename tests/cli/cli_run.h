// Test support for the command line's tests: running the built command.
#ifndef ROREZIDE_TESTS_CLI_CLI_RUN_H
#define ROREZIDE_TESTS_CLI_CLI_RUN_H

#include <string>
#include <vector>

#include "support/fixture.h"

struct cli_result {
    int status;
    std::string out;
    std::string err;
};

// Runs the built command with these arguments; stderr goes through the
// file err_path. Standard input comes from the file stdin_path, standard
// output goes to the file stdout_path, when given.
inline cli_result cli_run(const std::vector<std::string> &args, const std::string &err_path,
                          const std::string &stdin_path = "",
                          const std::string &stdout_path = "")
{
    std::string cmd = shell_quote(ROREZIDE_CLI);
    for (const std::string &a : args)
        cmd += " " + shell_quote(a);
    cmd += " 2>" + shell_quote(err_path);
    if (!stdin_path.empty())
        cmd += " <" + shell_quote(stdin_path);
    if (!stdout_path.empty())
        cmd += " >" + shell_quote(stdout_path);
    cli_result r;
    r.status = run_command(cmd, &r.out);
    // The command writes text: on Windows its lines end in CR LF.
    r.err = read_file(err_path);
    for (std::string *text : {&r.out, &r.err})
        for (size_t cr; (cr = text->find("\r\n")) != std::string::npos;)
            text->erase(cr, 1);
    return r;
}

#endif
