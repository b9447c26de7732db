#pragma once
// The upload panel of the share and stitch output dialogs: service, account, title, description
// and privacy, with the state in _indexSNS, the two privacy values and the two account
// positions, and the controls redrawn from it by displaySNS after every change. The share
// dialog's form chooses the service by the kind of upload; the stitch form adds an upload check
// that switches the upload on and off. Main thread only.

#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <array>
#include <memory>
#include <string>

#include "kit/MyButton.h"
#include "kit/MyCheckBtn.h"
#include "kit/MyLayout.h"
#include "kit/MyTextField.h"
#include "kit/MyTextView.h"
#include "platform/Value.h"

namespace media {
class MyAVPlayer;
}
class SNSController;

namespace output {

class UploadPanel : public QObject {
    Q_OBJECT

public:
    static constexpr double kUploadShift = 227;
    // Rows of the panel's controls after its first row, in both dialogs' tables.
    enum Row {
        kRowServiceLabel = 0,
        kRowServiceList = 1,
        kRowAccountLabel = 2,
        kRowAccountLists = 3,
        kRowSettings = 4,
        kRowTitleLabel = 5,
        kRowTitle = 6,
        kRowDescriptionLabel = 7,
        kRowDescription = 8,
        kRowRadio0 = 9,  // radio i at 9 + 2i, its label at 10 + 2i
    };
    // The panel's rows from the service label to the last privacy label, then the Reset, OK and
    // close buttons that both dialogs' tables end with; the account settings button stands at
    // `settingsX`.
    static constexpr int kTableRows = 20;
    static constexpr std::array<kit::MyLayoutItem, kTableRows> tableRows(int settingsX) {
        return {{
            {"", 38, 316, 85, 20, 0, 0, 0, 0},
            {"", 128, 316, 200, 20, 0, 0, 0, 0},
            {"", 38, 346, 85, 20, 0, 0, 0, 0},
            {"", 128, 346, 200, 20, 0, 0, 0, 0},
            {"btn_white_116x22.png", settingsX, 345, 116, 22, 0, 0, 0, 0},
            {"", 38, 376, 85, 20, 0, 0, 0, 0},
            {"", 127, 376, 270, 20, 0, 0, 0, 0},
            {"", 38, 405, 85, 20, 0, 0, 0, 0},
            {"", 127, 405, 270, 20, 0, 0, 0, 0},
            {"sts_onoff.png", 64, 433, 16, 16, 0, 0, 0, 0},
            {"", 85, 427, 85, 28, 0, 0, 0, 0},
            {"sts_onoff.png", 157, 433, 16, 16, 0, 0, 0, 0},
            {"", 178, 427, 85, 28, 0, 0, 0, 0},
            {"sts_onoff.png", 253, 433, 16, 16, 0, 0, 0, 0},
            {"", 274, 427, 85, 28, 0, 0, 0, 0},
            {"sts_onoff.png", 64, 460, 16, 16, 0, 0, 0, 0},
            {"", 85, 454, 130, 28, 0, 0, 0, 0},
            {"btn_white_100x28.png", 190, 484, 100, 28, 0, 0, 0, 0},
            {"btn_white_100x28.png", 301, 484, 100, 28, 0, 0, 0, 0},
            {"btn_close.png", 365, 5, 46, 18, 0, 0, 0, 0},
        }};
    }
    // The buttons' rows after the panel's first row.
    enum ButtonRow { kRowReset = 17, kRowOK = 18, kRowClose = 19 };
    struct Form {
        bool stitch = false;     // the stitch dialog's panel, switched by the upload check
        bool uploadMode = true;  // rows moved up; OK only with an account
        bool still = false;      // the upload holds a photo
        int firstRow = 16;       // table row of the service label
        kit::MyCheckBtn* uploadCheck = nullptr;  // stitch form only
        kit::MyButton* okButton = nullptr;
    };

    UploadPanel(QWidget* parent, const kit::MyLayout& layout, const Form& form,
                const QRectF& ownerRect);
    ~UploadPanel() override;

    // Places and fills the controls (loading steps of the dialogs) with the stored texts.
    void build(const QString& title, const QString& description, int storedTarget);

    // 1 YouTube, 0 Facebook (service index numbering of the upload controller).
    int getSNSType() const;
    // Upload target number: 0 none, 1 YouTube, 2 Facebook.
    int getSNSIndex() const;
    void setSNSType();
    void setSNS() { setSNSType(); }
    void onBtnUpload();
    int getSNSShareType() const;
    void setSNSShareType(int value);
    void setNickName();
    void setSNSNickNameIndex(int service, int position);
    int getAccountCount() const;
    // Reads the stored upload target and privacy value; a still's YouTube target becomes
    // Facebook in the player too.
    void initSNS(media::MyAVPlayer* player);
    void initSNSNickname();
    void displaySNSNickname();
    void displaySNS();
    void enabledSNSItem();
    // 0 to 3 for the privacy radios and labels.
    void onBtnType(int value);
    void setYoutubeShareType(bool youtube);
    void hiddenSNSItem();
    void updateSNSShareType();
    void onBtnSNSSettings();
    QRectF getUploadRect(const QRectF& rect) const;
    // The chosen account's nickname; empty without one.
    std::string nickname() const;
    // setOutputFile, target, privacy, title, description, nickname.
    void updateParameterForUpload(media::MyAVPlayer* player, const std::string& path) const;
    // The stitch dialog's writes: target, privacy, title, description, then target 0 without an
    // account or the nickname with one.
    void updateParameterSNS(media::MyAVPlayer* player) const;
    platform::Dictionary getUploadParam() const;
    // Reset: empty texts, first service entry, both privacy values 0, displaySNS.
    void reset();

    QComboBox* serviceAccountList(int service) const;

    int _indexSNS = 0;
    int _indexYTShare = 0;
    int _indexFBShare = 0;
    int _indexYTNickname = 0;
    int _indexFBNickname = 0;

    QPointer<kit::MyTextView> text_SNS;
    QPointer<QComboBox> cmb_SNS;
    QPointer<kit::MyTextView> text_NickName;
    QPointer<QComboBox> cmb_NickNameYT;
    QPointer<QComboBox> cmb_NickNameFB;
    QPointer<kit::MyButton> btn_SNSSettings;
    QPointer<kit::MyTextView> text_YoutubeTitle;
    QPointer<kit::MyTextField> edit_YoutubeTitle;
    QPointer<kit::MyTextView> text_YoutubeDescription;
    QPointer<kit::MyTextField> edit_YoutubeDescription;
    std::array<QPointer<kit::MyCheckBtn>, 4> btn_Share;  // Public, Private, Unlisted, Other
    std::array<QPointer<kit::MyButton>, 4> text_Share;

    SNSController& controller() const { return *snsCtrl_; }

private:
    enum class Check { Unchecked, Disabled, Checked };
    Check checkState() const;
    // The stitch form's upload check: unchecked switches the upload off, disabled leaves it.
    bool uploadSwitchedOn();
    bool hasAccount() const { return getAccountCount() > 0; }
    void place(QWidget* control, int row) const;
    void setFieldEnabled(kit::MyTextField* field, bool on) const;
    void setOkEnabled() const;

    const kit::MyLayout& layout_;
    Form form_;
    std::shared_ptr<SNSController> snsCtrl_;
};

}  // namespace output
