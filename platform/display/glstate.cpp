/*
 * Keeps a copy of the OpenGL state last set and calls OpenGL only when a requested value differs
 * from that copy. The comparison holds only while every such change on the context goes through
 * these methods, since a direct call would leave the copy stale and a needed bind would be
 * skipped. Deletions therefore also correct the copy.
 */
#include "platform/display/glstate.h"

namespace display {

GlBindings::GlBindings(QOpenGLExtraFunctions* functions) : f_(functions)
{
    f_->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f_->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Zero matches the initial unpackRowLength_, so the first comparison in UnpackRowLength is
    // true to the context.
    f_->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    f_->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // The device draws without depth and without blending, always.
    f_->glDisable(GL_DEPTH_TEST);
    f_->glDisable(GL_BLEND);
}

void GlBindings::UseProgram(unsigned program)
{
    if (program_ == program)
        return;
    f_->glUseProgram(program);
    program_ = program;
}

void GlBindings::BindDrawFramebuffer(unsigned framebuffer)
{
    if (drawFramebuffer_ == framebuffer)
        return;
    f_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    drawFramebuffer_ = framebuffer;
}

void GlBindings::BindReadFramebuffer(unsigned framebuffer)
{
    if (readFramebuffer_ == framebuffer)
        return;
    f_->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    readFramebuffer_ = framebuffer;
}

void GlBindings::Viewport(int width, int height)
{
    // The remembered size starts at -1 by -1, so the first real size always reaches OpenGL.
    if (viewportWidth_ == width && viewportHeight_ == height)
        return;
    f_->glViewport(0, 0, width, height);
    viewportWidth_ = width;
    viewportHeight_ = height;
}

void GlBindings::BindVertexArray(unsigned vertexArray)
{
    if (vertexArray_ == vertexArray)
        return;
    f_->glBindVertexArray(vertexArray);
    vertexArray_ = vertexArray;
}

void GlBindings::BindTexture(int unit, unsigned texture)
{
    // An ignored unit leaves the previously active one active; textures_ has no slot for it.
    if (unit < 0 || unit >= kUnits)
        return;
    // The unit is made active even when it holds the texture already: a copy into the texture
    // that follows goes to the active unit's texture.
    if (activeUnit_ != unit) {
        f_->glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        activeUnit_ = unit;
    }
    if (textures_[unit] == texture)
        return;
    f_->glBindTexture(GL_TEXTURE_2D, texture);
    textures_[unit] = texture;
}

void GlBindings::UnpackRowLength(int pixels)
{
    // Counted in pixels, not bytes: rows 1024 bytes apart with 4-byte pixels need 256. The value
    // stays for later uploads until changed; 0 means tightly packed rows.
    if (unpackRowLength_ == pixels)
        return;
    f_->glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels);
    unpackRowLength_ = pixels;
}

void GlBindings::DeleteTexture(unsigned texture)
{
    if (!texture)
        return;
    f_->glDeleteTextures(1, &texture);
    // One texture may sit on several units, so the search does not stop at the first match. If 7
    // stayed remembered, a new texture named 7 would never be bound.
    for (unsigned& bound : textures_)
        if (bound == texture)
            bound = 0;
}

void GlBindings::DeleteFramebuffer(unsigned framebuffer)
{
    if (!framebuffer)
        return;
    f_->glDeleteFramebuffers(1, &framebuffer);
    if (drawFramebuffer_ == framebuffer)
        drawFramebuffer_ = 0;
    // Not an else: one framebuffer can be bound for both drawing and reading.
    if (readFramebuffer_ == framebuffer)
        readFramebuffer_ = 0;
}

void GlBindings::DeleteProgram(unsigned program)
{
    if (!program)
        return;
    // A program in use would live on until replaced: stop using it first.
    if (program_ == program)
        UseProgram(0);
    f_->glDeleteProgram(program);
}

void GlBindings::DeleteVertexArray(unsigned vertexArray)
{
    if (!vertexArray)
        return;
    f_->glDeleteVertexArrays(1, &vertexArray);
    if (vertexArray_ == vertexArray)
        vertexArray_ = 0;
}

void GlBindings::DeleteBuffer(unsigned buffer)
{
    // Buffer bindings are not remembered here, so nothing needs resetting.
    if (buffer)
        f_->glDeleteBuffers(1, &buffer);
}

} // namespace display
