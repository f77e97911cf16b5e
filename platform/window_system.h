// The drawing-operation layer: the one seam between the pictures and the
// window system. On Windows these are the platform's own USER, GDI and
// kernel calls; everywhere else they are the software window system of
// platform/software_window_system.h, with the same names, types and pixel
// rules. Every picture is written once, against these names.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include "platform/software_window_system.h"
#endif
