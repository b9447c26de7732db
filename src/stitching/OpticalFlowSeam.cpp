/*
 * Runs the seam blend on pictures that live in OpenGL, moving pixels from the framebuffer to the
 * CPU and back into a texture. A frame goes through begin, one readBack for each lens, join and
 * then upload, and a false result from begin or join ends that chain. top() and rows() set the
 * span for every step, so the band-only switch must not change between begin and upload.
 */
#include "stitching/OpticalFlowSeam.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <new>

#include <opencv2/imgproc.hpp>

#include "platform/Log.h"

namespace stitching {

bool OpticalFlowSeam::begin(int width, int height) {
    const platform::Status fits = OpenCVStitch::geometryFor(height, width, &geometry_);
    if (!fits) {
        if (!refusalLogged_) {
            platform::Log::format("%s : optical-flow seam off for this size: %s", hostTag_,
                                  fits.message().c_str());
            refusalLogged_ = true;
        }
        return false;
    }
    // A size that fits rearms the message, so the next refusal is logged again.
    refusalLogged_ = false;
    try {
        // rows() depends on geometry_, which geometryFor has just filled. Four bytes a pixel: 3600
        // columns by 150 band rows take 2,160,000 bytes.
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(rows()) * 4;
        lens155_.resize(bytes);
        lens235_.resize(bytes);
    } catch (const std::bad_alloc&) {
        platform::Log::format("%s : no memory for the optical-flow seam at %d x %d", hostTag_,
                              width, height);
        return false;
    }
    return true;
}

void OpticalFlowSeam::readBack(Lens lens) {
    std::vector<uint8_t>& into = lens == Lens::k155 ? lens155_ : lens235_;
    // Rows of 4-byte pixels are multiples of 4 already, so no padding appears and join can wrap
    // the buffer as a tightly packed image.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, top(), geometry_.cols, rows(), GL_BGRA, GL_UNSIGNED_BYTE, into.data());
}

bool OpticalFlowSeam::join() {
    const int w = geometry_.cols;
    const int h = geometry_.rows;
    const int top = this->top();
    const int rows = this->rows();
    try {
        picture155_.create(h, w, CV_8UC3);
        picture235_.create(h, w, CV_8UC3);
        // These are views, so the conversions below write straight into the full-size pictures. In
        // band-only mode the rows outside stay unfilled, and stitchBand does not read them.
        cv::Mat band155 = picture155_.rowRange(top, top + rows);
        cv::Mat band235 = picture235_.rowRange(top, top + rows);
        cv::cvtColor(cv::Mat(rows, w, CV_8UC4, lens155_.data()), band155, cv::COLOR_BGRA2BGR);
        cv::cvtColor(cv::Mat(rows, w, CV_8UC4, lens235_.data()), band235, cv::COLOR_BGRA2BGR);
        // The blend checks the output's type and size rather than allocating it, so it must exist
        // beforehand.
        stitched_.create(h, w, CV_8UC3);
        const platform::Status joined =
            bandOnly_ ? blend_.stitchBand(&picture155_, &picture235_, &stitched_)
                      : blend_.cvmat_stitch(&picture155_, &picture235_, &stitched_);
        if (!joined) {
            return false;
        }
        cv::cvtColor(stitched_.rowRange(top, top + rows), stitchedBgra_, cv::COLOR_BGR2BGRA);
    } catch (const cv::Exception& e) {
        // Out of memory inside OpenCV, say: this frame gets the shader seam instead.
        platform::Log::format("%s : optical-flow seam failed: %s", hostTag_, e.what());
        return false;
    }
    return true;
}

void OpticalFlowSeam::upload(uint32_t texture) {
    // The texture stays the work framebuffer's colour attachment: its pixels are replaced, never
    // the texture itself, so the next shader-stitched frame still draws into it.
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top(), geometry_.cols, rows(), GL_BGRA, GL_UNSIGNED_BYTE,
                    stitchedBgra_.data);
}

}  // namespace stitching
