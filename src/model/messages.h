#pragma once

// The program's own commands as the texts for the user name them: the one place that knows
// what the command line is called.

#include <string>

// "tessivane-cli recover NAME" in quotes, as the user types it.
inline std::string RecoverCommandText(const std::string& setName) {
    return "\"tessivane-cli recover " + setName + "\"";
}

// "tessivane-cli check" in quotes.
inline std::string CheckCommandText() {
    return "\"tessivane-cli check\"";
}
