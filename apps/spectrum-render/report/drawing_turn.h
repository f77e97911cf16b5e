// Cairo and the fonts it draws text with (one FreeType library and one
// cache of faces for the whole process) are shared by every thread that
// renders, and are not safe to use from several at once: pictures drawn
// with Cairo take turns. The analysis and the views, the long part of an
// item, run side by side; only the drawing of reports waits.
#pragma once

#include <mutex>

// Held while a picture is drawn with Cairo.
std::mutex& DrawingTurn();
