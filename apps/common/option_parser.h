// The command-line grammar both tools share: options with a value
// ("--name VALUE" or "--name=VALUE", a one-letter one also "-xVALUE"),
// flags, "--" before names that start with a dash, and everything else an
// input ("-" included).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

struct OptionTable {
  // Each takes the value and says false, with *error set, when it is bad.
  std::map<std::string, std::function<bool(const std::string& value)>> valued;
  std::map<std::string, std::function<void()>> flags;
};

// Parses argv against the table; inputs go to *inputs. On a usage error
// returns false with a one-line message naming the option.
bool ParseCommandLine(int argc, char** argv, const OptionTable& table, std::vector<std::string>* inputs,
                      std::string* error);

// An integer value within [low, high], or a message naming the option and
// the range.
bool ParseInteger(const std::string& option, const std::string& text, long low, long high, long* value,
                  std::string* error);

// A time as seconds ("90", "90.5"), minutes and seconds ("1:30") or hours,
// minutes and seconds ("1:02:03.5"), at least 0; or a message naming the
// option and the forms it takes.
bool ParseTime(const std::string& option, const std::string& text, double* seconds, std::string* error);
