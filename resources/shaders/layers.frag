#version 330
// Blends the four display layers of one pixel: video (bottom), arena, track, contour (top).
// A layer is present where its red, green or blue is non-zero (alpha is not looked at); each
// present layer X is laid over what lies below it as below * Cx + X * (1 - Cx), on all four
// channels. Each output pixel blends exactly the layer texels under it: the display quad gives
// all four texture-coordinate sets the pixel's own coordinates, and the layers are sampled
// without filtering, so the texel under the pixel centre is the one they name.

uniform sampler2D m_pStageTexture;
uniform sampler2D m_pTrTexture;
uniform sampler2D m_pArenaTexture;
uniform sampler2D m_pContTexture;
uniform float m_fCoeffCont;
uniform float m_fCoeffAr;
uniform float m_fCoeffTr;

in vec2 vTexVideo;
in vec2 vTexTrack;
in vec2 vTexArena;
in vec2 vTexContour;

layout(location = 0) out vec4 fragColor;

bool present(vec4 p)
{
    return p.r != 0.0 || p.g != 0.0 || p.b != 0.0;
}

void main()
{
    vec4 s = texture(m_pStageTexture, vTexVideo);
    vec4 t = texture(m_pTrTexture, vTexTrack);
    vec4 a = texture(m_pArenaTexture, vTexArena);
    vec4 c = texture(m_pContTexture, vTexContour);
    // Laid over one another from the bottom up. An absent layer gets the weight 1.0, which keeps
    // what lies below exactly (its own colour is multiplied by 0). Expanded, this is the table of
    // the eight cases: e.g. all three present give
    // s*Cc*Ca*Ct + a*(1-Ca)*Cc*Ct + t*Cc*(1-Ct) + c*(1-Cc).
    float ka = present(a) ? m_fCoeffAr : 1.0;
    float kt = present(t) ? m_fCoeffTr : 1.0;
    float kc = present(c) ? m_fCoeffCont : 1.0;
    vec4 r = s * ka + a * (1.0 - ka);
    r = r * kt + t * (1.0 - kt);
    r = r * kc + c * (1.0 - kc);
    fragColor = r;
}
