#include "apps/common/option_parser.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

bool ParseInteger(const std::string& option, const std::string& text, long low, long high, long* value,
                  std::string* error) {
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE || parsed < low || parsed > high) {
    *error = option + " must be an integer from " + std::to_string(low) + " to " + std::to_string(high) +
             ", not '" + text + "'";
    return false;
  }
  *value = parsed;
  return true;
}

bool ParseTime(const std::string& option, const std::string& text, double* seconds, std::string* error) {
  double total = 0.0;
  std::size_t at = 0;
  int fields = 0;
  bool good = !text.empty();
  while (good && at <= text.size()) {
    const std::size_t colon = std::min(text.find(':', at), text.size());
    const std::string field = text.substr(at, colon - at);
    char* end = nullptr;
    const bool last = colon == text.size();
    // Hours and minutes are whole; minutes and seconds after a colon below 60.
    const bool digits = !field.empty() && field.find_first_not_of("0123456789.") == std::string::npos;
    const double value = digits ? std::strtod(field.c_str(), &end) : -1.0;
    good = value >= 0.0 && end != nullptr && *end == '\0' && ++fields <= 3 &&
           (last || value == std::floor(value)) && (fields == 1 || value < 60.0);
    total = total * 60.0 + value;
    at = colon + 1;
  }
  if (!good) {
    *error = option + " must be a time such as 90, 90.5, 1:30 or 1:02:03.5, not '" + text + "'";
    return false;
  }
  *seconds = total;
  return true;
}

bool ParseCommandLine(int argc, char** argv, const OptionTable& table, std::vector<std::string>* inputs,
                      std::string* error) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  bool onlyInputs = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (onlyInputs || arg.empty() || arg[0] != '-' || arg == "-") {
      inputs->push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyInputs = true;
      continue;
    }
    std::string value;
    bool hasValue = false;
    const std::size_t equals = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
      hasValue = true;
    } else if (arg[1] != '-' && arg.size() > 2 && table.valued.count(arg.substr(0, 2)) > 0) {
      // A one-letter option with its value attached: "-j4", "-oout".
      value = arg.substr(2);
      arg = arg.substr(0, 2);
      hasValue = true;
    }
    if (const auto flag = table.flags.find(arg); flag != table.flags.end() && !hasValue) {
      flag->second();
      continue;
    }
    const auto option = table.valued.find(arg);
    if (option == table.valued.end()) {
      *error = "unknown option '" + arg + "' (see --help)";
      return false;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) {
        *error = arg + " needs a value (see --help)";
        return false;
      }
      value = args[++i];
    }
    error->clear();
    if (!option->second(value)) {
      if (error->empty()) {
        *error = arg + " needs a non-empty value";
      }
      return false;
    }
  }
  return true;
}
