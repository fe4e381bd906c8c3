/*
 * Reads an 8-bit stencil image on an OpenGL ES context by drawing eight full-viewport passes into
 * a scratch RGBA8 framebuffer that shares the caller's depth-stencil renderbuffer. Each pass lets
 * only the pixels whose stencil has one given bit set through, and writes that bit's value into
 * red. Additive blending sums the passes, so red ends up equal to the stencil value. The four
 * bindings queried at the start are put back at the end, and every object made here is deleted.
 */
#include "d3d9/StencilReadback.h"

#include <GlApi.h>

namespace d3d9 {
namespace {

// A triangle covering the viewport, made from the vertex number alone (no vertex data), and a
// colour of one bit's value in red.
const char* const kVertex =
    "#version 300 es\n"
    "void main() {\n"
    "    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0;\n"
    "    gl_Position = vec4(corner, 0.0, 1.0);\n"
    "}\n";
// Writing bit/255 makes the 8-bit normalized red channel store the integer bit; alpha is saturated
// and plays no part.
const char* const kFragment = "#version 300 es\n"
                              "precision highp float;\n"
                              "uniform float uBit;\n"
                              "out vec4 colour;\n"
                              "void main() { colour = vec4(uBit / 255.0, 0.0, 0.0, 1.0); }\n";

// Hands back the compiled shader's name for the caller to attach and then delete.
GLuint Compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

} // namespace

std::vector<std::uint8_t> ReadStencilThroughColour(std::uint32_t depthStencil, int width, int height) {
    // Saved here because binding GL_FRAMEBUFFER below replaces both the draw and the read binding.
    GLint program = 0, vertexArray = 0, drawFramebuffer = 0, readFramebuffer = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);

    GLuint colour = 0, framebuffer = 0, vertexArrayless = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    // Same size as the stencil so that, under WebGL 2, the framebuffer is complete.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    // Depth testing is turned off below, so only the stencil of this attachment decides what is
    // drawn.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    // The vertex shader reads no attributes, so an empty vertex array is enough, and the caller's
    // stays untouched.
    glGenVertexArrays(1, &vertexArrayless);
    glBindVertexArray(vertexArrayless);

    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertex),
                 fragment = Compile(GL_FRAGMENT_SHADER, kFragment);
    const GLuint bits = glCreateProgram();
    glAttachShader(bits, vertex);
    glAttachShader(bits, fragment);
    glLinkProgram(bits);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    glUseProgram(bits);
    const GLint bitValue = glGetUniformLocation(bits, "uBit");

    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    // The sum starts from zero at every pixel.
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    // ONE, ONE adds each pass to the sum already in the colour buffer.
    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
    glEnable(GL_STENCIL_TEST);
    // KEEP leaves the stencil unchanged, so reading it has no side effect.
    glStencilOpSeparate(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_KEEP);
    for (GLuint bit = 1; bit < 256; bit <<= 1) {
        // The test passes where (stencil & bit) == bit. For a stencil of 5, the passes for 1 and 4
        // pass, and red sums to 5.
        glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_EQUAL, static_cast<GLint>(bit), bit);
        glUniform1f(bitValue, static_cast<float>(bit));
        // Vertex IDs 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3): one triangle covering all of clip
        // space.
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<std::uint8_t> values(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = pixels[i * 4];

    glUseProgram(static_cast<GLuint>(program));
    glDeleteProgram(bits);
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    glDeleteVertexArrays(1, &vertexArrayless);
    // The two bindings are restored separately, since each may have differed.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    return values;
}

} // namespace d3d9
