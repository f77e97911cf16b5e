// The names of each input's pictures: the file's base name without its
// extension ("stdin" for standard input), made distinct when two inputs
// would share one: the second gets "-2", the third "-3", and so on.
#pragma once

#include <string>
#include <vector>

// The stem of one path: "a/call.wav" gives "call", "-" gives "stdin".
std::string StemOf(const std::string& path);

// Distinct names for the stems, in order.
std::vector<std::string> DistinctNames(const std::vector<std::string>& stems);
