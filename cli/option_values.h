#pragma once
// The values an option takes, written once: each value's name on the command line, what it
// stands for and its line in the option's help. The option's check and its help are both made
// from the one table, so that the help describes every value the option takes, and no other.

#include <cstddef>
#include <map>
#include <string>

#include "cli/translation.h"

namespace varnok::cli {

/// One value of an option.
template <typename Value>
struct OptionValue {
    const char* name;
    Value value;
    const char* help;  // its line of the option's help, after "NAME: ", marked by TrLater
};

/// The values by name: for the option's check (CLI::IsMember, whose help then lists the names in
/// alphabetical order: "{csv,html,json,text,xml}"), and to read the name given.
template <typename Value, std::size_t N>
std::map<std::string, Value> ValuesByName(const OptionValue<Value> (&values)[N]) {
    std::map<std::string, Value> byName;
    for (const OptionValue<Value>& value : values)
        byName.emplace(value.name, value.value);
    return byName;
}

/// The option's help: a line "NAME: HELP" for each value in the table's order, ";" between them.
template <typename Value, std::size_t N>
std::string HelpOfValues(const OptionValue<Value> (&values)[N]) {
    std::string help;
    for (const OptionValue<Value>& value : values)
        help += (help.empty() ? "" : ";\n") + std::string(value.name) + ": " + Tr(value.help);
    return help;
}

}  // namespace varnok::cli
