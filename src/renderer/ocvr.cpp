// The flat interface over COGL. Every entry checks its handle, keeps exceptions inside, and
// turns the facade's answers into 1 and 0; the entries that issue GL calls run inside a scope
// that makes the handle's context current and locked and restores the caller's afterwards.

#include "renderer/ocvr.h"

#include <exception>
#include <memory>
#include <new>

#include "platform/GlContext.h"
#include "platform/Log.h"
#include "renderer/COGL.h"
#include "renderer/ExpanderException.h"

// What the host holds as an opaque pointer. The context is borrowed: nothing here deletes it, so
// the host must keep it alive until ocvr_close has returned.
struct ocvr_handle_t {
    renderer::COGL cogl;
    platform::GlContext* context = nullptr;
};

namespace {

using renderer::ExpanderParam;

// Runs the body and turns whatever it throws into a log line and the answer 0, since an exception
// must not cross the C interface into the host. The ExpanderException handler comes first so that
// both its reason and its name reach the log.
template <typename Body>
int32_t guarded(const char* name, Body&& body) {
    try {
        return body();
    } catch (const renderer::ExpanderException& error) {
        platform::Log::format("%s : %s (%s)", name, error.reason().c_str(), error.name().c_str());
    } catch (const std::exception& error) {
        platform::Log::format("%s : %s", name, error.what());
    } catch (...) {
        platform::Log::format("%s : unknown failure", name);
    }
    return 0;
}

// For the entries that draw: the context rule around the body.
template <typename Body>
int32_t withContext(ocvr_handle_t* handle, const char* name, Body&& body) {
    if (handle == nullptr || handle->context == nullptr) {
        return 0;
    }
    // The scope is built inside the guarded body, so a throw while switching contexts is caught as
    // well. When the body throws, unwinding ends the scope first, and the caller's context is back
    // before the handler logs.
    return guarded(name, [&]() -> int32_t {
        platform::GlContext::Scope scope(*handle->context);
        if (!scope.ok()) {
            return 0;
        }
        return body();
    });
}

// Dereferences the handle without a test, so each entry has to rule out null before calling it.
ExpanderParam& store(ocvr_handle_t* handle) {
    return handle->cogl.store();
}

// Any integer the host passes as a switch is compared with 0 on the way in; this is the way back
// out, for calls that answer a truth value.
int32_t flag(bool value) {
    return value ? 1 : 0;
}

}  // namespace

extern "C" {

// Creates the facade with the host's context current, because its initialisation needs GL. It has
// its own handlers instead of guarded, as it answers a pointer. The host owns the result and gives
// it back through ocvr_close.
ocvr_handle_t* ocvr_open(void* context, int32_t inputBufferCount) {
    auto* glContext = static_cast<platform::GlContext*>(context);
    if (glContext == nullptr) {
        return nullptr;
    }
    try {
        platform::GlContext::Scope scope(*glContext);
        if (!scope.ok()) {
            return nullptr;
        }
        // Declared after the scope, so it is destroyed before it: on an early return or a throw
        // the facade still finds the context current when it is torn down.
        auto handle = std::make_unique<ocvr_handle_t>();
        handle->context = glContext;
        try {
            handle->cogl.Initialize(glContext, inputBufferCount);
        } catch (const renderer::ExpanderException& error) {
            platform::Log::format("ocvr_open : %s (%s)", error.reason().c_str(),
                                  error.name().c_str());
            return nullptr;  // the facade goes with the context still current
        }
        // The state before the host sets anything: view position at the middle (fractions of the
        // view), a size of 500 x 500 and scale 1.
        handle->cogl.setViewPosition(renderer::CGPoint{0.5, 0.5});
        handle->cogl.changeSize(500, 500);
        (void)handle->cogl.SetScale(1.0f);
        // Ownership passes to the host only after every step has succeeded; a throw above this
        // line frees the handle.
        return handle.release();
    } catch (const std::exception& error) {
        platform::Log::format("ocvr_open : %s", error.what());
    }
    return nullptr;
}

// Deletes the handle inside a scope so that the facade's destructor runs with its context current.
// The scope holds on to the context, not to the handle, so it can still restore the caller's
// context after the delete. The host's pointer is dead afterwards and must not reach another
// entry.
int32_t ocvr_close(ocvr_handle_t* handle) {
    if (handle == nullptr) {
        return 0;
    }
    if (handle->context != nullptr) {
        platform::GlContext::Scope scope(*handle->context);
        delete handle;
    } else {
        delete handle;
    }
    return 1;
}

// Needs no context: the size and type go straight to the parameter store, and the store's own
// answer is returned.
int32_t ocvr_set_input(ocvr_handle_t* handle, int32_t type, int32_t width, int32_t height) {
    if (handle == nullptr) {
        return 0;
    }
    return store(handle).SetInputInfo(type, width, height);
}

int32_t ocvr_set_display(ocvr_handle_t* handle, int32_t width, int32_t height) {
    return withContext(handle, "ocvr_set_display", [&]() -> int32_t {
        // The drawable is resized before the view, and a refusal stops here, so the view does not
        // take a size the drawable lacks. A zero or negative side skips the drawable and leaves
        // the decision to SetViewSize.
        if (width > 0 && height > 0 && !handle->context->setDrawableSize(width, height).ok()) {
            return 0;
        }
        return flag(handle->cogl.SetViewSize(width, height));
    });
}

// The size is stored before the switch is set, and its result is dropped. What comes back is the
// earlier switch, so a 0 may mean that output was off before, not that the call failed.
int32_t ocvr_set_output(ocvr_handle_t* handle, int32_t enable, int32_t width, int32_t height) {
    if (handle == nullptr) {
        return 0;
    }
    (void)store(handle).SetOutputInfo(width, height);
    return flag(store(handle).SetOutputEnable(enable != 0));
}

// Changes the switch alone and leaves the stored output size untouched. The planar resources are
// released on every call with 0, even when output was already off.
int32_t ocvr_enable_output(ocvr_handle_t* handle, int32_t enable) {
    if (handle == nullptr) {
        return 0;
    }
    if (enable == 0) {
        // Record mode ends: what only the export needed goes with it.
        handle->cogl.ReleasePlanar();
    }
    return flag(store(handle).SetOutputEnable(enable != 0));
}

int32_t ocvr_set_mode(ocvr_handle_t* handle, int32_t mode, int32_t force) {
    return withContext(handle, "ocvr_set_mode", [&]() -> int32_t {
        int32_t result = 1;
        // This inner handler lets the background call below run after a refused mode too. Any
        // other exception skips that call and ends in guarded.
        try {
            result = handle->cogl.SetExpMode(mode, force != 0) ? 1 : 0;
        } catch (const renderer::ExpanderException& error) {
            platform::Log::format("ocvr_set_mode : %s (%s)", error.reason().c_str(),
                                  error.name().c_str());
            result = 0;
        }
        // Comes after the mode change, so it applies to whichever view is installed by then, the
        // new one or the one kept.
        handle->cogl.setBGColor(255, 0, 0, 0);
        return result;
    });
}

// The result is written here and not by the store, so this entry checks the output pointer itself.
int32_t ocvr_get_mode(ocvr_handle_t* handle, int32_t* mode) {
    if (handle == nullptr || mode == nullptr) {
        return 0;
    }
    *mode = handle->cogl.GetExpMode();
    return 1;
}

// This entry and the one-line ones after it work on the store or the facade without GL calls, so
// they test the handle themselves and switch no context. A new entry that issues GL calls belongs
// in withContext instead.
int32_t ocvr_get_view(ocvr_handle_t* handle, float* pan, float* tilt, float* zoom) {
    return handle == nullptr ? 0 : store(handle).GetView(pan, tilt, zoom);
}

int32_t ocvr_set_param_all(ocvr_handle_t* handle, const ocvr_parameter_all_t* record) {
    return handle == nullptr ? 0 : store(handle).SetCameraParamAll(record);
}

int32_t ocvr_get_param_all(ocvr_handle_t* handle, ocvr_parameter_all_t* record) {
    return handle == nullptr ? 0 : store(handle).GetCameraParamAll(record);
}

int32_t ocvr_set_default(ocvr_handle_t* handle) {
    return handle == nullptr ? 0 : store(handle).SetDefault();
}

int32_t ocvr_set_default_all(ocvr_handle_t* handle) {
    return handle == nullptr ? 0 : store(handle).SetDefaultAll();
}

int32_t ocvr_set_zoom_default(ocvr_handle_t* handle) {
    return handle == nullptr ? 0 : store(handle).SetZoomDefault();
}

int32_t ocvr_set_crop(ocvr_handle_t* handle, float widthScale, float heightScale, float x,
                      float y) {
    return handle == nullptr ? 0 : store(handle).SetCrop(widthScale, heightScale, x, y);
}

// Undoes a crop through the same setter: scale 1 both ways and no shift.
int32_t ocvr_reset_crop(ocvr_handle_t* handle) {
    return handle == nullptr ? 0 : store(handle).SetCrop(1, 1, 0, 0);
}

int32_t ocvr_set_aspect_fixed(ocvr_handle_t* handle, float aspect) {
    return handle == nullptr ? 0 : store(handle).SetImageAspect(aspect);
}

int32_t ocvr_set_viewmode(ocvr_handle_t* handle, int32_t code) {
    return handle == nullptr ? 0 : flag(handle->cogl.SetViewMode(code));
}

int32_t ocvr_get_viewmode(ocvr_handle_t* handle, int32_t* code) {
    if (handle == nullptr || code == nullptr) {
        return 0;
    }
    // A local int stands between the store's int pointer and the host's int32_t one. Starting it
    // at 0 gives the host a defined value even if the getter writes nothing.
    int value = 0;
    (void)store(handle).GetViewMode(&value);
    *code = value;
    return 1;
}

int32_t ocvr_set_effectmode(ocvr_handle_t* handle, int32_t mode) {
    return handle == nullptr ? 0 : store(handle).SetEffectMode(mode);
}

int32_t ocvr_set_view_angle(ocvr_handle_t* handle, float x, float y, float zoom) {
    return handle == nullptr ? 0 : flag(handle->cogl.SetViewAngle(x, y, zoom));
}

int32_t ocvr_get_view_angle(ocvr_handle_t* handle, float* x, float* y) {
    return handle == nullptr ? 0 : flag(handle->cogl.getViewAngle(x, y));
}

// The output is cleared before the handle is looked at, so every failure past the pointer test
// leaves null behind, and handing that to ocvr_release_capture is harmless: it answers 0.
int32_t ocvr_get_capture(ocvr_handle_t* handle, ptzr_params_t** capture) {
    if (capture == nullptr) {
        return 0;
    }
    *capture = nullptr;
    return handle == nullptr ? 0 : store(handle).GetCapture(capture);
}

int32_t ocvr_update_capture(ocvr_handle_t* handle, const ptzr_params_t* capture) {
    return handle == nullptr ? 0 : store(handle).UpdateCapture(capture);
}

// Takes no handle, since the record belongs to the caller and not to the renderer. Clearing the
// caller's pointer makes a second release answer 0 instead of freeing twice; other copies of the
// pointer are not cleared and must be dropped by the caller.
int32_t ocvr_release_capture(ptzr_params_t** capture) {
    if (capture == nullptr || *capture == nullptr) {
        return 0;
    }
    (void)ExpanderParam::ReleaseCapture(*capture);
    *capture = nullptr;
    return 1;
}

// The delta entries take a record the caller got from ocvr_get_capture and has not yet released,
// together with the movement to apply.
int32_t ocvr_set_zoom_d(ocvr_handle_t* handle, ptzr_params_t* capture, float delta) {
    return handle == nullptr ? 0 : store(handle).SetZoomDelta(capture, delta);
}

int32_t ocvr_set_ptr_d(ocvr_handle_t* handle, ptzr_params_t* capture, float pan, float tilt,
                       float roll) {
    return handle == nullptr ? 0 : store(handle).SetPtrDelta(capture, pan, tilt, roll);
}

int32_t ocvr_set_view_d(ocvr_handle_t* handle, ptzr_params_t* capture, int32_t x, int32_t y,
                        float zoom) {
    return handle == nullptr ? 0 : store(handle).SetViewDelta(capture, x, y, zoom);
}

int32_t ocvr_set_position_d(ocvr_handle_t* handle, ptzr_params_t* capture, int32_t x, int32_t y) {
    return handle == nullptr ? 0 : store(handle).SetPositionDelta(capture, x, y);
}

// The cast from void* cannot check the type, so the host must pass exactly a
// platform::PixelBuffer*. The same holds for ocvr_set_frame_planar.
int32_t ocvr_set_frame(ocvr_handle_t* handle, int32_t index, void* pixelBuffer) {
    if (handle == nullptr) {
        return 0;
    }
    return store(handle).SetBuffer(index, static_cast<platform::PixelBuffer*>(pixelBuffer));
}

int32_t ocvr_set_frame_planar(ocvr_handle_t* handle, int32_t index, void* pixelBuffer) {
    if (handle == nullptr) {
        return 0;
    }
    return store(handle).SetPlanarBuffer(index, static_cast<platform::PixelBuffer*>(pixelBuffer));
}

// A 0 covers a null handle, a context that cannot be made current, an exception, and a render that
// itself answered false; among these, this layer logs only the exception.
int32_t ocvr_render(ocvr_handle_t* handle, int32_t index, void* readback, void* ring, void* pano,
                    int32_t show) {
    return withContext(handle, "ocvr_render", [&]() -> int32_t {
        return flag(handle->cogl.Render(index, readback, ring, pano, show != 0));
    });
}

// Preparing() is asked before any context switch, so it must stay free of GL calls; the step
// itself runs in the scope. A failed step also answers 0 and so ends the host's loop just as
// finished work does.
int32_t ocvr_prepare(ocvr_handle_t* handle) {
    // Asked before every paint: most answers need no context switch.
    if (handle == nullptr || !handle->cogl.Preparing()) {
        return 0;
    }
    return withContext(handle, "ocvr_prepare",
                       [&]() -> int32_t { return flag(handle->cogl.Prepare()); });
}

int32_t ocvr_render_planar(ocvr_handle_t* handle, void* target) {
    auto* buffer = static_cast<platform::PixelBuffer*>(target);
    // The tests run left to right, so the buffer is not touched until it is known to be non-null.
    // An unusable target is turned away before any context switch; the handle is checked
    // afterwards in withContext.
    if (buffer == nullptr || !buffer->isPlanar() || buffer->baseAddress() == nullptr) {
        return 0;
    }
    return withContext(handle, "ocvr_render_planar",
                       [&]() -> int32_t { return flag(handle->cogl.RenderPlanar(*buffer)); });
}

int32_t ocvr_set_transparency(ocvr_handle_t* handle, float a, float b, float c) {
    return handle == nullptr ? 0 : store(handle).SetTransparency(a, b, c);
}

int32_t ocvr_get_transparency(ocvr_handle_t* handle, float* a, float* b, float* c) {
    return handle == nullptr ? 0 : store(handle).GetTransparency(a, b, c);
}

int32_t ocvr_set_filter(ocvr_handle_t* handle, int32_t level) {
    return handle == nullptr ? 0 : store(handle).SetFilter(level);
}

int32_t ocvr_set_brightness(ocvr_handle_t* handle, float value) {
    return handle == nullptr ? 0 : store(handle).SetBrightness(value);
}

int32_t ocvr_set_contrast(ocvr_handle_t* handle, float value) {
    return handle == nullptr ? 0 : store(handle).SetContrast(value);
}

int32_t ocvr_set_saturation(ocvr_handle_t* handle, float value) {
    return handle == nullptr ? 0 : store(handle).SetSaturation(value);
}

int32_t ocvr_set_color(ocvr_handle_t* handle, float red, float green, float blue) {
    return handle == nullptr ? 0 : store(handle).SetColor(red, green, blue);
}

int32_t ocvr_set_blending(ocvr_handle_t* handle, int32_t selector) {
    return handle == nullptr ? 0 : store(handle).SetBlend(selector);
}

int32_t ocvr_set_blend_ext(ocvr_handle_t* handle, int32_t value) {
    return handle == nullptr ? 0 : store(handle).SetBlendExt(value);
}

int32_t ocvr_set_camera_type(ocvr_handle_t* handle, int32_t type) {
    return handle == nullptr ? 0 : store(handle).SetCameraType(type);
}

// The lens comes first in this interface but last in the store. Both are numbers that convert into
// each other silently, so a swapped pair would still compile; the same care applies to the tilt,
// zoom, roll and radius setters below.
int32_t ocvr_set_pan(ocvr_handle_t* handle, int32_t lens, float value) {
    return handle == nullptr ? 0 : store(handle).SetPan(value, lens);
}

int32_t ocvr_set_tilt(ocvr_handle_t* handle, int32_t lens, float value) {
    return handle == nullptr ? 0 : store(handle).SetTilt(value, lens);
}

int32_t ocvr_set_zoom(ocvr_handle_t* handle, int32_t lens, float value) {
    return handle == nullptr ? 0 : store(handle).SetZoom(value, lens);
}

int32_t ocvr_set_roll(ocvr_handle_t* handle, int32_t lens, float degrees) {
    return handle == nullptr ? 0 : store(handle).SetRoll(degrees, lens);
}

// Unlike the setters, this getter takes the lens last, in the store's own order.
int32_t ocvr_get_roll(ocvr_handle_t* handle, float* degrees, int32_t lens) {
    return handle == nullptr ? 0 : store(handle).GetRoll(degrees, lens);
}

int32_t ocvr_set_custom_radius(ocvr_handle_t* handle, int32_t lens, float radius) {
    return handle == nullptr ? 0 : store(handle).SetCustomRadius(radius, lens);
}

int32_t ocvr_set_stitching_offset(ocvr_handle_t* handle, float degrees) {
    return handle == nullptr ? 0 : store(handle).SetStitchingOffset(degrees);
}

int32_t ocvr_set_factory_calib(ocvr_handle_t* handle, const ocvr_factory_calib_t* calib) {
    return handle == nullptr ? 0 : store(handle).SetFactoryCalib(calib);
}

int32_t ocvr_reset_color_matching(ocvr_handle_t* handle, int32_t value) {
    return handle == nullptr ? 0 : store(handle).SetColorMatching(value);
}

int32_t ocvr_set_stabilize_data(ocvr_handle_t* handle, const ocvr_stabilize_data_t* data) {
    return handle == nullptr ? 0 : store(handle).SetStabilizeData(data);
}

int32_t ocvr_set_rolling_shutter_data(ocvr_handle_t* handle, const ocvr_vector3* samples) {
    return handle == nullptr ? 0 : store(handle).SetRollingShutterData(samples);
}

int32_t ocvr_set_optical_flow_stitch(ocvr_handle_t* handle, int32_t value) {
    return handle == nullptr ? 0 : store(handle).SetOpticalFlowStitch(value);
}

// A null context is not stopped here: the cast keeps it null and the store decides. The same goes
// for ocvr_add_small_pano.
int32_t ocvr_add_small_ring(ocvr_handle_t* handle, void* context) {
    return handle == nullptr
               ? 0
               : store(handle).SetRingContext(static_cast<platform::GlContext*>(context));
}

int32_t ocvr_add_small_pano(ocvr_handle_t* handle, void* context) {
    return handle == nullptr
               ? 0
               : store(handle).SetPanoContext(static_cast<platform::GlContext*>(context));
}

int32_t ocvr_set_small_ring(ocvr_handle_t* handle, int32_t enable, int32_t size) {
    return handle == nullptr ? 0 : flag(store(handle).SetRingInfo(enable != 0, size));
}

// Passes the switch without a size, while ocvr_set_small_ring sends both at once; the pano pair is
// split the same way.
int32_t ocvr_enable_small_ring(ocvr_handle_t* handle, int32_t enable) {
    return handle == nullptr ? 0 : flag(store(handle).SetRingEnable(enable != 0));
}

int32_t ocvr_set_small_pano(ocvr_handle_t* handle, int32_t enable, int32_t width, int32_t height) {
    return handle == nullptr ? 0 : flag(store(handle).SetPanoInfo(enable != 0, width, height));
}

int32_t ocvr_enable_small_pano(ocvr_handle_t* handle, int32_t enable) {
    return handle == nullptr ? 0 : flag(store(handle).SetPanoEnable(enable != 0));
}

// Either pointer may be null when the host wants just one side: with an output of 1920 x 960 and a
// null height, only 1920 is written and the answer is still 1.
int32_t ocvr_get_output(ocvr_handle_t* handle, int32_t* width, int32_t* height) {
    if (handle == nullptr) {
        return 0;
    }
    int w = 0;
    int h = 0;
    (void)store(handle).GetOutputInfo(&w, &h);
    if (width != nullptr) {
        *width = w;
    }
    if (height != nullptr) {
        *height = h;
    }
    return 1;
}

int32_t ocvr_set_display_aspect(ocvr_handle_t* handle, float aspect) {
    return handle == nullptr ? 0 : store(handle).SetViewAspect(aspect);
}

int32_t ocvr_set_bitmap(ocvr_handle_t* handle, int32_t slot, int32_t width, int32_t height,
                        const uint8_t* rgba) {
    return handle == nullptr ? 0 : store(handle).SetBitmap(slot, width, height, rgba);
}

int32_t ocvr_set_osd_information(ocvr_handle_t* handle, const ocvr_osd_information_t* information) {
    return handle == nullptr ? 0 : store(handle).SetOSDInfo(information);
}

// Runs under the context rule because it goes through the facade's drawing side, whereas
// ocvr_set_osd_information only hands its record to the store.
int32_t ocvr_set_osd_status(ocvr_handle_t* handle, int32_t status, const int32_t* values,
                            float transparency) {
    return withContext(handle, "ocvr_set_osd_status", [&]() -> int32_t {
        return flag(handle->cogl.SetOsdStatus(status, values, transparency));
    });
}

int32_t ocvr_set_stencil(ocvr_handle_t* handle, int32_t value) {
    return handle == nullptr ? 0 : store(handle).SetUsingStencil(value != 0);
}

int32_t ocvr_set_reverse(ocvr_handle_t* handle, int32_t value) {
    return handle == nullptr ? 0 : flag(handle->cogl.SetReverse(value != 0));
}

int32_t ocvr_get_filter(ocvr_handle_t* handle, int32_t* level) {
    if (handle == nullptr || level == nullptr) {
        return 0;
    }
    // Read through a local that starts at 0, as in ocvr_get_viewmode; the getter's own result is
    // dropped, so the answer is 1 once both pointers are valid.
    int value = 0;
    (void)store(handle).GetFilter(&value);
    *level = value;
    return 1;
}

int32_t ocvr_get_brightness(ocvr_handle_t* handle, float* value) {
    return handle == nullptr ? 0 : store(handle).GetBrightness(value);
}

int32_t ocvr_get_contrast(ocvr_handle_t* handle, float* value) {
    return handle == nullptr ? 0 : store(handle).GetContrast(value);
}

int32_t ocvr_get_saturation(ocvr_handle_t* handle, float* value) {
    return handle == nullptr ? 0 : store(handle).GetSaturation(value);
}

int32_t ocvr_get_color(ocvr_handle_t* handle, float* red, float* green, float* blue) {
    return handle == nullptr ? 0 : store(handle).GetColor(red, green, blue);
}

// Both pointers are tested before anything is read, so a failed call leaves the host's selector as
// it was.
int32_t ocvr_get_blending(ocvr_handle_t* handle, int32_t* selector) {
    if (handle == nullptr || selector == nullptr) {
        return 0;
    }
    int value = 0;
    (void)store(handle).GetBlend(&value);
    *selector = value;
    return 1;
}

}  // extern "C"
