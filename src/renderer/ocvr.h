#pragma once
/* The renderer's flat C interface: records exchanged with the host and the ocvr_ functions over
 * an opaque handle. Every function checks its handle first and answers 0 for a null one.
 * Thread rule: one handle is used by one thread at a time; the host serialises its calls. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The view record of one expand mode. Angles in degrees. */
typedef struct ocvr_parameter_all_t {
    float pan;
    float tilt;
    float zoom; /* a magnification, or a field of view in degrees for some modes */
    float roll;
    float reserved1;
    float reserved2;
    float reserved3;
    float posx; /* view position, fractions of the view */
    float posy;
    float reserved4;
} ocvr_parameter_all_t;

/* The capture record: the same layout, a heap copy owned by the caller between get and release. */
typedef ocvr_parameter_all_t ptzr_params_t;

typedef struct ocvr_factory_calib_t {
    float yaw; /* degrees */
    float roll;
    float pitch;
    float x;
    float y;
    float radius;
} ocvr_factory_calib_t;

typedef struct ocvr_stabilize_data_t {
    float qw;
    float qx;
    float qy;
    float qz;
    float sx;
    float sy;
    float sz;
} ocvr_stabilize_data_t;

typedef struct ocvr_vector3 {
    float x;
    float y;
    float z;
} ocvr_vector3;

/* One overlay box as the host describes it: view pixels from the top-left, sprite cells. */
typedef struct ocvr_osd_box_t {
    int32_t flags;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t texX;
    int32_t texY;
    int32_t cellWidth;
    int32_t cellHeight;
} ocvr_osd_box_t;

/* A box count followed by that many boxes. */
typedef struct ocvr_osd_information_t {
    int32_t count;
    ocvr_osd_box_t boxes[];
} ocvr_osd_information_t;

/* One box as drawn. */
typedef struct ocvr_osd_box_info_t {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t texX;
    int32_t texY;
    int32_t texWidth;
    int32_t texHeight;
} ocvr_osd_box_info_t;

/* The opaque renderer handle. */
typedef struct ocvr_handle_t ocvr_handle_t;

/* Results: 1 success, 0 failure (a refused value leaves the old one), unless said otherwise.
 * Angles are degrees. Sizes are at most 32767 per side. The host context is a
 * platform::GlContext*; a pixel buffer is a platform::PixelBuffer* of 32-bit BGRA. Functions that
 * draw make the handle's context current and locked and restore the caller's context after. */

/* Opening and sizes. ocvr_open answers null when the context is unusable or the shader program
 * cannot be built. ocvr_set_display also sizes the context's drawable. */
ocvr_handle_t* ocvr_open(void* context, int32_t inputBufferCount);
int32_t ocvr_close(ocvr_handle_t* handle);
int32_t ocvr_set_input(ocvr_handle_t* handle, int32_t type, int32_t width, int32_t height);
int32_t ocvr_set_display(ocvr_handle_t* handle, int32_t width, int32_t height);
/* Both answer the previous output enable flag. ocvr_enable_output(h, 0) also drops what only
 * the CPU output of an export holds (ocvr_render_planar's map, buffers and workers). */
int32_t ocvr_set_output(ocvr_handle_t* handle, int32_t enable, int32_t width, int32_t height);
int32_t ocvr_enable_output(ocvr_handle_t* handle, int32_t enable);

/* Mode and view records. A mode the engine does not know installs the pass-through view and
 * keeps the previous mode; a mode whose view cannot be built answers 0 and keeps the old view. */
int32_t ocvr_set_mode(ocvr_handle_t* handle, int32_t mode, int32_t force);
int32_t ocvr_get_mode(ocvr_handle_t* handle, int32_t* mode);
int32_t ocvr_get_view(ocvr_handle_t* handle, float* pan, float* tilt, float* zoom);
int32_t ocvr_set_param_all(ocvr_handle_t* handle, const ocvr_parameter_all_t* record);
int32_t ocvr_get_param_all(ocvr_handle_t* handle, ocvr_parameter_all_t* record);
int32_t ocvr_set_default(ocvr_handle_t* handle);
int32_t ocvr_set_default_all(ocvr_handle_t* handle);
int32_t ocvr_set_zoom_default(ocvr_handle_t* handle);
int32_t ocvr_set_crop(ocvr_handle_t* handle, float widthScale, float heightScale, float x, float y);
int32_t ocvr_reset_crop(ocvr_handle_t* handle);
int32_t ocvr_set_aspect_fixed(ocvr_handle_t* handle, float aspect);
int32_t ocvr_set_viewmode(ocvr_handle_t* handle, int32_t code);
int32_t ocvr_get_viewmode(ocvr_handle_t* handle, int32_t* code);
int32_t ocvr_set_effectmode(ocvr_handle_t* handle, int32_t mode);
int32_t ocvr_set_view_angle(ocvr_handle_t* handle, float x, float y, float zoom);
int32_t ocvr_get_view_angle(ocvr_handle_t* handle, float* x, float* y);

/* Capture records and gestures. */
int32_t ocvr_get_capture(ocvr_handle_t* handle, ptzr_params_t** capture);
int32_t ocvr_update_capture(ocvr_handle_t* handle, const ptzr_params_t* capture);
int32_t ocvr_release_capture(ptzr_params_t** capture);
int32_t ocvr_set_zoom_d(ocvr_handle_t* handle, ptzr_params_t* capture, float delta);
int32_t ocvr_set_ptr_d(ocvr_handle_t* handle, ptzr_params_t* capture, float pan, float tilt,
                       float roll);
int32_t ocvr_set_view_d(ocvr_handle_t* handle, ptzr_params_t* capture, int32_t x, int32_t y,
                        float zoom);
int32_t ocvr_set_position_d(ocvr_handle_t* handle, ptzr_params_t* capture, int32_t x, int32_t y);

/* Frames and rendering. ocvr_set_frame copies row by row and refuses a buffer that is not 32-bit
 * BGRA; a frame of another size than declared draws black. ocvr_render answers 0 when a
 * read-back render met a GL error or an incomplete target. */
int32_t ocvr_set_frame(ocvr_handle_t* handle, int32_t index, void* pixelBuffer);
/* The same for a planar YUV 4:2:0 platform::PixelBuffer* (a decoder's planes, its matrix and
 * range): kept as it is, uploaded as planes and turned into colours where it is drawn. Refuses a
 * buffer that is not planar. */
int32_t ocvr_set_frame_planar(ocvr_handle_t* handle, int32_t index, void* pixelBuffer);
int32_t ocvr_render(ocvr_handle_t* handle, int32_t index, void* readback, void* ring, void* pano,
                    int32_t show);
/* One step of the first frame's one-time work of the current expand mode (storage, each
 * program's first draw) for the frame set for index 0, nothing shown: answers 1 when it did a
 * step, 0 when none was left (none ever for most modes; none after a render drew a frame). A host
 * calls it in separate turns of its loop, until it answers 0, before the first ocvr_render of a
 * new mode, so that no one turn carries all of that work. */
int32_t ocvr_prepare(ocvr_handle_t* handle);
/* The output of the planar frame set for index 0 written into target, a planar YUV 4:2:0
 * platform::PixelBuffer* of the output size (BT.709, limited range), drawn on the CPU from the
 * view's own map: the same picture ocvr_render reads back, within a level. Answers 0, with
 * nothing written and nothing shown, where the view cannot (another projection or view, a
 * turned or rolling-shutter frame, the optical-flow seam, no planar frame): render then. */
int32_t ocvr_render_planar(ocvr_handle_t* handle, void* target);

/* Picture settings. */
int32_t ocvr_set_transparency(ocvr_handle_t* handle, float a, float b, float c);
int32_t ocvr_get_transparency(ocvr_handle_t* handle, float* a, float* b, float* c);
int32_t ocvr_set_filter(ocvr_handle_t* handle, int32_t level);
int32_t ocvr_set_brightness(ocvr_handle_t* handle, float value);
int32_t ocvr_set_contrast(ocvr_handle_t* handle, float value);
int32_t ocvr_set_saturation(ocvr_handle_t* handle, float value);
int32_t ocvr_set_color(ocvr_handle_t* handle, float red, float green, float blue);
int32_t ocvr_set_blending(ocvr_handle_t* handle, int32_t selector);
int32_t ocvr_set_blend_ext(ocvr_handle_t* handle, int32_t flag);

/* Lens, stitching and motion data. A custom radius at or below 0 is refused. */
int32_t ocvr_set_camera_type(ocvr_handle_t* handle, int32_t type);
int32_t ocvr_set_pan(ocvr_handle_t* handle, int32_t lens, float value);
int32_t ocvr_set_tilt(ocvr_handle_t* handle, int32_t lens, float value);
int32_t ocvr_set_zoom(ocvr_handle_t* handle, int32_t lens, float value);
int32_t ocvr_set_roll(ocvr_handle_t* handle, int32_t lens, float degrees);
int32_t ocvr_get_roll(ocvr_handle_t* handle, float* degrees, int32_t lens);
int32_t ocvr_set_custom_radius(ocvr_handle_t* handle, int32_t lens, float radius);
int32_t ocvr_set_stitching_offset(ocvr_handle_t* handle, float degrees);
int32_t ocvr_set_factory_calib(ocvr_handle_t* handle, const ocvr_factory_calib_t* calib);
int32_t ocvr_reset_color_matching(ocvr_handle_t* handle, int32_t flag);
int32_t ocvr_set_stabilize_data(ocvr_handle_t* handle, const ocvr_stabilize_data_t* data);
/* The 20 samples are kept by pointer: the host keeps them alive and unchanged while it draws. */
int32_t ocvr_set_rolling_shutter_data(ocvr_handle_t* handle, const ocvr_vector3* samples);
int32_t ocvr_set_optical_flow_stitch(ocvr_handle_t* handle, int32_t flag);

/* Side views (their contexts must share objects with the main one), overlay, stencil and
 * getters. The enable functions answer the previous enable flag. */
int32_t ocvr_add_small_ring(ocvr_handle_t* handle, void* context);
int32_t ocvr_add_small_pano(ocvr_handle_t* handle, void* context);
int32_t ocvr_set_small_ring(ocvr_handle_t* handle, int32_t enable, int32_t size);
int32_t ocvr_enable_small_ring(ocvr_handle_t* handle, int32_t enable);
int32_t ocvr_set_small_pano(ocvr_handle_t* handle, int32_t enable, int32_t width, int32_t height);
int32_t ocvr_enable_small_pano(ocvr_handle_t* handle, int32_t enable);
int32_t ocvr_get_output(ocvr_handle_t* handle, int32_t* width, int32_t* height);
int32_t ocvr_set_display_aspect(ocvr_handle_t* handle, float aspect);
int32_t ocvr_set_bitmap(ocvr_handle_t* handle, int32_t slot, int32_t width, int32_t height,
                        const uint8_t* rgba);
int32_t ocvr_set_osd_information(ocvr_handle_t* handle, const ocvr_osd_information_t* information);
int32_t ocvr_set_osd_status(ocvr_handle_t* handle, int32_t status, const int32_t* values,
                            float transparency);
int32_t ocvr_set_stencil(ocvr_handle_t* handle, int32_t flag);
int32_t ocvr_set_reverse(ocvr_handle_t* handle, int32_t flag);
int32_t ocvr_get_filter(ocvr_handle_t* handle, int32_t* level);
int32_t ocvr_get_brightness(ocvr_handle_t* handle, float* value);
int32_t ocvr_get_contrast(ocvr_handle_t* handle, float* value);
int32_t ocvr_get_saturation(ocvr_handle_t* handle, float* value);
int32_t ocvr_get_color(ocvr_handle_t* handle, float* red, float* green, float* blue);
int32_t ocvr_get_blending(ocvr_handle_t* handle, int32_t* selector);

#ifdef __cplusplus
}
#endif
