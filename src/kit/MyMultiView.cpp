/*
 * Applies the frame first and posts MSG_MyMultiSetFrame afterwards, even when the frame is the
 * same as before.
 */
#include "kit/MyMultiView.h"

#include "kit/KitNotifications.h"
#include "platform/NotificationCenter.h"

namespace kit {

void MyMultiView::setFrame(const QRectF& frame) {
    MyCustomView::setFrame(frame);
    platform::NotificationCenter::defaultCenter().post(MSG_MyMultiSetFrame, this);
}

}  // namespace kit
