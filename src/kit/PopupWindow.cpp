/*
 * Shows up to three neighbouring frames with numbered labels in a floating panel, and fades it out
 * by timer. A data call fills the cells, records their frame numbers in _no and shows the panel at
 * full opacity; startTimer then begins the fade, which mouseEntered cancels. Presses reach
 * mouseDownAt through the event filter, and the focus moves only if the delegate accepts the
 * frame. _no links clicks and selection to cells, so it has to match what the last data call
 * displayed.
 */
#include "kit/PopupWindow.h"

#include <QEvent>
#include <QMouseEvent>

#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "kit/MenuPlacement.h"
#include "kit/MyFont.h"
#include "kit/ScreenGeometry.h"

namespace kit {

namespace {

constexpr double kLabelFontSize = 10.0;
constexpr double kFocusWidth = 2.0;
// Marks a cell without a frame in _no. A real number of -1 would be taken for an empty cell too.
constexpr int64_t kNoFrame = -1;

// What one cell shows for a popup type: the image index (-1 none) and the frame offset from n.
struct CellFill {
    int image;
    int offset;
};

// The middle cell stands for frame n in each case, but the image list is packed: image 0 belongs
// to n for the first type and to n - 1 for the others. The side without a neighbour gets image -1.
std::array<CellFill, PopupWindow::kCells> fillFor(int type) {
    if (type == PopupWindow::kTypeFirst) {
        return {{{-1, 0}, {0, 0}, {1, 1}}};
    }
    if (type == PopupWindow::kTypeLast) {
        return {{{0, -1}, {1, 0}, {-1, 0}}};
    }
    return {{{0, -1}, {1, 0}, {2, 1}}};
}

}  // namespace

// The cells start at x 10, 138 and 266, with gaps of 8. mouseDownAt tests against these same
// rectangles, so layout and clicks stay in step.
QRectF PopupWindow::cellFrame(int i) {
    return QRectF(10 + 128 * i, 10, 120, 120);
}

QRectF PopupWindow::labelFrame(int i) {
    return QRectF(10 + 128 * i, 130, 120, 14);
}

PopupWindow::PopupWindow(QWidget* owner) {
    panel_ = new MyCustomPanelWithTitle(
        owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel_->setObjectName("PopupWindow");
    panel_->resize(kWidth, kHeight);
    view_bg = new MyCustomView(panel_);
    view_bg->setFrame(QRectF(0, 0, kWidth, kHeight));
    view_bg->loadImage(kImageBackground);
    view_bg->setBGColor(QColor::fromRgbF(1, 1, 0.5, 1));
    view_bg->hide();
    view_bg->setMouseTracking(true);
    view_bg->installEventFilter(this);
    for (int i = 0; i < kCells; ++i) {
        auto* c = new MyCustomView(view_bg);
        c->setFrame(cellFrame(i));
        c->setFocusFrameColorWidth(false, QColor::fromRgbF(0, 1, 1, 1), kFocusWidth);
        // Cells and labels let the mouse through, so presses land on view_bg, where the event
        // filter is installed and whose coordinates cellFrame uses.
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        cells_[static_cast<size_t>(i)] = c;
        auto* l = new MyTextView(view_bg);
        l->setMyTextViewFontFontsizeColor("", MyFont::sharedMyFont().getFontRegular(),
                                          kLabelFontSize, Qt::black);
        l->setFrame(labelFrame(i));
        l->setHasBGCol(true, QColor::fromRgbF(0.8f, 0.8f, 0.4f, 1));
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        labels_[static_cast<size_t>(i)] = l;
    }
    panel_->setWindowOpacity(0.0);
    _timer.setInterval(kFadeIntervalMs);
    connect(&_timer, &QTimer::timeout, this, &PopupWindow::checkTimer);
}

PopupWindow::~PopupWindow() {
    if (panel_.isNull()) {
        return;  // the owner window went first and took the cells with it
    }
    for (MyCustomView* c : cells_) {
        c->setImage(QPixmap());
    }
}

void PopupWindow::setDataScreenNumSelImagesType(const QPointF& anchor, const QRectF& screen,
                                                int64_t n, int64_t selected,
                                                const std::vector<QPixmap>& images, int type) {
    setDataScreenNumSelImagesType(anchor, screen, n, selected, images, type, primaryScreenQt());
}

void PopupWindow::setDataScreenNumSelImagesType(const QPointF& anchor, const QRectF& screen,
                                                int64_t n, int64_t selected,
                                                const std::vector<QPixmap>& images, int type,
                                                const QRect& referenceScreenQt) {
    // Old numbers must go first: a cell skipped in the loop below keeps kNoFrame and so ignores
    // clicks.
    _no = {kNoFrame, kNoFrame, kNoFrame};
    // A fade still running from the previous showing would go on dimming the new one.
    killTimer();
    const QRectF frame = popupFrame(anchor, QSizeF(kWidth, kHeight), screen);
    for (MyCustomView* c : cells_) {
        c->hide();
        c->setFlip(true);
        c->setFocusFrame(false);
    }
    for (MyTextView* l : labels_) {
        l->show();
    }
    const QString frameWord = KitStrings::localized("STR_Frame");
    const auto fill = fillFor(type);
    for (int i = 0; i < kCells; ++i) {
        const CellFill& f = fill[static_cast<size_t>(i)];
        MyCustomView* c = cells_[static_cast<size_t>(i)];
        MyTextView* l = labels_[static_cast<size_t>(i)];
        if (f.image < 0) {
            l->hide();
            l->setMyTextViewText("");
            continue;
        }
        // With n = 7 and all three cells in use the numbers are 6, 7 and 8. The labels count from
        // 1 and read 7, 8 and 9 before the frame word.
        const int64_t number = n + f.offset;
        _no[static_cast<size_t>(i)] = number;
        const size_t index = static_cast<size_t>(f.image);
        // A short image array leaves the cell hidden; its label still shows.
        if (index < images.size() && !images[index].isNull()) {
            c->setImage(images[index]);
            c->setFocusFrame(number == selected);
            c->show();
            c->update();
        }
        l->setMyTextViewText(QString::number(number + 1) + frameWord);
    }
    view_bg->show();
    view_bg->update();
    _Alpha = 1.0;
    panel_->setWindowOpacity(1.0);
    // popupFrame works with y upward, so the reference screen is needed to turn its result into
    // Qt's downward coordinates.
    panel_->setGeometry(qtRectFromYUp(frame, referenceScreenQt));
    panel_->show();
}

void PopupWindow::startTimer() {
    killTimer();
    _timerCount = 0;
    _Alpha = 1.0;
    _timer.start();
}

void PopupWindow::killTimer() {
    _timer.stop();
}

void PopupWindow::checkTimer() {
    // The count before the increment decides: ticks 0 to kFadeSteps - 1 each lower the opacity,
    // and the tick after them stops the timer and hides the panel.
    const int64_t before = _timerCount++;
    if (before < kFadeSteps) {
        _Alpha -= kFadeStep;
        panel_->setWindowOpacity(_Alpha);
        return;
    }
    killTimer();
    view_bg->hide();
    panel_->hide();
}

// Brings a half-faded popup back to full opacity. The timer stays stopped until startTimer is
// called again, which restarts the fade from its first step.
void PopupWindow::mouseEntered() {
    killTimer();
    _Alpha = 1.0;
    panel_->setWindowOpacity(1.0);
}

void PopupWindow::hideNow() {
    killTimer();
    _Alpha = 0.0;
    panel_->setWindowOpacity(0.0);
    view_bg->hide();
    panel_->hide();
}

void PopupWindow::hiddenPopup() {
    // hideNow stops a QTimer and touches widgets, which Qt permits only on the thread they belong
    // to.
    runOnMainThread(this, [](PopupWindow* self) { self->hideNow(); });
}

void PopupWindow::close() {
    killTimer();
    panel_->close();
}

void PopupWindow::changeSelectedFrame(int64_t frameNumber) {
    if (frameNumber == _no[0]) {
        setSelectedFrame(0);
    } else if (frameNumber == _no[1]) {
        setSelectedFrame(1);
    } else {
        // A number found in neither of the first two cells selects the third, whether or not the
        // third cell holds it.
        setSelectedFrame(2);
    }
}

void PopupWindow::setSelectedFrame(int cell) {
    for (MyCustomView* c : cells_) {
        c->setFocusFrame(false);
    }
    // Values other than 1 and 2 fall back to cell 0, so the index stays within the array.
    const int focused = (cell == 2 || cell == 1) ? cell : 0;
    cells_[static_cast<size_t>(focused)]->setFocusFrame(true);
    for (MyCustomView* c : cells_) {
        c->update();
    }
}

void PopupWindow::mouseDownAt(const QPointF& point) {
    for (int i = 0; i < kCells; ++i) {
        if (!cellFrame(i).contains(point)) {
            continue;
        }
        const int64_t number = _no[static_cast<size_t>(i)];
        if (number == kNoFrame) {
            return;  // an empty cell shows no frame to choose
        }
        PopupWindowDelegate* d = delegate_.get();
        // The delegate is asked first; a refusal or a missing delegate leaves the focus where it
        // was. A press in the gap between cells matches no rectangle and does nothing.
        if (d != nullptr && d->popupCellDidRecognizeClick(number)) {
            setSelectedFrame(i);
        }
        return;
    }
}

bool PopupWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_bg) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                mouseDownAt(static_cast<QMouseEvent*>(event)->position());
                // The press is consumed here, while Enter and Leave go on to the view for its own
                // handling.
                return true;
            case QEvent::Enter:
                mouseEntered();
                break;
            case QEvent::Leave:
                mouseExited();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kit
