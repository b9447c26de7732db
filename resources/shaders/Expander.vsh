#version 120
// The renderer's one vertex stage. Positions are transformed by projection x model-view;
// texture coordinates (u, v, w) by the texture matrix, w passed on untouched. Sphere views may
// turn their mesh by the stabilising rotation first.

attribute vec4 aPosition;
attribute vec3 aTextureCoord;

uniform mat4 projectionMat;
uniform mat4 modelViewMat;
uniform mat4 uSTMatrix;
uniform mat4 mEqRotateMat;
uniform int iEqrectRotateEnable;

varying vec3 vTextureCoord;

void main() {
    vec4 position = aPosition;
    if (iEqrectRotateEnable == 1) {
        position = mEqRotateMat * position;
    }
    gl_Position = projectionMat * modelViewMat * position;
    vec4 st = uSTMatrix * vec4(aTextureCoord.xy, 0.0, 1.0);
    vTextureCoord = vec3(st.xy, aTextureCoord.z);
}
