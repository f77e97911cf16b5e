// Fault injection for tests: the software window system can be made to
// refuse one creation of a device context, memory context, bitmap, pen or
// brush, as a real window system does when its resources run out.
#pragma once

// Makes the creation that comes `skip` creations from now fail (0: the
// next one); a negative value fails none. Only that one creation fails.
// Windows and stock objects are not counted.
void SurfaceFailCreationAfter(long skip) noexcept;

// Creations counted since the library was loaded.
long SurfaceCreationsMade() noexcept;
