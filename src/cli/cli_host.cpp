/*
 * Gives the command-line tool console versions of View's questions. Confirm answers yes with
 * --yes, otherwise it reads a line from a terminal. Prompt returns the --pc-code value once, or
 * reads a line from a terminal with echo turned off. Every Prompt call counts in prompts.
 */
#include "cli/cli_host.h"

#include <termios.h>
#include <unistd.h>

#include <string>

namespace morvane::cli {

bool ConsoleView::Confirm(const std::string& text) {
    if (assumeYes) return true;
    if (!isatty(STDIN_FILENO)) {
        std::cerr << "error: " << text << " (refused: standard input is not a terminal; use --yes)\n";
        return false;
    }
    std::cerr << text << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    // Only an answer starting with y or Y is yes; an empty line or the end of input is no.
    return answer.starts_with('y') || answer.starts_with('Y');
}

std::optional<std::string> ConsoleView::Prompt(const std::string& title, const std::string& text,
                                               const std::string&) {
    ++prompts;
    if (pcCode) {
        // The code of the command line is tried once: a device that stays
        // locked did not take it.
        if (prompts > 1) return std::nullopt;
        return pcCode;
    }
    // A terminal is asked at most three times: the fourth call and later return nullopt.
    if (!isatty(STDIN_FILENO) || prompts > 3) return std::nullopt;
    std::cerr << title << ": " << text << ": " << std::flush;
    termios old {};
    // Echo is turned off only when the terminal's settings could be read, and those settings are
    // restored after the line.
    const bool quiet = tcgetattr(STDIN_FILENO, &old) == 0;
    if (quiet) {
        termios t = old;
        t.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    std::string answer;
    const bool got = bool(std::getline(std::cin, answer));
    if (quiet) tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::cerr << "\n";
    if (!got) return std::nullopt;
    return answer;
}

}  // namespace morvane::cli
