#pragma once
// The optical-flow seam of the dual-lens stitch: the host draws each lens's picture alone into
// its work framebuffer; the seam reads the two back (only the rows of the overlap band, unless
// the whole picture is asked for), joins them on the CPU with the seam blend and writes the
// joined rows into the work texture. The read-backs, the pictures and the blend's working images
// are kept from frame to frame.
// Thread rule: one thread at a time (the host's), with the host's GL context current.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "stitching/OpenCVStitch.h"

namespace stitching {

class OpticalFlowSeam {
public:
    enum class Lens { k155, k235 };

    // The host's tag starts the seam's log lines.
    explicit OpticalFlowSeam(const char* hostTag) : hostTag_(hostTag) {}
    OpticalFlowSeam(const OpticalFlowSeam&) = delete;
    OpticalFlowSeam& operator=(const OpticalFlowSeam&) = delete;

    // Off, the seam reads back, joins and writes the whole picture, not its band.
    void setBandOnly(bool on) { bandOnly_ = on; }
    bool bandOnly() const { return bandOnly_; }

    // Sizes this frame's read-backs for a picture of width x height. False when the size leaves
    // the blend no room (logged once until a size fits again) or memory runs out: the host then
    // stitches with the shader seam.
    bool begin(int width, int height);
    // After begin: the first picture row the seam reads and replaces (0 for the whole picture).
    int firstRow() const { return top(); }
    // Reads the rows of the lens picture the host has just drawn from the bound framebuffer.
    void readBack(Lens lens);
    // Joins the two read-backs; false when the blend refuses or fails (the shader seam then).
    bool join();
    // Writes the joined rows into the texture, whose storage stays as it is.
    void upload(uint32_t texture);

private:
    // This frame's rows that travel to the blend and back. The seam changes only the overlap
    // band: outside it each lens's own picture stands, unless the whole picture is asked for.
    int top() const { return bandOnly_ ? geometry_.bandTop : 0; }
    int rows() const { return bandOnly_ ? geometry_.bandRows : geometry_.rows; }

    const char* const hostTag_;
    bool bandOnly_ = true;
    bool refusalLogged_ = false;
    OpenCVStitch::Geometry geometry_;  // this frame's picture size and overlap band
    OpenCVStitch blend_;
    std::vector<uint8_t> lens155_;
    std::vector<uint8_t> lens235_;
    cv::Mat picture155_;
    cv::Mat picture235_;
    cv::Mat stitched_;
    cv::Mat stitchedBgra_;
};

}  // namespace stitching
