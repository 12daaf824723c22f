#include "engine/platform/sdl/gl_shaders.h"

#include <vector>

namespace arena {

namespace {

// Attribute locations are fixed in the text (both dialects allow it for vertex inputs), so
// vertex arrays are set up without asking the program.

// The first line of every stage, by dialect; ES needs a default float precision.
constexpr const char* kDesktopPrelude = "#version 330 core\n";
constexpr const char* kEsPrelude = "#version 300 es\nprecision highp float;\n";

// What the fragment stages share, joined after the version line. discCoverage: how much of a
// round quad covers `corner` (-1..1 on both axes), full inside `edge` and fading to 0 at 1.
constexpr const char* kFragmentHelpers = R"(
float discCoverage(vec2 corner, float edge) {
    return 1.0 - smoothstep(edge, 1.0, length(corner));
}
)";

// Meshes, instanced: per instance a model matrix (locations 3-6) and a colour.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = uViewProjection * (iModel * vec4(aPosition, 1.0));
    vNormal = mat3(iModel) * aNormal;
    vUv = aUv;
    vColor = iColor;
}
)";
// Lambert with an ambient floor: one directional light, no specular.
constexpr const char* kMeshFragment = R"(
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
    vec4 base = texture(uTexture, vUv) * vColor;
    float diffuse = max(dot(normalize(vNormal), -uLightDirection), 0.0);
    fragColor = vec4(base.rgb * (uAmbient + uLightColor * diffuse), base.a);
}
)";

// Blob shadows: a dark disc on the ground per instance (centre x, y, z and radius; strength).
constexpr const char* kBlobVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iBlob;
layout(location = 2) in float iStrength;
uniform mat4 uViewProjection;
out vec2 vCorner;
out float vStrength;
void main() {
    vec3 p = vec3(iBlob.x + aCorner.x * iBlob.w, iBlob.y, iBlob.z + aCorner.y * iBlob.w);
    gl_Position = uViewProjection * vec4(p, 1.0);
    vCorner = aCorner;
    vStrength = iStrength;
}
)";
constexpr const char* kBlobFragment = R"(
in vec2 vCorner;
in float vStrength;
out vec4 fragColor;
void main() {
    fragColor = vec4(0.0, 0.0, 0.0, discCoverage(vCorner, 0.35) * vStrength);
}
)";

// Particles: camera-facing round quads (centre and size; colour).
constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iCentreSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec3 p = iCentreSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * (0.5 * iCentreSize.w);
    gl_Position = uViewProjection * vec4(p, 1.0);
    vCorner = aCorner;
    vColor = iColor;
}
)";
constexpr const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor.rgb, vColor.a * discCoverage(vCorner, 0.6));
}
)";

// UI: screen pixels, bottom-left origin; colour times texture (glyphs are white with coverage
// in alpha, and plain fills sample a white texel of the same atlas).
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform vec2 uScreenSize;
out vec4 vColor;
out vec2 vUv;
void main() {
    gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
    vColor = aColor;
    vUv = aUv;
}
)";
constexpr const char* kUiFragment = R"(
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

GLuint CompileStage(GLenum stage, const char* body, bool gles, std::string* error) {
    // The parts are joined by the compiler in this order: version line, shared helpers, the body.
    const char* parts[] = {gles ? kEsPrelude : kDesktopPrelude,
                           stage == GL_FRAGMENT_SHADER ? kFragmentHelpers : "", body};
    GLuint s = glCreateShader(stage);
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length) + 1);
        glGetShaderInfoLog(s, length, nullptr, log.data());
        if (error) *error = std::string(stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint CompileGlShader(GlShader which, bool gles, std::string* error) {
    const char* vertex = nullptr;
    const char* fragment = nullptr;
    switch (which) {
        case GlShader::Mesh: vertex = kMeshVertex, fragment = kMeshFragment; break;
        case GlShader::Blob: vertex = kBlobVertex, fragment = kBlobFragment; break;
        case GlShader::Particle: vertex = kParticleVertex, fragment = kParticleFragment; break;
        case GlShader::Ui: vertex = kUiVertex, fragment = kUiFragment; break;
    }
    GLuint vs = CompileStage(GL_VERTEX_SHADER, vertex, gles, error);
    if (!vs) return 0;
    GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragment, gles, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        if (error) *error = std::string("link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace arena
