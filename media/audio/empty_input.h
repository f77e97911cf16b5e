// Whether an input holds no bytes at all, told before it is read and
// without taking anything from it: an empty input is called empty, not
// audio of an unknown form.
#pragma once

#include <string>

// True for a file of no bytes, and for standard input that is such a file
// (or one at its end), /dev/null, or a pipe closed with nothing written
// into it. A pipe is waited on until its first byte or its end, as reading
// it would wait; a named pipe, a terminal or a socket is never called
// empty.
bool InputIsEmpty(const std::string& path);
