#pragma once
// The viewer's export dialog: the simple output dialog plus a choice between the current
// projection ("Normal", sizes of the player's output aspect) and the 2:1 panorama ("VR360").
// Main thread only.

#include <QPushButton>

#include <array>

#include "kit/MyCheckBtn.h"
#include "kit/MyCtrlBtnU.h"
#include "output/SimpleOutputDialog.h"

namespace output {

extern const std::array<kit::MyLayoutItem, 15> tableDataExportOutput;

class ExportOutputDialog : public SimpleOutputDialog {
    Q_OBJECT

public:
    static constexpr int kTableRows = 15;
    static constexpr int kEquirectangular = 12;

    // unfold: the viewer's current projection tag.
    ExportOutputDialog(media::MyAVPlayer* player, const QRectF& rect, int type, int unfold,
                       QWidget* owner = nullptr);
    ~ExportOutputDialog() override;

    // NO for the equirectangular projection, which already is the panorama.
    bool getOverrideVR360() const { return _unfold != kEquirectangular && _bVR360; }
    void onBtnNormal();
    void onBtnVR360();

    QPointer<kit::MyCheckBtn> btn_RadioNormal;
    QPointer<kit::MyCheckBtn> btn_RadioVR360;
    QPointer<kit::MyCtrlBtnU> btn_TextNormal;
    QPointer<kit::MyCtrlBtnU> btn_TextVR360;
    QPointer<QPushButton> btn_ImageNormal;
    QPointer<QPushButton> btn_ImageVR360;

protected:
    bool checkAspect(int width, int height) const override;
    void addChoice() override;
    Rows rows() const override { return {13, 14}; }
    void preselect(int) override {}

private:
    const int _unfold;
    bool _bVR360 = true;
};

}  // namespace output
