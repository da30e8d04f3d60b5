#pragma once

// What a frame's window is made for: the toolkit's own drawing, or OpenGL content beside it too.
enum class TFrameSurface { Raster, OpenGL };
