#version 120
// The renderer's one fragment stage. The source texture is on unit 0 (the sampler is never set,
// so it reads unit 0). While iFilterEnable is 1 the picture settings apply: a 3x3 sharpening
// kernel over fOffset texel steps, brightness (0.5 neutral) as an offset, contrast and
// saturation (1 neutral) about mid-grey and grey, then the colour gains. fAlpha always scales
// alpha. While iFlagLine is 1 the fragment is the flat line colour vColor.

uniform sampler2D sTexture;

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

varying vec3 vTextureCoord;

void main() {
    if (iFlagLine == 1) {
        gl_FragColor = vColor;
        return;
    }
    vec2 uv = vTextureCoord.xy;
    vec4 colour = texture2D(sTexture, uv);
    if (iFilterEnable == 1) {
        vec3 sharpened = colour.rgb;
        // Sharpness level 0 sends the identity kernel: one tap is the same picture.
        if (fSharpness[4] != 1.0 || fSharpness[0] != 0.0) {
            sharpened = vec3(0.0);
            for (int i = 0; i < 9; ++i) {
                vec2 offset = vec2(fOffset[2 * i], fOffset[2 * i + 1]);
                sharpened += fSharpness[i] * texture2D(sTexture, uv + offset).rgb;
            }
        }
        vec3 rgb = sharpened + vec3(fBrightness - 0.5);
        rgb = (rgb - 0.5) * fContrast + 0.5;
        float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
        rgb = mix(vec3(grey), rgb, fSaturation);
        rgb *= vec3(fColorR, fColorG, fColorB);
        colour = vec4(clamp(rgb, 0.0, 1.0), colour.a);
    }
    gl_FragColor = vec4(colour.rgb, colour.a * fAlpha);
}
