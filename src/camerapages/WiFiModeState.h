#pragma once
// The camera page's mode state and its rules: camera, capture mode, lens mode, frame format,
// projection, view direction and the resolution rows offered, with the toolbar's pictures and
// which of its buttons show. What the rules ask of the page (closing the panel, a new display
// record, a new resolution list) goes to the effects receiver. Pure of widgets; main thread only.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "camerapages/WiFiBalloonLists.h"
#include "camerapages/WiFiModeEffects.h"
#include "camerapages/WiFiViewData.h"
#include "viewer/UnfoldData.h"

namespace camerapages {

// Pictures, titles (localisation keys) and visibility of the toolbar as the rules leave them.
struct WiFiToolbarLook {
    QString shotImage = QStringLiteral("BT_CAPMD_Movie.png");
    QString modeImage = QStringLiteral("BT_LDIR_Front235.png");
    QString unfoldImage = QStringLiteral("BT_SGUM_MagicFlat.png");
    QString viewImage = QStringLiteral("BT_SGVD_Forward.png");
    QString capmdTitleKey = QStringLiteral("STR_REC");
    QString sizeToolTipKey = QStringLiteral("STR_Movie_Size");
    bool unfoldShown = true;
    bool unfoldEnabled = true;
    bool viewShown = true;
    bool viewEnabled = true;
    bool controlShown = true;
    bool resetShown = true;
};

class WiFiModeState {
public:
    // Balloon modes of the four toolbar buttons.
    static constexpr int kBalloonCapture = 0;
    static constexpr int kBalloonCamera = 1;
    static constexpr int kBalloonUnfold = 2;
    static constexpr int kBalloonView = 3;

    // Builds the table and the lists (the page's set-up); no camera yet.
    explicit WiFiModeState(WiFiModeEffects* effects = nullptr);
    // The offered rows point into the table.
    WiFiModeState(const WiFiModeState&) = delete;
    WiFiModeState& operator=(const WiFiModeState&) = delete;
    void setEffects(WiFiModeEffects* effects) { effects_ = effects; }

    // ---- pure look-ups ----
    static int getViewAspectSettings(int unfold);
    int groupUnfoldMode(int unfold) const;
    const WiFiBalloonLists& lists() const { return lists_; }
    const std::vector<WiFiViewData>& arrayWifiView() const { return arrayWifiView_; }
    // The list the button of a balloon mode offers now; null when it offers none.
    const WiFiBalloonLists::List* balloonListFor(int balloonMode) const;
    // The view's record for the current state.
    viewer::UnfoldData unfoldData() const;

    // ---- the rules ----
    void setCamera(int64_t camera) { currentCamName = camera; }
    // The mode part of the page reset: movie capture and, with a camera, its capture-mode rule;
    // without one the resolution list empties, so there is no current row.
    void reset();
    void initBtnByCapMode(int capture);
    void initBtnByCamMode(int lens);
    void initBtnByUnfold(int unfold);
    void updateViewModeByUnfold(int unfold);
    void setFrontViewModeBtn(int format);
    void updateSizePopup();
    // The user picked item `index` of the resolution list: false when the list is empty (the
    // current row is then none and nothing is to be posted).
    bool chooseRow(int index);
    // A balloon item's tag applied to the state and the pictures (the caller then rebuilds the
    // display record and posts the change).
    void applyBalloonTag(int64_t tag);

    const WiFiViewData* getWifiViewData() const;
    int currentRowIndex() const { return currentRow_; }
    const std::vector<const WiFiViewData*>& currentSizeArray() const { return currentSizeArray_; }
    const WiFiToolbarLook& look() const { return look_; }

    // The mode state (fields of the page, read by it and by tests).
    int64_t currentCamName = 0;
    int captureMode = 201;
    int cameraMode = 301;
    int currentFile = 0;
    int unfoldMode = 0;
    int dirMode = 108;

private:
    const WiFiViewData* firstRow() const;
    void displayChanged();

    WiFiModeEffects* effects_ = nullptr;
    std::vector<WiFiViewData> arrayWifiView_;
    WiFiBalloonLists lists_;
    std::vector<const WiFiViewData*> currentSizeArray_;
    int currentRow_ = -1;  // index into currentSizeArray_, -1 for none
    WiFiToolbarLook look_;
};

}  // namespace camerapages
