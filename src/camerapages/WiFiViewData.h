#pragma once
// One resolution of one camera: what the resolution list shows and what the shell sends to the
// camera for it. A value fixed when made; the whole table of them is built by `initWifiViewData`.
// Thread rule: a value type; the table is built on the main thread (titles are localised).

#include <QSizeF>
#include <QString>

#include <cstdint>
#include <vector>

namespace camerapages {

class WiFiViewData {
public:
    WiFiViewData(int64_t index, int64_t camName, int32_t capMode, int32_t camMode, int32_t format,
                 QSizeF imageSize, int64_t frameRate, QString viewTitle, int64_t modeSendToCam)
        : index_(index),
          camName_(camName),
          capMode_(capMode),
          camMode_(camMode),
          format_(format),
          imageSize_(imageSize),
          frameRate_(frameRate),
          viewTitle_(std::move(viewTitle)),
          modeSendToCam_(modeSendToCam) {}

    int64_t index() const { return index_; }
    int64_t camName() const { return camName_; }
    int32_t capMode() const { return capMode_; }
    int32_t camMode() const { return camMode_; }
    int32_t format() const { return format_; }
    QSizeF imageSize() const { return imageSize_; }
    int64_t frameRate() const { return frameRate_; }
    const QString& viewTitle() const { return viewTitle_; }
    // A still-size code for photo rows, a movie-size code for movie rows.
    int64_t modeSendToCam() const { return modeSendToCam_; }

    // The 34 rows of every camera in table order, titles localised now.
    static std::vector<WiFiViewData> initWifiViewData();

private:
    int64_t index_;
    int64_t camName_;
    int32_t capMode_;
    int32_t camMode_;
    int32_t format_;
    QSizeF imageSize_;
    int64_t frameRate_;
    QString viewTitle_;
    int64_t modeSendToCam_;
};

}  // namespace camerapages
