#version 120
// The renderer's one fragment stage. The source texture is on unit 0 (the sampler is never set,
// so it reads unit 0). While iFilterEnable is 1 the picture settings apply: a 3x3 sharpening
// kernel over fOffset texel steps, brightness (0.5 neutral) as an offset, contrast and
// saturation (1 neutral) about mid-grey and grey, then the colour gains. fAlpha always scales
// alpha. While iFlagLine is 1 the fragment is the flat line colour vColor.
// The renderer builds each pass's program from this source with the ZSS_ switches below set to
// 0 or 1; a switch at 0 leaves out a path whose enabling uniform (or, for the sharpening, the
// identity kernel) the pass holds off. With every switch at 1 this is the whole stage.
// While iYuvEnable is 1 the source is a planar YUV frame: luma on unit 0, the chroma planes on
// units 1 and 2 (sTextureU, sTextureV), turned into RGB by mYuvToRgb (samples as fractions of
// 255, the offset in the last column) wherever the frame is sampled.
// While iCoordsOut is 1 the fragment is where this pass samples the frame and how much of it
// shows: (u, v, the alpha the blend would take, 1), for a float target that the CPU stitch
// reads as its map.
#ifndef ZSS_VARIANT
#define ZSS_COORDS 1
#define ZSS_YUV 1
#define ZSS_LINE 1
#define ZSS_FILTER 1
#define ZSS_SHARPEN 1
#define ZSS_GAINS 1
#define ZSS_DUAL_LENS 1
#define ZSS_ANGLE 1
#define ZSS_FLAT_TURN 1
#endif

uniform sampler2D sTexture;

#if ZSS_YUV
uniform int iYuvEnable;
uniform sampler2D sTextureU;
uniform sampler2D sTextureV;
uniform mat4 mYuvToRgb;
#endif

vec4 sampleFrame(vec2 uv) {
#if ZSS_YUV
    if (iYuvEnable == 1) {
        vec4 yuv = vec4(texture2D(sTexture, uv).r, texture2D(sTextureU, uv).r,
                        texture2D(sTextureV, uv).r, 1.0);
        return vec4(clamp((mYuvToRgb * yuv).rgb, 0.0, 1.0), 1.0);
    }
#endif
    return texture2D(sTexture, uv);
}

uniform float fSharpness[9];
uniform float fOffset[18];
uniform float fBrightness;
uniform float fContrast;
uniform float fSaturation;
uniform float fColorR;
uniform float fColorG;
uniform float fColorB;
uniform float fAlpha;
uniform int iFilterEnable;
uniform int iFlagLine;
uniform vec4 vColor;
#if ZSS_COORDS
uniform int iCoordsOut;
#endif

varying vec3 vTextureCoord;

// The flat equirectangular picture (iEffectMode 3) under the stabilising rotation
// (iEqrectRotateEnable 1): each lookup's direction is turned as the sphere views turn their
// mesh, so both show the same scene. Directions only: the shift has no meaning on a flat picture.
// Texture (s, t) stands for the sphere mesh's point at longitude -2 pi s, latitude pi (t - 0.5).
uniform int iEqrectRotateEnable;
uniform int iEffectMode;

#if ZSS_FLAT_TURN
// The rotation's images of the axes (the vertex stage's, the same for every vertex).
varying vec3 vFlatTurnX;
varying vec3 vFlatTurnY;
varying vec3 vFlatTurnZ;

const float kTwoPi = 6.28318530717959;

vec2 turnedFlatCoord(vec2 st) {
    float lon = -kTwoPi * st.x;
    float lat = 3.14159265358979 * (st.y - 0.5);
    vec3 seen = vec3(cos(lat) * cos(lon), sin(lat), cos(lat) * sin(lon));
    // The mesh point the rotation brings to this direction: the transposed rotation's image.
    vec3 p = vec3(dot(vFlatTurnX, seen), dot(vFlatTurnY, seen), dot(vFlatTurnZ, seen));
    float s = fract(-atan(p.z, p.x) / kTwoPi);
    float t = 0.5 + asin(clamp(p.y, -1.0, 1.0)) / 3.14159265358979;
    return vec2(s, t);
}
#endif

// Stitching: the lens being drawn fades out across the seam by its angle from the lens axis,
// fStitchPos the seam centre and fTranceAngle its width, both in degrees. The dual-lens stitch
// (iCalcPosInShader 1) gets the angle as the third coordinate; the two-camera stitches carry
// 810 plus the angle there while iAngleEnable is 1. iCropSide 1 or 2 draws one lens alone,
// opaque inside its circle. fWbCoef holds the colour-matching gains, red, green, blue per lens.
uniform int iCalcPosInShader;
uniform int iCalcSide;
uniform int iCropSide;
uniform int iType;
uniform int iAngleEnable;
uniform int iWbCoefEnable;
uniform float fWbCoef[6];
uniform float fStitchPos;
uniform float fTranceAngle;

// Half the field of view of one dual-lens camera lens, in degrees (0 when the type is unknown).
float halfAngle(bool is235, int type) {
    if (type == 1) return 107.0;
    if (type == 2) return 117.5;
    if (type == 3) return is235 ? 117.5 : 77.252;
    if (type == 4) return is235 ? 120.0 : 81.441;
    if (type == 5) return is235 ? 113.5 : 72.5;
    if (type == 6) return is235 ? 122.0 : 80.5;
    return 0.0;
}

float seamFade(float angle) {
    float halfWidth = max(fTranceAngle, 0.01) * 0.5;
    return 1.0 - smoothstep(fStitchPos - halfWidth, fStitchPos + halfWidth, angle);
}

float stitchAlpha() {
    float angle = vTextureCoord.z;
#if ZSS_DUAL_LENS
    if (iCalcPosInShader == 1) {
        bool is235 = iCalcSide == 235;
        float inside = angle <= halfAngle(is235, iType) ? 1.0 : 0.0;
        // The 235 lens lies underneath; the 155 lens, drawn over it, makes the seam.
        if (iCropSide != 0 || is235) {
            return inside;
        }
        return inside * seamFade(angle);
    }
#endif
#if ZSS_ANGLE
    if (iAngleEnable == 1 && angle >= 810.0) {
        return seamFade(angle - 810.0);
    }
#endif
    return 1.0;
}


vec3 lensGains() {
    if (iCalcPosInShader == 1 && iCalcSide == 235) {
        return vec3(fWbCoef[3], fWbCoef[4], fWbCoef[5]);
    }
    return vec3(fWbCoef[0], fWbCoef[1], fWbCoef[2]);
}

void main() {
#if ZSS_LINE
    if (iFlagLine == 1) {
        gl_FragColor = vColor;
        return;
    }
#endif
    vec2 uv = vTextureCoord.xy;
#if ZSS_FLAT_TURN
    if (iEqrectRotateEnable == 1 && iEffectMode == 3) {
        uv = turnedFlatCoord(uv);
    }
#endif
#if ZSS_COORDS
    if (iCoordsOut == 1) {
        gl_FragColor = vec4(uv, fAlpha * stitchAlpha(), 1.0);
        return;
    }
#endif
    vec4 colour = sampleFrame(uv);
#if ZSS_FILTER
    if (iFilterEnable == 1) {
        vec3 sharpened = colour.rgb;
#if ZSS_SHARPEN
        // Sharpness level 0 sends the identity kernel: one tap is the same picture.
        if (fSharpness[4] != 1.0 || fSharpness[0] != 0.0) {
            sharpened = vec3(0.0);
            for (int i = 0; i < 9; ++i) {
                vec2 offset = vec2(fOffset[2 * i], fOffset[2 * i + 1]);
                sharpened += fSharpness[i] * sampleFrame(uv + offset).rgb;
            }
        }
#endif
        vec3 rgb = sharpened + vec3(fBrightness - 0.5);
        rgb = (rgb - 0.5) * fContrast + 0.5;
        float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
        rgb = mix(vec3(grey), rgb, fSaturation);
        rgb *= vec3(fColorR, fColorG, fColorB);
        colour = vec4(clamp(rgb, 0.0, 1.0), colour.a);
    }
#endif
#if ZSS_GAINS
    if (iWbCoefEnable == 1) {
        colour.rgb = clamp(colour.rgb * lensGains(), 0.0, 1.0);
    }
#endif
    gl_FragColor = vec4(colour.rgb, colour.a * fAlpha * stitchAlpha());
}
