#include "apps/common/option_parser.h"

#include <cerrno>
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
