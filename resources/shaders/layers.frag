#version 330
// Blends the four display layers of one pixel: video (bottom), arena, track, contour (top).
// A layer is present where its red, green or blue is non-zero (alpha is not looked at); each
// present layer X is laid over what lies below it as below * Cx + X * (1 - Cx), on all four
// channels. Each output pixel blends exactly the layer texels under it, read without filtering
// (the display quad gives all four texture-coordinate sets the pixel's own coordinates, so the
// texel under the pixel is the one they name).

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
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 s = texelFetch(m_pStageTexture, p, 0);
    vec4 t = texelFetch(m_pTrTexture, p, 0);
    vec4 a = texelFetch(m_pArenaTexture, p, 0);
    vec4 c = texelFetch(m_pContTexture, p, 0);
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
