#pragma once
// The renderer's functions as one table, so a view calls the renderer through a value that tests
// can replace with a recorder that logs each call and passes it on to the real function.
// Thread rule: the table is immutable; the calls keep the renderer's own rules.

#include "renderer/ocvr.h"

// Every function of the table, without its "ocvr_" prefix, for X-macro users.
#define ZSS_OCVR_API_FUNCTIONS(X) \
    X(open)                       \
    X(close)                      \
    X(set_input)                  \
    X(set_display)                \
    X(set_output)                 \
    X(enable_output)              \
    X(set_mode)                   \
    X(get_mode)                   \
    X(get_view)                   \
    X(set_param_all)              \
    X(get_param_all)              \
    X(set_default)                \
    X(set_default_all)            \
    X(set_zoom_default)           \
    X(set_crop)                   \
    X(reset_crop)                 \
    X(set_aspect_fixed)           \
    X(set_viewmode)               \
    X(get_viewmode)               \
    X(set_effectmode)             \
    X(set_view_angle)             \
    X(get_view_angle)             \
    X(get_capture)                \
    X(update_capture)             \
    X(release_capture)            \
    X(set_zoom_d)                 \
    X(set_ptr_d)                  \
    X(set_view_d)                 \
    X(set_position_d)             \
    X(set_frame)                  \
    X(set_frame_planar)           \
    X(render)                     \
    X(prepare)                    \
    X(render_planar)              \
    X(set_transparency)           \
    X(get_transparency)           \
    X(set_filter)                 \
    X(set_brightness)             \
    X(set_contrast)               \
    X(set_saturation)             \
    X(set_color)                  \
    X(set_blending)               \
    X(set_blend_ext)              \
    X(set_camera_type)            \
    X(set_pan)                    \
    X(set_tilt)                   \
    X(set_zoom)                   \
    X(set_roll)                   \
    X(get_roll)                   \
    X(set_custom_radius)          \
    X(set_stitching_offset)       \
    X(set_factory_calib)          \
    X(reset_color_matching)       \
    X(set_stabilize_data)         \
    X(set_rolling_shutter_data)   \
    X(set_optical_flow_stitch)    \
    X(get_output)

namespace viewer {

struct OcvrApi {
#define ZSS_OCVR_API_MEMBER(name) decltype(&ocvr_##name) name;
    ZSS_OCVR_API_FUNCTIONS(ZSS_OCVR_API_MEMBER)
#undef ZSS_OCVR_API_MEMBER

    // The renderer itself.
    static const OcvrApi& real();
};

}  // namespace viewer
