/*
 * surface_live_objects.h - how many drawing objects of the software window
 * system are alive, for the library's own tests, which check with it that
 * nothing is left behind. Not a public header: hosts have no use for it.
 * The shared library exports it for the C tests that link it.
 */
#ifndef SURFACE_LIVE_OBJECTS_H
#define SURFACE_LIVE_OBJECTS_H

#include "surface_window.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Device contexts taken and not released, plus memory contexts, bitmaps,
 * pens and brushes created and not deleted. Stock objects and windows are
 * not counted. */
SURFACE_WINDOW_API int CountLiveSurfaceObjects(void);

#ifdef __cplusplus
}
#endif

#endif /* SURFACE_LIVE_OBJECTS_H */
