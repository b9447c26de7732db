#version 120
// The renderer's one vertex stage. Positions are transformed by projection x model-view;
// texture coordinates (u, v, w) by the texture matrix, w passed on untouched. Sphere views may
// turn their mesh by the stabilising rotation first.
// The renderer builds each pass's program from this source with the ZSS_ switches below set to
// 0 or 1; a switch at 0 leaves out a path whose enabling uniform the pass holds at 0 (for the
// rolling-shutter rows: a table of identities). With every switch at 1 this is the whole stage.
#ifndef ZSS_VARIANT
#define ZSS_DUAL_LENS 1
#define ZSS_LITTLE_PLANET 1
#define ZSS_EQ_ROTATE 1
#define ZSS_ROLLING_SHUTTER 1
#define ZSS_FLAT_TURN 1
#endif

attribute vec4 aPosition;
attribute vec3 aTextureCoord;

uniform mat4 projectionMat;
uniform mat4 modelViewMat;
uniform mat4 uSTMatrix;
uniform mat4 mEqRotateMat;
uniform int iEqrectRotateEnable;

varying vec3 vTextureCoord;
#if ZSS_FLAT_TURN
// The stabilising rotation's images of the axes, for the flat picture's fragment stage.
varying vec3 vFlatTurnX;
varying vec3 vFlatTurnY;
varying vec3 vFlatTurnZ;
#endif

// Dual-lens stitch (iCalcPosInShader 1): the flat grid over the output picture, longitude
// (x + 1) pi and latitude y pi / 2; aTextureCoord holds each vertex's rolling-shutter row
// (x for the 235-degree lens, y for the 155-degree lens). The lens seen through calcPosMat1
// gives the angle from its axis and the place in its circle: the 155 lens in the left half of
// the frame looks at latitude +90, the 235 lens in the right half at latitude -90. The output
// is (u, v, angle from the lens axis in degrees).
uniform int iCalcPosInShader;
uniform int iCalcSide;
uniform int iType;
uniform int iCalibEnable;
uniform float fPan;
uniform float fTilt;
uniform float fZoom;
uniform mat4 calcPosMat1;
uniform mat4 RSCompLUT[128];

// Little planets (iEffectMode 1 and 2): the turned sphere point seen from the sphere's centre is
// projected stereographically, effect 1 with the view direction (-z) in the middle, effect 2
// with the opposite one, scaled by fLittlePlanet2f and squeezed by the aspect. Points next to
// the projection pole would go to infinity; they are clipped.
uniform int iEffectMode;
uniform float fLittlePlanet2f;
uniform float fLittlePlanetAspectRatio;

vec4 littlePlanet(vec4 clip) {
    vec3 n = normalize(clip.xyz);
    float z = iEffectMode == 1 ? -n.z : n.z;
    float mirror = iEffectMode == 1 ? 1.0 : -1.0;
    float denominator = 1.0 + z;
    vec2 projected = vec2(mirror * n.x, n.y) / max(denominator, 1e-4);
    float aspect = fLittlePlanetAspectRatio > 0.0 ? fLittlePlanetAspectRatio : 1.0;
    vec2 ndc = fLittlePlanet2f * projected * vec2(1.0 / aspect, 1.0);
    return vec4(ndc, denominator < 0.02 ? 2.0 : 0.0, 1.0);
}

const float kPi = 3.14159265358979;

// Radius in the image circle at angle t (radians) of one lens model, capped at 1.
float lensRadius(int model, float t) {
    float a1; float a2; float a3; float a4; float a5; float a6;
    if (model == 1) {
        a1 = 0.379304210704049; a2 = 0.0126343541596725; a3 = -0.00163057541794842;
        a4 = 0.0739231778879912; a5 = -0.0282768400561508; a6 = 0.0;
    } else if (model == 3) {
        a1 = 0.7498329256; a2 = 0.0330198955; a3 = -0.0302320568;
        a4 = -0.0189986384; a5 = 0.0365695882; a6 = -0.0162125192;
    } else if (model == 4) {
        a1 = 0.5725551818; a2 = 0.0538505781; a3 = -0.1351055998;
        a4 = 0.1241105261; a5 = -0.056353852; a6 = 0.0082406815;
    } else if (model == 5) {
        a1 = 0.7375467953; a2 = 0.0141403083; a3 = -0.0012648786;
        a4 = -0.0355229445; a5 = 0.0193804697; a6 = -0.0049533901;
    } else if (model == 6) {
        a1 = 0.5658878243; a2 = 0.0218843262; a3 = -0.0564788883;
        a4 = 0.033356668; a5 = -0.0126638107; a6 = 0.0011818128;
    } else if (model == 7) {
        a1 = 0.8420556301; a2 = 0.0366362909; a3 = -0.064691645;
        a4 = 0.019605945; a5 = -0.0196245193; a6 = 0.0046109052;
    } else if (model == 8) {
        a1 = 0.5973372768; a2 = 0.0992255381; a3 = -0.2543687837;
        a4 = 0.2524035902; a5 = -0.1270548543; a6 = 0.0230556865;
    } else if (model == 9) {
        a1 = 0.7445276017; a2 = 0.0235215462; a3 = -0.0261017583;
        a4 = -0.0042020489; a5 = 0.000718254; a6 = -0.0010633396;
    } else if (model == 10) {
        a1 = 0.5665395344; a2 = 0.0523859296; a3 = -0.1179690467;
        a4 = 0.0933620345; a5 = -0.0399302168; a6 = 0.0055985309;
    } else {
        a1 = 0.37676829844; a2 = -0.004885705144; a3 = 0.306492652948;
        a4 = -0.319517577533; a5 = 0.14192666141; a6 = -0.025442705099;
    }
    float r = t * (a1 + t * (a2 + t * (a3 + t * (a4 + t * (a5 + t * a6)))));
    return clamp(r, 0.0, 1.0);
}

// Lens model of the lens on this side for the engine camera type (0 when the type is unknown).
int lensModel(bool is235, int type) {
    if (type == 1) return 1;
    if (type == 2) return 2;
    if (type == 3) return is235 ? 4 : 3;
    if (type == 4) return is235 ? 6 : 5;
    if (type == 5) return is235 ? 8 : 7;
    if (type == 6) return is235 ? 10 : 9;
    return 0;
}

vec3 dualLensCoord() {
    bool is235 = iCalcSide == 235;
    float lon = (aPosition.x + 1.0) * kPi;
    float lat = aPosition.y * kPi * 0.5;
    vec4 d = vec4(sin(lon) * cos(lat), sin(lat), cos(lon) * cos(lat), 0.0);
#if ZSS_ROLLING_SHUTTER
    // The sensor row band of this vertex, between two neighbouring table rows.
    float row = clamp(is235 ? aTextureCoord.x : aTextureCoord.y, 0.0, 127.0);
    int r0 = int(floor(row));
    int r1 = int(min(float(r0 + 1), 127.0));
    d = mix(RSCompLUT[r0] * d, RSCompLUT[r1] * d, row - float(r0));
#endif
    vec3 l = (calcPosMat1 * d).xyz;
    float theta;
    float phi;
    if (is235) {
        theta = atan(length(l.xy), l.z);
        phi = atan(-l.y, -l.x);
    } else {
        theta = atan(length(l.xy), -l.z);
        phi = atan(-l.y, l.x);
    }
    int model = lensModel(is235, iType);
    float r = model == 0 ? 0.0 : lensRadius(model, theta);
    vec2 centre = vec2(is235 ? 0.75 : 0.25, 0.5);
    vec2 offset = vec2(0.0);
    if (is235 && iCalibEnable == 1) {
        offset = vec2(fPan, fTilt);
        if (fZoom > 0.0) {
            r /= fZoom;
        }
    }
    vec2 uv = centre + offset + vec2(0.25 * r * cos(phi), -0.5 * r * sin(phi));
    return vec3(uv, degrees(theta));
}

// A lens mesh's calibration (iCalibEnable 1 off the dual-lens path): the lookup turns by fRoll
// and its radius scales by 1 / fZoom about the circle's centre vCalibCentre.xy (mesh
// coordinates, whose v grows up the lens picture), so a positive roll turns the lens's picture
// clockwise as seen. The pan and tilt offset then moves the lookup in texture units, as on the
// dual-lens path.
uniform float fRoll;
uniform vec4 vCalibCentre;

vec2 calibratedLens(vec2 lens) {
    vec2 d = lens - vCalibCentre.xy;
    float c = cos(fRoll);
    float s = sin(fRoll);
    d = vec2(c * d.x - s * d.y, s * d.x + c * d.y);
    if (fZoom > 0.0) {
        d /= fZoom;
    }
    return vCalibCentre.xy + d;
}

vec4 stabilised(vec4 position) {
    position = mEqRotateMat * position;
    return position;
}

void main() {
    vec4 position = aPosition;
#if ZSS_EQ_ROTATE
    // The flat picture (effect 3) is turned in the fragment stage: its strip stays flat.
    if (iEqrectRotateEnable == 1 && iEffectMode != 3) {
        position = stabilised(position);
    }
#endif
#if ZSS_FLAT_TURN
    vFlatTurnX = stabilised(vec4(1.0, 0.0, 0.0, 0.0)).xyz;
    vFlatTurnY = stabilised(vec4(0.0, 1.0, 0.0, 0.0)).xyz;
    vFlatTurnZ = stabilised(vec4(0.0, 0.0, 1.0, 0.0)).xyz;
#endif
    gl_Position = projectionMat * modelViewMat * position;
#if ZSS_LITTLE_PLANET
    if (iEffectMode == 1 || iEffectMode == 2) {
        gl_Position = littlePlanet(gl_Position);
    }
#endif
#if ZSS_DUAL_LENS
    if (iCalcPosInShader == 1) {
        vTextureCoord = dualLensCoord();
        return;
    }
#endif
    vec2 lens = aTextureCoord.xy;
    if (iCalibEnable == 1) {
        lens = calibratedLens(lens);
    }
    vec4 st = uSTMatrix * vec4(lens, 0.0, 1.0);
    if (iCalibEnable == 1) {
        st.xy += vec2(fPan, fTilt);
    }
    vTextureCoord = vec3(st.xy, aTextureCoord.z);
}
