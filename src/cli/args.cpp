/*
 * Splits a command's arguments into positionals and named options, and parses bounded decimal
 * numbers. ParseCommandLine walks args once: after "--", and for any short argument, bare word or
 * negative number, the argument goes to Positionals. Each other "--name" is matched against the
 * OptionSpec list, and its value comes from "=" or from the next argument. CommandLine keeps the
 * options in command-line order, so Value returns the first occurrence of a repeatable option.
 */
#include <algorithm>

#include "cli.h"

bool CommandLine::Has(const std::string& name) const {
    return std::any_of(Options.begin(), Options.end(),
                       [&](const auto& o) { return o.first == name; });
}

std::optional<std::string> CommandLine::Value(const std::string& name) const {
    for (const auto& o : Options)
        if (o.first == name) return o.second;
    return std::nullopt;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const std::vector<OptionSpec>& options) {
    CommandLine cl;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A negative number is an argument (and gets its own range message), not an option.
        const bool negativeNumber =
            arg.size() >= 2 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
        // A lone "-" is shorter than two characters, so it is a positional too.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || negativeNumber) {
            cl.Positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            cl.Options.emplace_back("help", "");
            continue;
        }
        // Single-dash options other than -h are rejected here, so "-x" never reaches the option
        // table.
        if (arg[1] != '-') throw UsageError("unknown option " + arg);
        const size_t eq = arg.find('=');
        // For "--order=3,1" eq is 7, so the name is the 5 characters from index 2, "order";
        // without '=' the npos length takes the rest.
        const std::string name = arg.substr(2, eq == std::string::npos ? eq : eq - 2);
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&](const OptionSpec& o) { return name == o.Name; });
        if (option == options.end()) throw UsageError("unknown option " + arg);
        // Has looks at the options kept so far, so a second use of a single option fails whichever
        // form, "=" or separate value, it took.
        if (!option->Repeatable && cl.Has(name)) throw UsageError("--" + name + " given twice");
        if (!option->TakesValue) {
            if (eq != std::string::npos) throw UsageError("--" + name + " takes no value");
            cl.Options.emplace_back(name, "");
        } else if (eq != std::string::npos) {
            cl.Options.emplace_back(name, arg.substr(eq + 1));
        } else if (i + 1 < args.size()) {
            cl.Options.emplace_back(name, args[++i]);
        } else {
            throw UsageError("--" + name + " needs a value");
        }
    }
    return cl;
}

// Accepts an optional sign and at least one digit; empty text, a bare sign or any other character
// gives nothing.
std::optional<int64_t> ParseWholeNumber(const std::string& text, int64_t min, int64_t max) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    if (i == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // Past this every further digit is out of any int32 range the callers ask for.
        if (value > (int64_t{1} << 40)) return std::nullopt;
    }
    if (negative) value = -value;
    // Bounds are checked after the sign is applied, so "-0" is 0 and passes a min of 0.
    if (value < min || value > max) return std::nullopt;
    return value;
}
