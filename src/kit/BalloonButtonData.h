#pragma once
// One item of a balloon menu: the skin image of its button, that image's size (the balloon uses
// its own 38 x 38 buttons), the title under it and the command number handed back on a press.
// A plain value; main thread only, like the menus that hold it.

#include <QSizeF>
#include <QString>

#include <cstdint>

namespace kit {

class BalloonButtonData {
public:
    const QString& imageName() const { return imageName_; }
    void setImageName(const QString& name) { imageName_ = name; }
    QSizeF imageSize() const { return imageSize_; }
    void setImageSize(const QSizeF& size) { imageSize_ = size; }
    const QString& imageTitle() const { return imageTitle_; }
    void setImageTitle(const QString& title) { imageTitle_ = title; }
    int64_t tag() const { return tag_; }
    void setTag(int64_t tag) { tag_ = tag; }

private:
    QString imageName_;
    QSizeF imageSize_;
    QString imageTitle_;
    int64_t tag_ = 0;
};

}  // namespace kit
