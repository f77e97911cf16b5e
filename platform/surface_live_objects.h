/*
 * surface_live_objects.h - how many drawing objects of the software window
 * system are alive, for the library's own tests, which check with it that
 * nothing is left behind. Internal: no installed header declares it and
 * the shared library does not export it, so the tests that call it link
 * the static library or the library's objects.
 */
#ifndef SURFACE_LIVE_OBJECTS_H
#define SURFACE_LIVE_OBJECTS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Device contexts taken and not released, plus memory contexts, bitmaps,
 * pens and brushes created and not deleted. Stock objects and windows are
 * not counted. */
int CountLiveSurfaceObjects(void);

#ifdef __cplusplus
}
#endif

#endif /* SURFACE_LIVE_OBJECTS_H */
