// viewerdemo FILE [--unfold T --dir D --aspect A] [--size WxH] [--grab PNG] [--full]
//                  [--export OUT.mp4 [--output-size N] [--record-path]]
//                  [--cinema] [--dialogs DIR]
// viewerdemo FILE --page [--date SECONDS] [--neighbors BITS] [--size WxH] [--full]
//                  [--grab PNG] [--export OUT.mp4|OUT.jpg [--output-size N]] [--dialogs DIR]
// viewerdemo --make-samples DIR
//
// --page shows the viewer page as the shell does: FILE opened from the browser with its date and
// neighbour bits, the page's requests for the browser logged, and the player-full request
// answered; --grab saves the page, --export exports through the page's own callbacks, --dialogs
// saves the three menus and the lens dialog over the page.
// --cinema shows the cinematic-edit dialog beside the view (its markers are logged); --dialogs
// saves it in its editing, tracking and held states as PNG files in DIR and ends.
// Opens FILE (a camera movie or still) in slot 0 of the player and shows it in a StitchView with
// the projection, direction and aspect given (by default the one that suits the file). Movies
// play in a loop. The view follows the mouse, the wheel and the arrow, ";" and "-" keys. With
// --grab the view is saved once frames have been shown, then the demo ends. With --export the
// movie is exported through the view's export ring at row N of the movie size table (default 3,
// 1920 x 960) while the frames show; with --record-path the movie first plays once while the
// view's path is recorded, and the export replays it. Without --export the viewer overlay lies
// over the view (play, wind, trim marks, export, re-record, snapshot, share); --full starts it
// in the enlarged layout.

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "DemoCinema.h"
#include "DemoExport.h"
#include "DemoGrab.h"
#include "DemoOverlay.h"
#include "DemoPage.h"
#include "fixtures/CameraClips.h"
#include "kit/KitPlayerEnvironment.h"
#include "kit/MainQueueQtExecutor.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "media/OutputSizeTable.h"
#include "platform/NotificationCenter.h"
#include "platform/WaitScale.h"
#include "viewer/CinemaEditController.h"
#include "viewer/StitchView.h"
#include "viewer/StitchView_PlayerWrapper.h"

namespace {

struct Options {
    std::string file;
    std::optional<int> unfold;
    std::optional<int> dir;
    std::optional<int> aspect;
    int width = 960;
    int height = 540;
    std::string grab;
    std::string samples;
    std::string exportPath;
    int outputSize = 3;
    bool recordPath = false;
    bool full = false;
    bool cinema = false;
    std::string dialogs;
    bool page = false;
    bool sizeGiven = false;
    int64_t date = 0;
    int64_t neighbors = 0;
};

int usage() {
    std::fprintf(stderr,
                 "usage: viewerdemo FILE [--unfold T --dir D --aspect A] [--size WxH] [--grab PNG] "
                 "[--full]\n"
                 "                       [--export OUT.mp4 [--output-size N] [--record-path]]\n"
                 "                       [--cinema] [--dialogs DIR]\n"
                 "       viewerdemo FILE --page [--date SECONDS] [--neighbors BITS] [--size WxH] "
                 "[--full]\n"
                 "                       [--grab PNG] [--export OUT.mp4|OUT.jpg [--output-size N]] "
                 "[--dialogs DIR]\n"
                 "       viewerdemo --make-samples DIR\n");
    return 2;
}

std::optional<int> number(const char* text) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') {
        return std::nullopt;
    }
    return static_cast<int>(v);
}

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--make-samples" && hasValue) {
            o.samples = argv[++i];
        } else if (arg == "--grab" && hasValue) {
            o.grab = argv[++i];
        } else if (arg == "--export" && hasValue) {
            o.exportPath = argv[++i];
        } else if (arg == "--output-size" && hasValue) {
            const std::optional<int> v = number(argv[++i]);
            if (!v || *v < 0 || *v >= media::OutputSizeTable::kRows) {
                return std::nullopt;
            }
            o.outputSize = *v;
        } else if (arg == "--cinema") {
            o.cinema = true;
        } else if (arg == "--dialogs" && hasValue) {
            o.dialogs = argv[++i];
        } else if (arg == "--page") {
            o.page = true;
        } else if ((arg == "--date" || arg == "--neighbors") && hasValue) {
            const std::optional<int> v = number(argv[++i]);
            if (!v || *v < 0) {
                return std::nullopt;
            }
            (arg == "--date" ? o.date : o.neighbors) = *v;
        } else if (arg == "--full") {
            o.full = true;
        } else if (arg == "--record-path") {
            o.recordPath = true;
        } else if ((arg == "--unfold" || arg == "--dir" || arg == "--aspect") && hasValue) {
            const std::optional<int> v = number(argv[++i]);
            if (!v) {
                return std::nullopt;
            }
            (arg == "--unfold" ? o.unfold : arg == "--dir" ? o.dir : o.aspect) = v;
        } else if (arg == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width < 16 ||
                o.height < 16 || o.width > 8192 || o.height > 8192) {
                return std::nullopt;
            }
            o.sizeGiven = true;
        } else if (!arg.starts_with("--") && o.file.empty()) {
            o.file = arg;
        } else {
            return std::nullopt;
        }
    }
    if (o.file.empty() == o.samples.empty() || (o.recordPath && o.exportPath.empty())) {
        return std::nullopt;
    }
    return o;
}

int makeSamples(const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    fixtures::ClipRecipe dual;
    dual.width = 1920;
    dual.height = 960;
    dual.frames = 90;
    dual.cameraType = 3;
    dual.vrMode = 2;
    dual.pose = true;
    dual.picture = fixtures::Picture::Position;
    fixtures::ClipRecipe fisheye;
    fisheye.width = 1024;
    fisheye.height = 1024;
    fisheye.frames = 60;
    fisheye.picture = fixtures::Picture::Position;
    fisheye.level = std::array<double, 3>{0, -1, 0};
    fixtures::ClipRecipe patch;  // for object tracking: a patch turning 1 degree per frame
    patch.width = 1440;
    patch.height = 720;
    patch.frames = 90;
    patch.picture = fixtures::Picture::MovingPatch;
    const struct {
        const char* name;
        bool movie;
        const fixtures::ClipRecipe& recipe;
    } kSamples[] = {
        {"dual-fisheye.mp4", true, dual},
        {"moving-patch.mp4", true, patch},
        {"fisheye.mp4", true, fisheye},
        {"fisheye.jpg", false, fisheye},
    };
    for (const auto& s : kSamples) {
        const std::string path = (std::filesystem::path(dir) / s.name).string();
        const platform::Status status = s.movie ? fixtures::writeCameraMovie(path, s.recipe)
                                                : fixtures::writeCameraStill(path, s.recipe);
        if (!status) {
            std::fprintf(stderr, "viewerdemo: %s: %s\n", path.c_str(), status.message().c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

// The record a page would build for the file: the source kind from its size and VR mode, a
// projection and direction that suit it, and the lens calibration for the dual-lens camera.
viewer::UnfoldData recordFor(const media::MyAVPlayer& player, const Options& o) {
    viewer::UnfoldData r;
    const int w = player.getWidth(0);
    const int h = player.getHeight(0);
    const int cameraType = player.getCameraType(0);
    if (w == 2 * h) {
        r.fileMode = player.getVRMode(0) == 2 ? 2 : 1;
    } else if (w == h) {
        r.fileMode = 0;
    } else {
        r.fileMode = 2 * w >= 3 * h ? 3 : 4;
    }
    const bool sphere = r.fileMode == 1 || r.fileMode == 2;
    // A panorama flat, a dual-fisheye frame in perspective, a single lens in front 4:3.
    r.unfold = o.unfold.value_or(r.fileMode == 1 ? 12 : r.fileMode == 2 ? 13 : 1);
    r.dir = o.dir.value_or(sphere ? 102 : 106);
    r.viewAspect = o.aspect.value_or(3);
    r.lensType = cameraType == 3 ? 3 + player.getLensType() : cameraType;
    r.lensRadiusA = player.getLensCalibRadiusA();
    r.lensRadiusB = player.getLensCalibRadiusB();
    r.lensStitchPos = player.getLensCalibStitchPos();
    r.opticalFlowStitch = player.getOpticalFlowStitch();
    return r;
}

// The demo's window: the view fills it and follows its size.
class DemoWindow : public QWidget {
public:
    viewer::StitchView* view = nullptr;
    DemoOverlay* overlay = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (view != nullptr) {
            view->setFrame(rect());
        }
        if (overlay != nullptr) {
            overlay->layout();
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        return usage();
    }
    if (!options->samples.empty()) {
        return makeSamples(options->samples);
    }
    QApplication app(argc, argv);
    kit::MainQueueQtExecutor::bind();
    media::PlayerEnvironment::install(std::make_shared<kit::KitPlayerEnvironment>());
    int result = 0;
    if (options->page) {
        DemoPageOptions page;
        page.file = options->file;
        page.date = options->date;
        page.neighbors = options->neighbors;
        if (options->sizeGiven) {
            page.width = options->width;
            page.height = options->height;
        }
        page.full = options->full;
        page.grab = options->grab;
        page.exportPath = options->exportPath;
        page.outputSize = options->outputSize;
        page.dialogs = options->dialogs;
        result = runDemoPage(page);
    } else {
        DemoWindow window;
        window.setWindowTitle(QFileInfo(QString::fromStdString(options->file)).fileName());
        window.resize(options->width, options->height);
        auto* view = new viewer::StitchView(&window, QRect(0, 0, options->width, options->height));
        window.view = view;
        const auto sharedPlayer = std::make_shared<media::MyAVPlayer>();
        media::MyAVPlayer& player = *sharedPlayer;
        viewer::StitchView_PlayerWrapper::sharedStitchView_PlayerWrapper().setIDPlayerView(
            &window, sharedPlayer, view);
        const viewer::CinemaEditController& feed =
            viewer::CinemaEditController::sharedCinemaEditController();
        std::unique_ptr<DemoOverlay> overlay;
        if (options->exportPath.empty()) {
            overlay = std::make_unique<DemoOverlay>(sharedPlayer, *view, options->full);
            window.overlay = overlay.get();
        }
        const bool movie = player.isMovie(0) ||
                           QFileInfo(QString::fromStdString(options->file)).suffix() == "mp4" ||
                           QFileInfo(QString::fromStdString(options->file)).suffix() == "MP4";
        const bool opened = movie ? player.openFileIndex(options->file, 0)
                                  : player.openImageIndex(options->file, 0);
        if (!opened) {
            std::fprintf(stderr, "viewerdemo: cannot open %s\n", options->file.c_str());
            result = 1;
        } else {
            const viewer::UnfoldData shown = recordFor(player, *options);
            view->setMode(shown);
            DemoExport exporter(player, *view);
            const bool exporting = movie && !options->exportPath.empty();
            if (overlay) {
                overlay->setUnfold(shown.unfold);
                overlay->layout();
            }
            const auto startExport = [&] {
                const bool started = exporter.start(
                    options->exportPath, options->outputSize, [&result](bool ok, int frames) {
                        std::printf("viewerdemo: %d frames exported%s\n", frames,
                                    ok ? "" : ", the export failed");
                        result = ok ? 0 : 1;
                        QApplication::quit();
                    });
                if (!started) {
                    std::fprintf(stderr, "viewerdemo: the export could not start\n");
                    result = 1;
                    QApplication::quit();
                }
            };
            bool recordingPath = exporting && options->recordPath;
            if (recordingPath) {
                view->setProc(true);
                std::printf("viewerdemo: recording the view path while the movie plays once\n");
            }
            if (movie && !overlay && (!exporting || recordingPath)) {
                player.setRateRate(0, 1.0f);
            }
            auto endToken = platform::NotificationCenter::defaultCenter().addObserver(
                media::MSG_MyAVPlayerEnd, &player, [&](const platform::Notification&) {
                    platform::MainQueue::async([&] {
                        if (recordingPath) {
                            recordingPath = false;
                            view->setProc(false);
                            std::printf("viewerdemo: %zu path entries recorded\n",
                                        view->recordedPathLength());
                            startExport();
                            return;
                        }
                        if (exporting || (overlay && options->grab.empty())) {
                            return;  // the overlay's transport decides; a grab waits for frames
                        }
                        (void)player.seekToTime(0.0);
                        player.setRateRate(0, 1.0f);
                    });
                });
            window.show();
            view->setFocus();
            std::unique_ptr<DemoCinema> cinema;
            if (options->cinema || !options->dialogs.empty()) {
                cinema = std::make_unique<DemoCinema>(sharedPlayer, *view, window.frameGeometry(),
                                                      shown.unfold);
            }
            // The dialog's states are saved once the view beside it shows the movie.
            QTimer dialogsPoll;
            if (cinema && !options->dialogs.empty()) {
                whenReady(
                    dialogsPoll, [view] { return view->shownFrameCount() >= 1; },
                    [&] {
                        result =
                            cinema->grabStates(QString::fromStdString(options->dialogs)) ? 0 : 1;
                        QApplication::quit();
                    },
                    result);
            }
            if (exporting && !options->recordPath) {
                QTimer::singleShot(0, view, startExport);
            } else if (!movie && !options->exportPath.empty()) {
                std::fprintf(stderr, "viewerdemo: only a movie can be exported\n");
                result = 1;
                QTimer::singleShot(0, view, [] { QApplication::quit(); });
            }
            QTimer poll;
            if (!options->grab.empty()) {
                // A few frames for a movie, so the picture is the playing one.
                const uint64_t wanted = movie ? 5 : 1;
                startGrabPoll(
                    poll,
                    [&feed, view, wanted] {
                        return feed.framesShown() >= wanted && view->shownFrameCount() >= wanted;
                    },
                    *view, options->grab, result);
            }
            const int code = QApplication::exec();
            result =
                options->grab.empty() && options->exportPath.empty() && options->dialogs.empty()
                    ? code
                    : result;
            player.setRateRate(0, 0.0f);
            window.overlay = nullptr;
        }
    }
    media::PlayerEnvironment::install(nullptr);
    kit::MainQueueQtExecutor::unbind();
    return result;
}
