#pragma once
// The renderer's shader programs. Each is written once; Compile puts the version line in front
// (GLSL 330 core on desktop, GLSL 300 es on phones and ES contexts), so one text serves both.

#include <epoxy/gl.h>

#include <string>

namespace arena {

enum class GlShader { Mesh, Blob, Particle, Ui };

/// A linked program, or 0 with `error` holding the compiler's log.
GLuint CompileGlShader(GlShader which, bool gles, std::string* error);

}  // namespace arena
