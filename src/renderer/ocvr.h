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

#ifdef __cplusplus
}
#endif
