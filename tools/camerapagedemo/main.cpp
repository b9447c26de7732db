// The camera pages for looking at: the live-view page with no camera, or with a camera in one of
// its lens modes, showing a generated live frame of that mode's shape through the real frame
// path; the camera-file viewer with a generated screennail of each kind, in the normal or the
// player-only layout; the connection-failed dialog.
//   camerapagedemo [--camera 0|410|420|430] [--lens 300|301|302] [--still|--rec] [--grab FILE.png]
//   camerapagedemo --viewer square|panorama|dual|wide|narrow [--player-only] [--grab FILE.png]
//   camerapagedemo --warning [--grab FILE.png]
// "--grab" saves the page (or the dialog) once it shows, then the demo ends.

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

#include "camerapages/LiveFrameFeed.h"
#include "camerapages/WiFiCameraCodes.h"
#include "camerapages/WiFiViewerWindow.h"
#include "camerapages/WiFiWindow.h"
#include "camerapages/WifiWarningDialog.h"
#include "kit/MainQueueQtExecutor.h"
#include "platform/PixelBuffer.h"
#include "platform/media/JpegDecoder.h"
#include "platform/media/JpegEncoder.h"

namespace {

using namespace camerapages;

// Parses the command line into one Options value, then runs one of three displays: the warning
// dialog, the file viewer or the live-view page. The viewer and the live page both get their
// picture from the same generator, which paints a test frame and returns it as JPEG, so each
// display also exercises decoding. Grabbing works through timers that save the widget and then end
// the event loop or the dialog. The exit code then tells whether the picture was saved.
struct Options {
    int64_t camera = kCamera430;
    int lens = 0;  // 0: the camera's default
    std::string grab;
    std::string viewer;  // a screennail kind: show the camera-file viewer
    bool playerOnly = false;
    bool warning = false;
    bool still = false;  // a photo just taken: its toast (with the file name it got)
    bool rec = false;    // a recording the camera reports running: the REC clock
};

// Returns false for an unknown option, for one that lacks its value and for a camera code outside
// the accepted set. Options that take a value step i past it, so the value is not parsed as an
// option itself. The viewer kind is not checked here but in showViewer.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--camera" && hasValue) {
            // atoi gives 0 for text that is not a number, so such a value selects the page without
            // a camera.
            o.camera = std::atoi(argv[++i]);
        } else if (arg == "--lens" && hasValue) {
            o.lens = std::atoi(argv[++i]);
        } else if (arg == "--viewer" && hasValue) {
            o.viewer = argv[++i];
        } else if (arg == "--player-only") {
            o.playerOnly = true;
        } else if (arg == "--warning") {
            o.warning = true;
        } else if (arg == "--still") {
            o.still = true;
        } else if (arg == "--rec") {
            o.rec = true;
        } else if (arg == "--grab" && hasValue) {
            o.grab = argv[++i];
        } else {
            return false;
        }
    }
    return o.camera == 0 || o.camera == kCamera410 || o.camera == kCamera420 ||
           o.camera == kCamera430;
}

// A frame of the format's shape: colours by position (red to the right, green downwards);
// two fisheye circles on black for format 2, one circle for the square format.
std::vector<uint8_t> frameFor(int format) {
    const int w = format == kFormatSquare ? 1024 : format == kFormat169 ? 1280 : 1280;
    // The remaining format, and any unknown one, gets 1280 x 640, which is 2:1 and so holds two
    // 640-pixel circles side by side.
    const int h = format == kFormatSquare ? 1024
                  : format == kFormat169  ? 720
                  : format == kFormat43   ? 960
                                          : 640;
    platform::PixelBufferRef picture = platform::PixelBuffer::create(w, h);
    {
        // The lock is released at the end of this block, before the encoder reads the picture.
        platform::PixelBuffer::ScopedLock lock(picture);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = lock.row(y);
            for (int x = 0; x < w; ++x) {
                bool inside = true;
                if (format == kFormatSquare || format == kFormatDualFisheye) {
                    // For two circles the modulus folds the right half onto the left: with h =
                    // 640, column 960 becomes 320, the centre of the second circle.
                    const int circle = format == kFormatDualFisheye ? h : w;
                    const double cx = (x % circle) - circle / 2.0;
                    const double cy = y - h / 2.0;
                    // The radius stops 4 pixels short of the edge, 316 for a 640-pixel circle, so
                    // a black rim separates the circles.
                    inside = std::hypot(cx, cy) < circle / 2.0 - 4;
                }
                // Bytes are in B, G, R, A order. The constant blue keeps the inside distinct from
                // the black outside even at the top left, where red and green are 0.
                row[4 * x] = inside ? 160 : 0;
                row[4 * x + 1] = inside ? static_cast<uint8_t>(255 * y / h) : 0;
                // x stays below w, so the quotient stays below 255 and fits the byte: column 640
                // of 1280 gives 127.
                row[4 * x + 2] = inside ? static_cast<uint8_t>(255 * x / w) : 0;
                row[4 * x + 3] = 255;
            }
        }
    }
    std::vector<uint8_t> jpeg;
    platform::media::JpegEncoder encoder;
    (void)encoder.encode(picture, 90, platform::media::JpegEncoder::Chroma::Full, jpeg);
    return jpeg;
}

// The camera-file viewer over a decoded screennail of the kind.
int showViewer(const Options& options) {
    const struct {
        const char* kind;
        int format;
        int64_t imageType;
    } kKinds[] = {{"square", kFormatSquare, 0},
                  {"panorama", kFormatStitched, 0},
                  {"dual", kFormatDualFisheye, 3},
                  {"wide", kFormat169, 0},
                  {"narrow", kFormat43, 0}};
    const auto* kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                    [&](const auto& k) { return options.viewer == k.kind; });
    // An unknown kind ends with 2, the same code as a usage error; a failed decode or save gives
    // 1.
    if (kind == std::end(kKinds)) {
        std::fprintf(stderr, "camerapagedemo: unknown screennail kind %s\n",
                     options.viewer.c_str());
        return 2;
    }
    const std::vector<uint8_t> jpeg = frameFor(kind->format);
    platform::PixelBufferRef screennail;
    platform::media::JpegDecoder decoder;
    if (!decoder.decode(jpeg.data(), jpeg.size(), screennail).ok()) {
        return 1;
    }
    std::unique_ptr<WiFiViewerWindow> page(WiFiViewerWindow::create(QRect(0, 0, 800, 540)));
    page->view();
    page->setWindowTitle("camerapagedemo");
    platform::Dictionary info;
    info.set("QFFileInfoImgTypeKey", kind->imageType);
    info.set("QFFileInfoDurationKey", int64_t{3725000});
    page->setFileInfoFilenameDatePrevNextCamNameOpticalAxis(info, "R0010001.MP4", 1380677834, true,
                                                            true, kCamera430, nullptr);
    page->setImage(screennail);
    page->changeLayout(options.playerOnly);
    page->show();
    int result = 0;
    if (!options.grab.empty()) {
        // The page is the timer's context object, so the callback cannot run once the page is
        // gone. It writes to the local result, which stays alive because exec below blocks until
        // quit.
        QTimer::singleShot(500, page.get(), [&] {
            // The scene is drawn explicitly first, so the grab does not depend on a repaint having
            // happened.
            page->view_viewer->drawScene();
            result = page->grab().toImage().save(QString::fromStdString(options.grab)) ? 0 : 1;
            QApplication::quit();
        });
    }
    const int code = QApplication::exec();
    return options.grab.empty() ? code : result;
}

int showWarning(const Options& options) {
    int result = 0;
    if (!options.grab.empty()) {
        // Queued before the dialog opens, because displayWarning has to process events itself for
        // this to fire: no exec is called in this function, and the callback writes to a local
        // variable.
        QTimer::singleShot(300, [&] {
            WifiWarningDialog* dialog = WifiWarningDialog::sharedWifiWarningDialog();
            // No dialog after 300 ms counts as a failed save.
            result = dialog != nullptr &&
                             dialog->grab().toImage().save(QString::fromStdString(options.grab))
                         ? 0
                         : 1;
            WifiWarningDialog::closeWarning();
        });
    }
    WifiWarningDialog::displayWarning(QRect(100, 100, 800, 600));
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Parsing comes before QApplication, so a usage error is reported without needing a display.
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: camerapagedemo [--camera 0|410|420|430] [--lens 300|301|302] "
                     "[--still|--rec] [--grab FILE.png]\n");
        return 2;
    }
    QApplication app(argc, argv);
    kit::MainQueueQtExecutor::bind();
    int result = 0;
    if (!options.viewer.empty() || options.warning) {
        // When both a viewer kind and "--warning" are given, the warning wins.
        result = options.warning ? showWarning(options) : showViewer(options);
        kit::MainQueueQtExecutor::unbind();
        return result;
    }
    {
        // The inner block destroys the page, the feed and the timer before the executor is unbound
        // below.
        std::unique_ptr<WiFiWindow> page(WiFiWindow::create(QRect(0, 0, 800, 540)));
        page->view();
        page->setWindowTitle("camerapagedemo");
        page->setWifiCameraNameOpticalAxis(options.camera, nullptr);
        // The lens is clicked only after the camera is set; 0 leaves the mode that the camera
        // starts with.
        if (options.camera != 0 && options.lens != 0) {
            page->clickedButtonInBalloon(options.lens);
        }
        if (options.camera != 0 && options.still) {
            page->notifyStillStatus(0);
            page->notifyStillCompleteFile(QStringLiteral("R0000004.JPG"));
        }
        // The button press comes first, then the camera's reports that recording runs, all before
        // the page is shown.
        if (options.camera != 0 && options.rec) {
            page->onBtnRec();
            page->notifyRecStatusError(true, 0);
            page->notifyRecStatusError(true, 0);
        }
        page->show();
        // Declared after the page, whose pointer it takes, so it is destroyed first.
        LiveFrameFeed feed(page.get(),
                           [&](const platform::PixelBufferRef& f) { page->setImage(f); });
        // Read after the lens click, so that the frame's shape follows the chosen mode. It is
        // encoded once and the same bytes are offered at every tick.
        const std::vector<uint8_t> jpeg = frameFor(page->modeState().currentFile);
        QTimer frames;
        QObject::connect(&frames, &QTimer::timeout, page.get(), [&] {
            if (options.camera != 0) {
                feed.offer(jpeg.data(), jpeg.size());
            }
            // Without a camera no frame is ever offered, so the first tick grabs at once;
            // otherwise the grab waits until the page has shown two frames.
            if (!options.grab.empty() && (options.camera == 0 || page->shownFrames() >= 2)) {
                // Stopped before saving so that no later tick can grab a second time.
                frames.stop();
                result = page->grab().toImage().save(QString::fromStdString(options.grab)) ? 0 : 1;
                QApplication::quit();
            }
        });
        frames.start(100);
        const int code = QApplication::exec();
        // When grabbing, the outcome of the save replaces the event loop's code.
        result = options.grab.empty() ? code : result;
    }
    kit::MainQueueQtExecutor::unbind();
    return result;
}
