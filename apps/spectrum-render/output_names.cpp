/*
 * Turns input paths into picture names: a stem is cut from each path, then repeated stems are
 * numbered apart.
 */
#include "apps/spectrum-render/output_names.h"

#include <set>

std::string StemOf(const std::string& path) {
  if (path == "-") {
    return "stdin";
  }
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // A leading dot is no extension, so ".wav" stays whole, while "a.tar.gz" loses only ".gz".
  name = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  return name.empty() ? "input" : name;
}

std::vector<std::string> DistinctNames(const std::vector<std::string>& stems) {
  std::set<std::string> taken(stems.begin(), stems.end());
  std::set<std::string> used;
  std::vector<std::string> names;
  for (const std::string& stem : stems) {
    // A number that another input's own stem already is stays that input's.
    std::string name = stem;
    // Stems a, a, a-2 give a, a-3, a-2: the second skips a-2, which is in taken.
    for (int n = 2; used.count(name) != 0 || (name != stem && taken.count(name) != 0); ++n) {
      name = stem + "-" + std::to_string(n);
    }
    used.insert(name);
    names.push_back(name);
  }
  return names;
}
