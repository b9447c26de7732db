/*
 * Looks up rows of a constant table and converts fractional frames to whole-pixel rectangles. The
 * item getters go through row(), which checks the range, so an invalid item gives an empty result
 * instead of a read outside the table.
 */
#include "kit/MyLayout.h"

#include <cmath>

namespace kit {

std::unique_ptr<MyLayout> MyLayout::createCount(const MyLayoutItem* table, int count) {
    auto layout = std::make_unique<MyLayout>();
    // Otherwise the defaults stay, a null table and 0 rows, and row() then refuses every item.
    if (table != nullptr && count > 0) {
        layout->ldata = table;
        layout->lcount = count;
    }
    return layout;
}

const MyLayoutItem* MyLayout::row(int item) const {
    if (ldata == nullptr || item < 0 || item >= lcount) {
        return nullptr;
    }
    return &ldata[item];
}

QString MyLayout::getImageNeme(int item) const {
    const MyLayoutItem* r = row(item);
    if (r == nullptr || r->imageName == nullptr) {
        return QString("");
    }
    return QString::fromUtf8(r->imageName);
}

QRectF MyLayout::getFrameRect(int item) const {
    const MyLayoutItem* r = row(item);
    return r == nullptr ? QRectF() : QRectF(r->x, r->y, r->width, r->height);
}

QRectF MyLayout::getMarginRect(int item) const {
    const MyLayoutItem* r = row(item);
    return r == nullptr ? QRectF()
                        : QRectF(r->marginX, r->marginY, r->marginWidth, r->marginHeight);
}

// Rounds the edges, not the size, so frames that touch still touch in pixels. With x 0.4 and width
// 10.2 the right edge 10.6 becomes 11, where a neighbour starting at 10.6 also begins.
QRect MyLayout::toWidgetRect(const QRectF& frame) {
    const int left = static_cast<int>(std::lround(frame.x()));
    const int top = static_cast<int>(std::lround(frame.y()));
    const int right = static_cast<int>(std::lround(frame.x() + frame.width()));
    const int bottom = static_cast<int>(std::lround(frame.y() + frame.height()));
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace kit
