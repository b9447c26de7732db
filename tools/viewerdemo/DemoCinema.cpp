/*
 * Opens the shared cinematic-edit dialog and walks it through editing, tracking and held by
 * calling its onBtn handlers directly, saving its panel after each step. What the dialog reports
 * on the way comes back through the delegate callbacks, which print it to stdout. The dialog is
 * held by reference and closed, not deleted, when it sends kCodeClosed.
 */
#include "DemoCinema.h"

#include <QDir>
#include <QImage>

#include <cstdio>

#include "viewer/CinemaEditDialog.h"

DemoCinema::DemoCinema(const std::shared_ptr<media::MyAVPlayer>& player, viewer::StitchView& view,
                       const QRect& ownerFrame, int unfold)
    : dialog_(viewer::CinemaEditDialog::sharedCinemaEditDialogViewRect(player, &view, ownerFrame)) {
    // Set before showWindow, so that a callback made while the dialog opens already arrives here.
    dialog_.setDelegate(this);
    dialog_.showWindow();
    dialog_.setUnfoldMode(unfold);
}

bool DemoCinema::grabStates(const QString& dir) {
    QDir().mkpath(dir);
    const auto save = [&](const char* name) {
        const QString path = QDir(dir).filePath(name);
        const bool ok = dialog_.panel()->grab().toImage().save(path);
        std::printf("%s%s\n", qPrintable(path), ok ? "" : ": not saved");
        return ok;
    };
    // The later saves stand left of && so that they run even after a failed one: if the first
    // picture fails, the other two are still written and the result is false.
    bool ok = save("cinema-edit-editing.png");
    dialog_.onBtnTtAdd();
    ok = save("cinema-edit-tracking.png") && ok;
    dialog_.onBtnTtPause();
    ok = save("cinema-edit-held.png") && ok;
    dialog_.onBtnTtStop();
    return ok;
}

void DemoCinema::CinemaEditDialogOnBtnParam(viewer::CinemaEditDialog*, int code, int) {
    std::printf("cinema: code %d\n", code);
    if (code == viewer::CinemaEditDialog::kCodeClosed) {
        dialog_.close();
    }
}

// No marker widget exists here, so the dialog gets null back.
QWidget* DemoCinema::CinemaEditDialog_AddPointTime(viewer::CinemaEditDialog*, double seconds) {
    std::printf("cinema: key point marker at %.3f s\n", seconds);
    return nullptr;
}

QWidget* DemoCinema::CinemaEditDialog_AddTrackTimeStartTimeEnd(viewer::CinemaEditDialog*,
                                                               double startSeconds,
                                                               double endSeconds) {
    std::printf("cinema: tracking marker %.3f s - %.3f s\n", startSeconds, endSeconds);
    return nullptr;
}

void DemoCinema::CinemaEditDialog_TrackingTimeStartTimeEnd(viewer::CinemaEditDialog*,
                                                           double startSeconds, double endSeconds) {
    std::printf("cinema: tracked %.3f s - %.3f s\n", startSeconds, endSeconds);
}

void DemoCinema::CinemaEditDialog_TrackingTracking(viewer::CinemaEditDialog*, bool tracking) {
    std::printf("cinema: tracking %s\n", tracking ? "on" : "off");
}
