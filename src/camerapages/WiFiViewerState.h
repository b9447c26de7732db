#pragma once
// The camera-file viewer's picture state and its rules: the screennail's classification into a
// source kind with its starting projection and direction, projection groups, the direction rule,
// the page's own aspect table (each look-up also sets the player's still output size and output
// aspect), the view record, which menu each button offers and the menu picks, and which toolbar
// controls the kind allows. Camera numbers are outside input: an image type or a duration that
// is not one of the listed values counts as none. Pure of widgets; main thread only.

#include <QString>

#include <cstdint>
#include <optional>

#include "camerapages/WiFiBalloonLists.h"
#include "platform/Value.h"
#include "viewer/UnfoldData.h"

namespace media {
class MyAVPlayerSettings;
}

namespace camerapages {

class WiFiViewerState {
public:
    // The image type of a dual-fisheye file in the camera's list.
    static constexpr int64_t kImageTypeDualFisheye = 3;

    // The player may be null (tests of the rules alone); its values then count as defaults.
    explicit WiFiViewerState(media::MyAVPlayerSettings* player = nullptr);
    void setPlayer(media::MyAVPlayerSettings* player) { player_ = player; }

    // Classification step 4 and the direction rule (`initBtnStatus`); `info` may be null.
    void classify(int width, int height, const platform::Dictionary* info);
    int groupUnfoldMode(int unfold) const;
    void initBtnByUnfold(int unfold);
    // Aspect code of a projection for the current layout; writes the player's output aspect.
    int getViewAspectSettings(int unfold);
    viewer::UnfoldData unfoldData();
    // The menu the projection (mode 2) or direction (mode 3) button offers; null for none.
    const WiFiBalloonLists::List* menuFor(int balloonMode) const;
    void applyMenuTag(int64_t tag);

    // Which controls the source kind allows (the visibility rule picks toolbar or twin).
    bool showsProjectionControls() const { return currentFile <= 2; }
    bool showsLens() const { return currentFile == 2; }
    bool closesControlPanel() const { return currentFile != 0; }

    // The duration under "DURATION" in milliseconds; 0 when missing, negative or not a number.
    static int64_t durationMs(const platform::Dictionary* info);
    // "hh:mm:ss"; none for 0.
    static std::optional<QString> durationText(int64_t durationMs);
    // "yyyy/MM/dd HH:mm:ss Name:<name>" in the local time zone.
    static QString fileLine(int64_t secondsSinceEpoch, const QString& name);

    const WiFiBalloonLists::List& unfold11() const { return btnList_Unfold11_; }
    const WiFiBalloonLists& lists() const { return lists_; }

    int currentFile = 0;
    int unfoldMode = 0;
    int dirMode = 108;
    bool bFullScreen = false;
    int64_t currentCamName = 0;
    QString unfoldImage = QStringLiteral("BT_SGUM_MagicFlat.png");
    QString viewImage = QStringLiteral("BT_SGVD_Forward.png");
    bool viewEnabled = true;

private:
    media::MyAVPlayerSettings* player_;
    WiFiBalloonLists lists_;
    WiFiBalloonLists::List btnList_Unfold11_;  // the viewer's own, with extraction and throw-out
};

}  // namespace camerapages
