// Closest, UnknownWords, UsageMessage and the value checks.
#include "cli/usage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "cli/lower_case.h"
#include "field/address_text.h"
#include "field/user_time.h"

namespace tervolin::app {
namespace {

// Optimal string alignment distance: insertions, deletions, changes and
// swaps of neighbours count one each.
size_t Distance(const std::string& a, const std::string& b) {
  // d[i][j] is the cost of turning the first i bytes of a into the first j of b. Row 0 and column
  // 0 are the empty prefixes, reached by insertions or deletions alone. "chrat" against "chart":
  // the swap sets d[4][4] to d[2][2] + 1 = 1, and the equal last letters carry that 1 to the
  // result.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // Both indexes must be past 1, since the swap reads two letters back in each word and two
      // rows and columns back in d.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

std::vector<CLI::App*> Commands(CLI::App& level) {
  // With a filter, CLI11 gives the declared subcommands, not just the parsed ones. Those without a
  // name are option groups, which cannot be typed as a command.
  return level.get_subcommands([](CLI::App* sub) { return !sub->get_name().empty(); });
}

std::vector<std::string> CommandNames(CLI::App& level) {
  std::vector<std::string> names;
  for (CLI::App* sub : Commands(level)) names.push_back(sub->get_name());
  return names;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    // Three names read "table, csv or json", two "csv or json", one stands alone, and none gives
    // an empty string.
    out += i == 0 ? "" : i + 1 == names.size() ? " or " : ", ";
    out += names[i];
  }
  return out;
}

// "tervolin chart" for the chart command's App.
std::string PathOf(const CLI::App* level) {
  std::string path;
  // Climbs to the root and puts each name in front. The root has no parent and ends the walk, so
  // its place is taken by the literal "tervolin".
  for (const CLI::App* a = level; a != nullptr && a->get_parent() != nullptr; a = a->get_parent()) {
    path = a->get_name() + (path.empty() ? "" : " " + path);
  }
  return "tervolin" + (path.empty() ? "" : " " + path);
}

// The option of name ("--well", "-o") at level or above.
const CLI::Option* OptionNamed(const CLI::App* level, const std::string& name) {
  // The innermost level is asked first, so a command's own option wins over one of the same name
  // further up.
  for (const CLI::App* a = level; a != nullptr; a = a->get_parent()) {
    if (const CLI::Option* opt = a->get_option_no_throw(name)) return opt;
  }
  return nullptr;
}

std::vector<std::string> OptionNames(const CLI::App* level) {
  std::vector<std::string> names;
  for (const CLI::Option* opt : level->get_options()) {
    // get_lnames leaves out the dashes. They are put back because the typed word is compared with
    // its dashes on.
    for (const std::string& l : opt->get_lnames()) names.push_back("--" + l);
  }
  return names;
}

bool HasPositionals(const CLI::App* level) {
  for (const CLI::Option* opt : level->get_options()) {
    if (opt->get_positional()) return true;
  }
  return false;
}

// The deepest command the parser took.
CLI::App* Deepest(CLI::App& app) {
  // Called without a filter, get_subcommands lists what was parsed, so this gives a useful answer
  // only after the parser has run.
  CLI::App* level = &app;
  for (;;) {
    const std::vector<CLI::App*> parsed = level->get_subcommands();
    if (parsed.empty()) return level;
    level = parsed.front();
  }
}

std::string Quoted(const std::string& text) { return "'" + text.substr(0, 40) + "'"; }

}  // namespace

std::string NotOneOf(const std::string& text, const std::vector<std::string>& names) {
  const std::string meant = Closest(text, names);
  return Quoted(text) + " is not " + Listed(names) +
         (meant.empty() ? "" : "; did you mean " + meant + "?");
}

std::string Closest(const std::string& word, const std::vector<std::string>& candidates) {
  std::string best;
  size_t best_distance = std::string::npos;
  const std::string lower = LowerCase(word);
  for (const std::string& c : candidates) {
    const size_t d = Distance(lower, LowerCase(c));
    // A strict comparison keeps the earliest candidate on a tie. With no candidates best_distance
    // stays npos, above the limit below, and nothing is suggested.
    if (d < best_distance) best = c, best_distance = d;
  }
  // Close enough to be a slip: two edits, fewer in short words.
  const size_t allowed = std::min<size_t>(2, std::max<size_t>(1, word.size() / 3));
  return best_distance <= allowed ? best : std::string();
}

std::optional<std::string> UnknownWords(CLI::App& app, int argc, const char* const* argv) {
  CLI::App* level = &app;
  bool command_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") break;
    // A lone "-" is not an option and is judged below like an ordinary word.
    if (word.size() > 1 && word[0] == '-') {
      const std::string name = word.substr(0, word.find('='));
      // Help and the version, whatever else was typed.
      if (name == "-h" || name == "--help" || name == "--version") return std::nullopt;
      const CLI::Option* opt =
          OptionNamed(level, name.size() > 2 && name[1] != '-' ? name.substr(0, 2)  // -ofile
                                                               : name);
      if (opt == nullptr) {
        const std::string meant = Closest(name, OptionNames(level));
        return "unknown option " + name + " of " + PathOf(level) +
               (meant.empty() ? "" : "; did you mean " + meant + "?");
      }
      // Skip the option's value, when it takes one and it is not in the word.
      if (opt->get_type_size_max() > 0 && word.find('=') == std::string::npos &&
          !(name[1] != '-' && word.size() > 2)) {
        ++i;
      }
      continue;
    }
    const std::vector<CLI::App*> commands = Commands(*level);
    // Without commands here, words are positional values. Below the root, a level that takes
    // positionals has its words passed over too, before any is matched against its commands.
    if (commands.empty() || (command_given && HasPositionals(level))) continue;
    // check_name also honours the command's aliases and its case setting, which comparing names
    // would miss.
    auto found = std::find_if(commands.begin(), commands.end(),
                              [&](CLI::App* c) { return c->check_name(word); });
    if (found != commands.end()) {
      level = *found;
      command_given = true;
      continue;
    }
    // True only at the root, as deeper levels with positionals were passed over above.
    if (HasPositionals(level)) continue;
    const std::string meant = Closest(word, CommandNames(*level));
    return "unknown command " + Quoted(word) +
           (level == &app ? std::string() : " of " + PathOf(level)) +
           (meant.empty() ? "; the commands are " + Listed(CommandNames(*level))
                          : "; did you mean '" + meant + "'?");
  }
  // Reached after the last word or a "--", with level at the deepest command matched.
  if (!Commands(*level).empty() && level->get_require_subcommand_min() > 0) {
    return PathOf(level) + " needs a command: " + Listed(CommandNames(*level)) + " (" +
           PathOf(level) + " --help tells more)";
  }
  return std::nullopt;
}

std::string UsageMessage(CLI::App& app, const CLI::ParseError& error) {
  const CLI::App* level = Deepest(app);
  std::string what = error.what();
  const std::string extras = "The following argument";
  // The prefix fits both the singular and plural wording of CLI11's error for extra arguments.
  // What follows the colon and space is the arguments themselves, quoted together.
  if (what.rfind(extras, 0) == 0) {
    what = "unexpected argument " + Quoted(what.substr(what.find(':') + 2));
  }
  return PathOf(level) + ": " + what + " (" + PathOf(level) + " --help tells more)";
}

CLI::Validator UserTimeCheck() {
  // CLI11 takes an empty string as a pass and other text as the error.
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const Result<std::string> t = ParseUserTime(text, false);
        return t.ok() ? std::string() : t.status().message();
      },
      "TIME");
}

CLI::Validator HexWordCheck() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // The prefix is stripped from a copy, so the option keeps its text as typed. A bare "0x"
        // is too short to be stripped and fails on its x.
        std::string digits = text;
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
          digits = digits.substr(2);
        }
        bool ok = !digits.empty() && digits.size() <= 4;
        for (char c : digits) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
        return ok ? std::string() : Quoted(text) + " is not a 16-bit hexadecimal word (0..FFFF)";
      },
      "HEX");
}

CLI::Validator AddressCheck() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const Result<uint16_t> a = ParseAddress(text);
        return a.ok() ? std::string() : a.status().message();
      },
      "ADDRESS");
}

CLI::Validator WholeNumberCheck(long long lo, long long hi) {
  return CLI::Validator(
      [lo, hi](std::string& text) -> std::string {
        // strtoll reports overflow through errno but does not clear it on success. Without the
        // reset, an old error would refuse a good number.
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(text.c_str(), &end, 10);
        // Empty text needs its own test: end would already stand at the terminator, as after a
        // complete number.
        if (!text.empty() && *end == '\0' && errno == 0 && v >= lo && v <= hi) return {};
        if (hi == std::numeric_limits<long long>::max()) {
          return Quoted(text) + " is not a whole number of at least " + std::to_string(lo);
        }
        return Quoted(text) + " is not a whole number from " + std::to_string(lo) + " to " +
               std::to_string(hi);
      },
      "");
}

CLI::Validator PositiveNumberCheck() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // strtod accepts "inf" and "nan" and turns "1e999" into infinity; isfinite refuses them.
        if (!text.empty() && *end == '\0' && std::isfinite(v) && v > 0) return {};
        return Quoted(text) + " is not a number above 0";
      },
      "");
}

CLI::Validator OneOfCheck(std::vector<std::string> names) {
  return CLI::Validator(
      [names](std::string& text) -> std::string {
        for (const std::string& n : names) {
          // Just the typed text is lowered, so names must be given in lower case. The text itself
          // is left as typed: "JSON" passes and stays "JSON".
          if (LowerCase(text) == n) return {};
        }
        return NotOneOf(text, names);
      },
      "");
}

}  // namespace tervolin::app
