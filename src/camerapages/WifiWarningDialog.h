#pragma once
// The box that says no camera is connected, with what to check and two ways out: Playback (which
// asks the tab bar for the Playback tab while the box is still up) and Retry. It runs
// application-modally, centred over the main window. There is only ever one: showing it while
// it is up does nothing, and closing it ends exactly that box, whatever else runs modally.
// Main thread only.

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QRect>

#include <memory>

#include "kit/MyButton.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MyTextView.h"

namespace camerapages {

extern const kit::MyLayoutItem tableDataWifiWarning[10];

class WifiWarningDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTableRows = 10;

    // Runs the box over the main window's frame (Qt global coordinates) until one of its
    // buttons or closeWarning ends it; does nothing while a box is up.
    static void displayWarning(const QRect& rect, QWidget* owner = nullptr);
    // Ends the box that is up with code 1; nothing when none is.
    static void closeWarning();
    // The box that is up, or null.
    static WifiWarningDialog* sharedWifiWarningDialog() { return shared_.data(); }

    WifiWarningDialog(const QRect& rect, QWidget* owner);

    void dialogPlayback();
    void dialogRetry() { done(1); }

    kit::MyCustomView* view_bg = nullptr;
    kit::MyTextView* text_title = nullptr;
    kit::MyTextView* text_message1 = nullptr;
    kit::MyTextView* text_message2 = nullptr;
    QLabel* text_message3 = nullptr;
    QLabel* text_message4 = nullptr;
    QLabel* text_message5 = nullptr;
    QLabel* text_message6 = nullptr;
    kit::MyButton* btn_playback = nullptr;
    kit::MyButton* btn_retry = nullptr;

private:
    void awakeFromNib();

    std::unique_ptr<kit::MyLayout> layout;
    QRect rect_;
    static inline QPointer<WifiWarningDialog> shared_;
};

}  // namespace camerapages
