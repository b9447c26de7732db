/*
 * Exports a stitched movie or still, or uploads a file that is already a stitched panorama; the
 * player's unfold mode decides which of the two forms is shown. The constructor creates the
 * controls for both, then awakeFromNib reads the stored settings, loads one form and lets the
 * upload panel build its part. In the full form, size, codec and audio depend on each other
 * through their handlers, and OK or Reset writes them into the player. In the upload form OK
 * passes just the file path and the panel's settings. Movie or still, fixed at construction,
 * selects the size list, the extension and the audio controls' state.
 */
#include "output/StitchOutputDialog.h"

#include <algorithm>
#include <filesystem>

#include "kit/KitStrings.h"
#include "kit/MyFont.h"
#include "kit/MySystemUtil.h"
#include "media/MyAVPlayer.h"
#include "output/LayoutRows.h"
#include "output/OutputProposal.h"
#include "output/OutputSavePanel.h"
#include "output/OutputSizeList.h"
#include "output/OutputWarning.h"
#include "platform/FileURL.h"

namespace output {

namespace {

// The full form's background, then after the file rows its size beside the codec, and its audio
// and upload checks.
constexpr std::array<kit::MyLayoutItem, 1> kOutputBackground = {{
    {"Output_bg_SNS.png", 0, 0, 416, 528, 0, 0, 0, 0},
}};
constexpr std::array<kit::MyLayoutItem, 10> kOutputRows = {{
    {"", 27, 165, 140, 26, 0, 0, 0, 0},
    {"", 170, 165, 230, 26, 0, 0, 0, 0},
    {"PT_CTRL_CheckBox.png", 33, 212, 20, 20, 0, 0, 0, 0},
    {"", 59, 212, 190, 20, 0, 0, 0, 0},
    {"sts_onoff.png", 64, 245, 16, 16, 0, 0, 0, 0},
    {"", 82, 243, 50, 16, 0, 0, 0, 0},
    {"sts_onoff.png", 190, 245, 16, 16, 0, 0, 0, 0},
    {"", 208, 243, 50, 16, 0, 0, 0, 0},
    {"PT_CTRL_CheckBox.png", 33, 286, 20, 20, 0, 0, 0, 0},
    {"", 59, 286, 190, 20, 0, 0, 0, 0},
}};
constexpr int kSettingsX = 118;

}  // namespace

// The shared file rows bring their own background, which lands at row 1 and serves the upload
// form, while row 0 serves the full form. One, 8 and 10 rows come before the upload panel's, so
// those begin at 19, the value of kItemServiceLabel.
constexpr std::array<kit::MyLayoutItem, StitchOutputDialog::kTableRows> tableDataStitchOutput =
    joinRows(kOutputBackground, OutputDialogShell::kFileRows, kOutputRows,
             UploadPanel::tableRows(kSettingsX));

namespace {

// Each track's label follows its check directly, so the tracks take rows 13 and 14, then 15 and
// 16; loadFullForm computes them that way. Reset, OK and close follow the upload panel's own row
// numbers.
enum Item {
    kItemBackground = 0,
    kItemBackgroundUpload = 1,
    kItemTitle = 2,
    kItemFileTitle = 3,
    kItemFilename = 4,
    kItemSourceName = 5,
    kItemPath = 6,
    kItemSizeLabel = 7,
    kItemSizeAlone = 8,
    kItemSizeBeside = 9,
    kItemCodec = 10,
    kItemAudio = 11,
    kItemAudioLabel = 12,
    kItemTrackA = 13,
    kItemTrackALabel = 14,
    kItemTrackB = 15,
    kItemTrackBLabel = 16,
    kItemUpload = 17,
    kItemUploadLabel = 18,
    kItemServiceLabel = 19,
    kItemReset = kItemServiceLabel + UploadPanel::kRowReset,
    kItemOK = kItemServiceLabel + UploadPanel::kRowOK,
    kItemClose = kItemServiceLabel + UploadPanel::kRowClose,
};

// These are positions in kCodecKeys and so in the codec list, whose current index is handed to
// setOutputCodec. Reordering the keys changes the number the player gets.
constexpr int kCodecHighest = 0;
constexpr int kCodecH264 = 3;
const char* const kCodecKeys[4] = {"STR_HEVC_H265_Highest_quality", "STR_HEVC_H265_High_quality",
                                   "STR_HEVC_H265_Normal quality", "STR_AVC_H264"};

QString loc(const char* key) {
    return kit::KitStrings::localized(key);
}

}  // namespace

// The player must not be null: it is used in the initialisers already and without a test in the
// methods below.
StitchOutputDialog::StitchOutputDialog(media::MyAVPlayer* player, const QRectF& rect,
                                       QWidget* owner)
    : _player(player),
      _rectMain(rect),
      movie_(player->isMovie(0)),
      layout(kit::MyLayout::createCount(tableDataStitchOutput.data(), kTableRows)),
      shell_(std::make_unique<OutputDialogShell>("StitchOutputDialog", rect, owner)) {
    // A file that is already a stitched panorama needs no export, so the dialog becomes the upload
    // form.
    _isUpload = player->getUnfoldMode(0) == media::MyAVPlayer::kStitchedPanoramaUnfold ? 1 : 0;
    QWidget* view = shell_->view_bg;
    makeFileRows(view);
    cmb_Format = new QComboBox(view);
    btn_OutputAudio = new kit::MyCheckBtn(view);
    text_OutputAudio = new kit::MyTextView(view);
    btn_OutputAudio1 = new kit::MyCheckBtn(view);
    text_OutputAudio1 = new kit::MyButton(view);
    btn_OutputAudio2 = new kit::MyCheckBtn(view);
    text_OutputAudio2 = new kit::MyButton(view);
    btn_YouTubeLED = new kit::MyCheckBtn(view);
    text_Youtube = new kit::MyTextView(view);
    btn_default = new kit::MyButton(view);
    cmb_Format->setObjectName("cmb_Format");
    btn_default->setObjectName("btn_default");
    for (kit::MyCheckBtn* b : {btn_OutputAudio.data(), btn_OutputAudio1.data(),
                               btn_OutputAudio2.data(), btn_YouTubeLED.data()}) {
        b->awakeFromNib();
    }
    for (kit::MyButton* b :
         {text_OutputAudio1.data(), text_OutputAudio2.data(), btn_default.data()}) {
        b->awakeFromNib();
    }
    UploadPanel::Form form;
    form.stitch = true;
    form.uploadMode = _isUpload == 1;
    form.still = !movie_;
    form.firstRow = kItemServiceLabel;
    form.uploadCheck = btn_YouTubeLED;
    form.okButton = shell_->btn_OK;
    // Has to exist before awakeFromNib, because place() asks it for frames.
    upload_ = new UploadPanel(view, *layout, form, rect);

    connect(shell_->btn_OK, &QAbstractButton::clicked, this, [this] { dialogOk(); });
    connect(btn_default, &QAbstractButton::clicked, this, [this] { dialogDefault(); });
    connect(btn_Path, &QAbstractButton::clicked, this, [this] { onBtnPath(); });
    // activated is sent for a choice by the user and not for setCurrentIndex, so filling the list
    // does not bring up the warning in onPullDownList.
    connect(cmb_OutputSize, &QComboBox::activated, this, [this] { onPullDownList(); });
    const std::pair<QAbstractButton*, AudioSender> audio[] = {{btn_OutputAudio, kAudioCheck},
                                                              {btn_OutputAudio1, kAudioTrackA},
                                                              {text_OutputAudio1, kAudioTrackA},
                                                              {btn_OutputAudio2, kAudioTrackB},
                                                              {text_OutputAudio2, kAudioTrackB}};
    for (const auto& [button, sender] : audio) {
        // The sender is copied into the lambda because the loop variable is gone by the time a
        // button is clicked.
        connect(button, &QAbstractButton::clicked, this, [this, s = sender] { onBtnAudio(s); });
    }
    awakeFromNib();
}

StitchOutputDialog::~StitchOutputDialog() = default;

// Rows from the audio check to OK take their frame through the upload panel's getUploadRect; the
// audio label, row 12, is the exception and keeps its table frame, as do the file and size rows
// above.
void StitchOutputDialog::place(QWidget* control, int row) const {
    QRectF frame = layout->getFrameRect(row);
    if (row >= kItemAudio && row <= kItemOK && row != kItemAudioLabel) {
        frame = upload_->getUploadRect(frame);
    }
    OutputDialogShell::place(control, frame);
}

bool StitchOutputDialog::checkOS(int width, int height) const {
    return _b57Kmovie || !OutputSizeList::isLarge({width, height, 0});
}

void StitchOutputDialog::awakeFromNib() {
    // Has to be known before a form is loaded: it decides whether large sizes are listed, whether
    // there is a codec list and where the size list stands.
    _b57Kmovie = kit::MySystemUtil::overVersionMinor(10, 13);
    const int storedSize = static_cast<int>(_player->getOutputSize());
    const int storedAudio = static_cast<int>(_player->getOutputAudio());
    // Remembers the track to check again when audio is switched on: 2 stands for B, while 0 and 1
    // both lead to A.
    _indexAudio = storedAudio;
    const int storedTarget = static_cast<int>(_player->getOutputYoutube());
    const QString title = QString::fromStdString(_player->getOutputYoutubeTitle());
    const QString description = QString::fromStdString(_player->getOutputYoutubeDescription());
    upload_->initSNS(_player);
    shell_->setBackground(*layout, _isUpload == 1 ? kItemBackgroundUpload : kItemBackground);
    if (_isUpload == 1) {
        loadUploadForm();
    } else {
        loadFullForm(storedSize, storedAudio, storedTarget);
    }
    upload_->build(title, description, storedTarget);
    OutputDialogShell::setupButton(btn_default, layout->getImageNeme(kItemReset), "STR_Reset",
                                   QColor(Qt::black), true);
    place(btn_default, kItemReset);
    // Reset belongs to the full form; dialogDefault would write export settings, which the upload
    // form does not offer.
    btn_default->setVisible(_isUpload == 0);
    OutputDialogShell::setupButton(shell_->btn_OK, layout->getImageNeme(kItemOK), "STR_OK",
                                   QColor(Qt::black), true);
    place(shell_->btn_OK, kItemOK);
    shell_->setupClose(*layout, kItemClose);
    upload_->displaySNS();
    showSizeState();
}

void StitchOutputDialog::loadFullForm(int storedSize, int storedAudio, int storedTarget) {
    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    const QColor white(Qt::white);
    auto label = [&](kit::MyTextView* view, const char* key, int row) {
        OutputDialogShell::setupLabel(view, loc(key));
        place(view, row);
    };
    shell_->setTitle(*layout, kItemTitle, "STR_Export");
    _outputURL = createOutputURL();
    _player->setOutputFile(_outputURL);
    setupFileRows(*layout,
                  {kItemFileTitle, kItemFilename, kItemPath, kItemSizeLabel,
                   _b57Kmovie ? kItemSizeBeside : kItemSizeAlone, QColor(Qt::black), true},
                  _outputURL);
    fillSizes(storedSize);
    cmb_Format->clear();
    if (_b57Kmovie) {
        for (const char* key : kCodecKeys) {
            cmb_Format->addItem(loc(key));
        }
        // Starts on H.264 and locked, as fillSizes avoids a large size where it can;
        // onPullDownList unlocks the list when the user picks the first size.
        cmb_Format->setCurrentIndex(kCodecH264);
        place(cmb_Format, kItemCodec);
        cmb_Format->show();
    } else {
        cmb_Format->hide();
    }
    cmb_Format->setEnabled(false);

    btn_OutputAudio->loadImage(layout->getImageNeme(kItemAudio));
    btn_OutputAudio->setEnabled(true);
    // The state is set after setEnabled, which clears it.
    btn_OutputAudio->setBgState(storedAudio != 0 ? 1 : 0);
    place(btn_OutputAudio, kItemAudio);
    label(text_OutputAudio, "STR_Audio_Track", kItemAudioLabel);
    const std::pair<kit::MyCheckBtn*, kit::MyButton*> tracks[] = {
        {btn_OutputAudio1, text_OutputAudio1}, {btn_OutputAudio2, text_OutputAudio2}};
    const char* const trackKeys[] = {"STR_A_Track1", "STR_B_Track2"};
    for (int t = 0; t < 2; ++t) {
        // For t = 0 this is row 13 with its label at 14, for t = 1 row 15 with its label at 16. A
        // stored audio of 1 checks A, 2 checks B, and 0 neither.
        const int row = kItemTrackA + 2 * t;
        tracks[t].first->loadImage(layout->getImageNeme(row));
        tracks[t].first->setBgState(storedAudio == t + 1 ? 1 : 0);
        place(tracks[t].first, row);
        tracks[t].second->setMyCtrlButtonStrFontFontsizeColor(
            layout->getImageNeme(row + 1), loc(trackKeys[t]), fonts.getFontRegular(), 12, white);
        place(tracks[t].second, row + 1);
    }
    // enableAudio clears the checks just set, so the main one is set again and onBtnAudio restores
    // the track from _indexAudio. With a stored 2, both tracks are enabled and B is checked; with
    // 0, both are disabled. A still has no audio to choose.
    if (movie_) {
        enableAudio(true);
        btn_OutputAudio->setBgState(storedAudio != 0 ? 1 : 0);
        onBtnAudio(kAudioCheck);
    } else {
        enableAudio(false);
    }
    btn_YouTubeLED->loadImage(layout->getImageNeme(kItemUpload));
    btn_YouTubeLED->setEnabled(true);
    btn_YouTubeLED->setBgState(storedTarget != 0 ? 1 : 0);
    place(btn_YouTubeLED, kItemUpload);
    label(text_Youtube, "STR_Upload_to_SNS", kItemUploadLabel);
}

// The path is the player's open file and is shown under its name only, so it is not set as an
// output file here. The export controls are hidden and disabled, and the size and codec lists are
// never filled.
void StitchOutputDialog::loadUploadForm() {
    shell_->setTitle(*layout, kItemTitle, "IDS_STR_UPLOAD");
    _outputURL = _player->getFileURL(0);
    OutputDialogShell::setupFileName(text_Filename, fileName(_outputURL));
    place(text_Filename, kItemSourceName);
    // The list type is spelled out because the QPointers are of different classes and a common
    // element type could not be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{
             btn_Path, cmb_OutputSize, cmb_Format, btn_OutputAudio, btn_OutputAudio1,
             btn_OutputAudio2, text_OutputAudio1, text_OutputAudio2}) {
        w->setEnabled(false);
        w->hide();
    }
    // The upload check stays out of sight; the panel still reads its state.
    btn_YouTubeLED->hide();
    text_Youtube->hide();
    text_FileTitle->hide();
    text_OutputSize->hide();
    text_OutputAudio->hide();
}

// A movie may become up to twice as wide as its source but no higher, and must be 2:1: a source of
// 2880 x 2880 allows 5760 x 2880 if checkOS accepts it. Stills take the 2:1 sizes of group 2,
// whatever the source.
void StitchOutputDialog::fillSizes(int storedSize) {
    const int sourceWidth = _player->getWidth(0);
    const int sourceHeight = _player->getHeight(0);
    if (movie_) {
        _iOffset = OutputSizeList::fill(cmb_OutputSize, false, [&](const OutputSizeList::Size& s) {
            return s.width == 2 * s.height && s.width <= 2 * sourceWidth &&
                   s.height <= sourceHeight && checkOS(s.width, s.height);
        });
    } else {
        _iOffset = OutputSizeList::fill(cmb_OutputSize, true, [](const OutputSizeList::Size& s) {
            return s.group == 2 && s.width == 2 * s.height;
        });
    }
    const int count = cmb_OutputSize->count();
    if (count == 0) {
        return;
    }
    if (!movie_) {
        cmb_OutputSize->setCurrentIndex(0);
        return;
    }
    // The stored number is turned into a position: stored 3 with offset 1 gives 2, and a number
    // below the offset gives 0. From there the loop steps past large sizes, stopping at the last
    // entry at the latest, so a large size is normally the user's own choice. A number past the
    // end opens on position 0.
    const int r = std::max(storedSize, _iOffset);
    int p = 0;
    if (r - _iOffset < count) {
        p = r - _iOffset;
        while (OutputSizeList::isLarge(OutputSizeList::entrySize(cmb_OutputSize, p, false)) &&
               p < count - 1) {
            ++p;
        }
    }
    cmb_OutputSize->setCurrentIndex(p);
}

void StitchOutputDialog::showSizeState() {
    // The size list is hidden and empty in the upload form, so it must not decide about OK there.
    if (_isUpload == 1) {
        return;
    }
    showSizeLabel(shell_->btn_OK);
}

void StitchOutputDialog::onPullDownList() {
    // Position 0 stands for the first row of the size table only while the offset is 0. With
    // offset 2 it would be a smaller size that needs neither the warning nor the codec choice.
    if (!_b57Kmovie || _iOffset != 0) {
        return;
    }
    // The first size warns about playback, moves to the highest quality codec and lets the user
    // change it. Going to another size returns to H.264 and locks the list again.
    if (cmb_OutputSize->currentIndex() == 0) {
        OutputWarning::show(shell_->panel(), "STR_Playback_Limitation");
        cmb_Format->setCurrentIndex(kCodecHighest);
        cmb_Format->setEnabled(true);
    } else {
        cmb_Format->setCurrentIndex(kCodecH264);
        cmb_Format->setEnabled(false);
    }
}

void StitchOutputDialog::onBtnAudio(AudioSender sender) {
    switch (sender) {
        case kAudioCheck:
            if (!isChecked(btn_OutputAudio)) {
                // The checked track is noted before the tracks are disabled, so that switching
                // audio on again brings it back. If neither is checked, the earlier index stays.
                if (isChecked(btn_OutputAudio1)) {
                    _indexAudio = 1;
                } else if (isChecked(btn_OutputAudio2)) {
                    _indexAudio = 2;
                }
                btn_OutputAudio1->setEnabled(false);
                btn_OutputAudio2->setEnabled(false);
            } else {
                // Enabling clears both tracks, so just the remembered one has to be checked
                // afterwards, and never both.
                btn_OutputAudio1->setEnabled(true);
                btn_OutputAudio2->setEnabled(true);
                (_indexAudio == 2 ? btn_OutputAudio2 : btn_OutputAudio1)->setBgState(1);
            }
            break;
        case kAudioTrackA:
        case kAudioTrackB:
            // With audio off a click on a track or its label changes nothing; with audio on, both
            // states are written so that exactly one track stays checked.
            if (isChecked(btn_OutputAudio)) {
                btn_OutputAudio1->setBgState(sender == kAudioTrackA ? 1 : 0);
                btn_OutputAudio2->setBgState(sender == kAudioTrackB ? 1 : 0);
            }
            break;
        case kAudioOther:
            break;
    }
}

// Switches checks and track labels together. Since setEnabled clears a check's state, callers set
// the states after this call.
void StitchOutputDialog::enableAudio(bool on) {
    for (kit::SkinnedButtonBase* b : std::initializer_list<kit::SkinnedButtonBase*>{
             btn_OutputAudio, btn_OutputAudio1, btn_OutputAudio2, text_OutputAudio1,
             text_OutputAudio2}) {
        b->setEnabled(on);
    }
}

std::string StitchOutputDialog::createOutputURL() const {
    return OutputProposal::fromProject(_player, !movie_, movie_ ? "mp4" : "jpg");
}

void StitchOutputDialog::onBtnPath() {
    // Without a chosen path nothing changes. Otherwise the folder becomes the player's default at
    // once, while the path itself waits for updateParameter.
    if (const auto path = OutputSavePanel::choose(shell_->panel(), _player, _outputURL, !movie_)) {
        _outputURL = *path;
        const std::filesystem::path chosen(*path);
        text_Filename->setMyTextViewText(fileName(*path));
        _player->setDefaultURL(platform::FileURL::fromPath(chosen.parent_path().string()));
    }
}

void StitchOutputDialog::updateParameter() {
    _player->setOutputFile(_outputURL);
    const int row = OutputSizeList::selectedRow(cmb_OutputSize);
    // A negative row means no selection, and the player keeps its size. Movies and stills have
    // separate settings, so one does not overwrite the other.
    if (row >= 0) {
        if (movie_) {
            _player->setOutputSize(static_cast<uint32_t>(row));
        } else {
            _player->setStillOutputSize(row);
        }
    }
    _player->setOutputCodec(cmb_Format->currentIndex());
    // Uses the same numbers as the stored value read on opening: 0 for no audio, 1 for track A, 2
    // for track B.
    int audio = 0;
    if (isChecked(btn_OutputAudio)) {
        audio = isChecked(btn_OutputAudio1) ? 1 : 2;
    }
    _player->setOutputAudio(static_cast<uint32_t>(audio));
    upload_->updateParameterSNS(_player);
}

void StitchOutputDialog::dialogOk() {
    // The upload form leaves the export settings in the player untouched and stores only what
    // belongs to the upload.
    if (_isUpload == 1) {
        upload_->updateParameterForUpload(_player, _outputURL);
    } else {
        updateParameter();
    }
    shell_->end(1);
}

// Goes back to the first size and, for a movie, to audio on with track A. The states are set after
// enableAudio, which clears them. The upload panel is reset before updateParameter, so the player
// receives its reset values too, at once and without waiting for OK.
void StitchOutputDialog::dialogDefault() {
    if (cmb_OutputSize->count() > 0) {
        cmb_OutputSize->setCurrentIndex(0);
    }
    if (movie_) {
        enableAudio(true);
        btn_OutputAudio->setBgState(1);
        btn_OutputAudio1->setBgState(1);
        btn_OutputAudio2->setBgState(0);
    } else {
        enableAudio(false);
    }
    upload_->reset();
    updateParameter();
}

}  // namespace output
