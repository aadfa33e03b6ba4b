#pragma once
// Host pieces of the command-line tool: a View that writes to standard error
// and a Shell that has no windows.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/view.h"

namespace morvane::cli {

// Messages go to standard error and are kept; questions are answered yes
// with --yes, asked on a terminal, and refused otherwise.
class ConsoleView : public View {
public:
    explicit ConsoleView(bool yes = false) : assumeYes(yes) {}
    bool assumeYes = false;
    // The PC security code of --pc-code: given to the first prompt for it.
    // Without one the code is asked on a terminal (three times at most),
    // and refused otherwise.
    std::optional<std::string> pcCode;
    std::vector<std::string> messages;
    void Message(const std::string& text) override {
        messages.push_back(text);
        std::cerr << "note: " << text << "\n";
    }
    bool Confirm(const std::string& text) override;
    std::optional<std::string> Prompt(const std::string& title, const std::string& text,
                                      const std::string& initial) override;
    // How many times a code was asked for.
    int prompts = 0;
};

class NoWindowShell : public Shell {
public:
    void ShowWindow(const std::string&) override {}
    void HideWindow(const std::string&) override {}
    void ShowModal(const std::string&) override {}
};

}  // namespace morvane::cli
