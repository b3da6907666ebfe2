// The command line as users get it wrong: checks of option values that
// fail while parsing (so they exit 2, as a wrong command line does), the
// words that name no command or option with the likeliest one meant, and
// the parser's errors in the command's own words.
#ifndef TERVOLIN_APPS_CLI_USAGE_H_
#define TERVOLIN_APPS_CLI_USAGE_H_

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tervolin::app {

// The candidate closest to word by edit distance (a swap of two letters
// counts one), when it is close enough to have been meant; else empty.
std::string Closest(const std::string& word, const std::vector<std::string>& candidates);

// "'jsn' is not table, csv or json; did you mean json?"
std::string NotOneOf(const std::string& text, const std::vector<std::string>& names);

// The first word of argv that names no command or option where it stands,
// as an error message ("unknown command 'chrat'; did you mean 'chart'?"),
// or a command that needs one of its own and has none. Empty when every
// word is known; values are not judged here.
std::optional<std::string> UnknownWords(CLI::App& app, int argc, const char* const* argv);

// A parser error as the command words it: no parser internals, the
// command it belongs to named.
std::string UsageMessage(CLI::App& app, const CLI::ParseError& error);

// Value checks for add_option(...)->check(...): each names the option and
// what it takes.
CLI::Validator UserTimeCheck();                               // YYYY-MM-DD[ HH:MM[:SS]]
CLI::Validator HexWordCheck();                                // 0..FFFF, 0x allowed
CLI::Validator AddressCheck();                                // 261, 0x0105, 1:5
CLI::Validator WholeNumberCheck(long long lo, long long hi);  // lo..hi
CLI::Validator PositiveNumberCheck();                         // a finite number above 0
CLI::Validator OneOfCheck(std::vector<std::string> names);    // any case

}  // namespace tervolin::app

#endif  // TERVOLIN_APPS_CLI_USAGE_H_
