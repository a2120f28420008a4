// The bindings of a device's OpenGL context as its owner thread last set them, so that a task
// binds only what differs from the previous task. Every change of program, framebuffer,
// viewport, vertex array, texture unit, texture or unpack row length made by the device goes
// through here; an object the device deletes is forgotten (OpenGL unbinds a deleted texture,
// framebuffer or vertex array, and its name may come back for a new object).
//
// Texture units: 0-3 carry the samplers of the blend (and of the draw without a pixel shader),
// kStretchUnit the source of a stretch copy, kScratchUnit whatever a creation or an upload
// binds, so neither of those disturbs the blend's bindings.
//
// Threads: the owner thread only, with the device's context current.
#pragma once

#include <QOpenGLExtraFunctions>

namespace display {

class GlBindings {
public:
    static constexpr int kStretchUnit = 4;
    static constexpr int kScratchUnit = 5;
    static constexpr int kUnits = 6;

    // Takes the context's functions and sets the pixel-store state every transfer uses (rows
    // aligned to 4 bytes).
    explicit GlBindings(QOpenGLExtraFunctions* functions);

    QOpenGLExtraFunctions* F() const { return f_; }

    void UseProgram(unsigned program);
    void BindDrawFramebuffer(unsigned framebuffer);
    void BindReadFramebuffer(unsigned framebuffer);
    void Viewport(int width, int height);
    void BindVertexArray(unsigned vertexArray);
    void BindTexture(int unit, unsigned texture);
    void UnpackRowLength(int pixels);

    // The object is deleted (glDelete* is called here, and the bindings forget it).
    void DeleteTexture(unsigned texture);
    void DeleteFramebuffer(unsigned framebuffer);
    void DeleteProgram(unsigned program);
    void DeleteVertexArray(unsigned vertexArray);
    void DeleteBuffer(unsigned buffer);

private:
    QOpenGLExtraFunctions* f_;
    unsigned program_ = 0;
    unsigned drawFramebuffer_ = 0;
    unsigned readFramebuffer_ = 0;
    int viewportWidth_ = -1;
    int viewportHeight_ = -1;
    unsigned vertexArray_ = 0;
    int activeUnit_ = 0;
    unsigned textures_[kUnits] = {};
    int unpackRowLength_ = 0;
};

} // namespace display
