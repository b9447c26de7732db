/*
 * Lets the user pick an output file and size and writes them into the player on OK. The type
 * steers the title, the size filter, still or movie handling and the player's setter. Construction
 * proposes a file, fills the size list for the player's aspect and then selects an entry; the path
 * and the list selection hold the state until OK. A derived dialog reuses all this with its own
 * table by overriding the virtual hooks.
 */
#include "output/SimpleOutputDialog.h"

#include "kit/MySystemUtil.h"
#include "media/MyAVPlayer.h"
#include "output/LayoutRows.h"
#include "output/OutputProposal.h"
#include "output/OutputSavePanel.h"
#include "output/OutputSizeList.h"
#include "output/OutputWarning.h"

namespace output {

namespace {
constexpr std::array<kit::MyLayoutItem, 1> kStillBackground = {{
    {"BG_EXPORT_Still.png", 0, 0, 416, 232, 0, 0, 0, 0},
}};
}  // namespace

constexpr std::array<kit::MyLayoutItem, 6> tableDataOutputFileRows = {{
    {"", 0, 0, 416, 30, 0, 0, 0, 0},
    {"", 30, 48, 330, 28, 0, 0, 0, 0},
    {"", 36, 82, 360, 26, 0, 0, 0, 0},
    {"BT_CMN_101x29.png", 297, 82, 101, 29, 0, 0, 0, 0},
    {"", 30, 128, 330, 28, 0, 0, 0, 0},
    {"", 33, 162, 200, 26, 0, 0, 0, 0},
}};

namespace {
constexpr std::array<kit::MyLayoutItem, 2> kStillButtons = {{
    {"BT_CMN_101x29.png", 297, 190, 101, 29, 0, 0, 0, 0},
    {"btn_close.png", 362, 5, 46, 18, 0, 0, 0, 0},
}};
}  // namespace

// One background, six shared rows and two buttons give 9 rows, so OK lands at 7 and close at 8,
// the numbers the base rows() returns.
constexpr std::array<kit::MyLayoutItem, SimpleOutputDialog::kTableRows> tableDataStillOutput =
    joinRows(kStillBackground, tableDataOutputFileRows, kStillButtons);

namespace {

enum Item {
    kItemBackground = 0,
    kItemTitle = 1,
    kItemFileTitle = 2,
    kItemFilename = 3,
    kItemPath = 4,
    kItemSizeLabel = 5,
    kItemSize = 6,
};

const char* const kTitleKeys[4] = {"STR_Re_record", "STR_Export", "STR_Capture_Files_Popup",
                                   "STR_Export"};

}  // namespace

SimpleOutputDialog::SimpleOutputDialog(media::MyAVPlayer* player, const QRectF& rect, int type,
                                       QWidget* owner)
    : SimpleOutputDialog(player, rect, type, owner, tableDataStillOutput.data(), kTableRows,
                         "SimpleOutputDialog") {
    awakeFromNib();
}

// This constructor leaves awakeFromNib to the caller's constructor body. That method calls
// addChoice, rows, checkAspect and preselect, and while a base constructor runs, virtual calls
// reach the base versions, so a derived dialog has to call it from its own constructor.
SimpleOutputDialog::SimpleOutputDialog(media::MyAVPlayer* player, const QRectF& rect, int type,
                                       QWidget* owner, const kit::MyLayoutItem* table, int rows,
                                       const char* name)
    : _player(player),
      _rectMain(rect),
      _type(type),
      layout(kit::MyLayout::createCount(table, rows)),
      shell_(std::make_unique<OutputDialogShell>(name, rect, owner)) {
    makeFileRows(shell_->view_bg);
    connect(btn_Path, &QAbstractButton::clicked, this, [this] { onBtnPath(); });
    connect(shell_->btn_OK, &QAbstractButton::clicked, this, [this] { dialogOk(); });
}

SimpleOutputDialog::~SimpleOutputDialog() = default;

void SimpleOutputDialog::awakeFromNib() {
    const QColor white(Qt::white);
    const int storedSize = _player != nullptr ? static_cast<int>(_player->getOutputSize()) : 0;
    shell_->setBackground(*layout, kItemBackground);
    // A type outside 0 to 3 gets the title of type 1 instead of reading past the array.
    shell_->setTitle(*layout, kItemTitle, kTitleKeys[_type >= 0 && _type < 4 ? _type : 1]);
    _outputURL = createOutputURL();
    if (_player != nullptr) {
        _player->setOutputFile(_outputURL);
    }
    setupFileRows(
        *layout,
        {kItemFileTitle, kItemFilename, kItemPath, kItemSizeLabel, kItemSize, white, false},
        _outputURL);
    // Controls made in addChoice have to exist before resetOutputSize asks checkAspect, and
    // preselect needs the filled list.
    addChoice();
    resetOutputSize();
    preselect(storedSize);
    OutputDialogShell::setupButton(shell_->btn_OK, layout->getImageNeme(rows().ok), "STR_OK", white,
                                   false);
    shell_->btn_OK->setFrame(layout->getFrameRect(rows().ok));
    shell_->setupClose(*layout, rows().close);
    showSizeState();
}

void SimpleOutputDialog::showSizeState() {
    showSizeLabel(shell_->btn_OK);
}

// Cross-multiplied integers compare the ratio without rounding: 1920 x 1080 is 16:9 because 9 *
// 1920 and 16 * 1080 are both 17280. No player or another aspect code accepts no size, so the list
// stays empty.
bool SimpleOutputDialog::checkAspect(int width, int height) const {
    switch (_player != nullptr ? _player->getOutputAspect() : 0) {
        case 21:
            return width == 2 * height;
        case 169:
            return 9 * width == 16 * height;
        case 43:
            return 3 * width == 4 * height;
        default:
            return false;
    }
}

void SimpleOutputDialog::resetOutputSize() {
    const int sourceWidth = _player != nullptr ? _player->getWidth(0) : 0;
    auto accept = [&](const OutputSizeList::Size& s) {
        if (!checkAspect(s.width, s.height)) {
            return false;
        }
        // A snapshot may be up to twice as wide as the source: 1920 allows 3840. A stitched still
        // takes group 2 whatever the source, and movies leave out the large sizes.
        switch (_type) {
            case 2:
                return s.group == 1 && s.width <= 2 * sourceWidth;
            case 3:
                return s.group == 2;
            default:
                return !OutputSizeList::isLarge(s);
        }
    };
    _iOffset = OutputSizeList::fill(cmb_OutputSize, isStill(), accept);
    if (cmb_OutputSize->count() > 0) {
        cmb_OutputSize->setCurrentIndex(0);
    }
}

// Runs after resetOutputSize, which has selected the first entry; stills, and a stored row that is
// not in the list, keep that one.
void SimpleOutputDialog::preselect(int storedSize) {
    if (isStill()) {
        return;
    }
    const int position = OutputSizeList::positionOfRow(cmb_OutputSize, storedSize);
    if (position >= 0) {
        cmb_OutputSize->setCurrentIndex(position);
    }
}

std::string SimpleOutputDialog::createOutputURL() const {
    return OutputProposal::fromSource(_player, isStill(), isStill() ? "JPG" : "mp4");
}

void SimpleOutputDialog::onBtnPath() {
    const double room = isStill() ? kStillFolderRoom : kMovieFolderRoom;
    // The lambda holds its own copy of the room for this kind of file; an empty result accepts the
    // path.
    const auto refusal = [room](const std::string& path) -> std::optional<QString> {
        if (kit::MySystemUtil::isDiskFullSize(path, room)) {
            return QString("STR_Disk_Full");
        }
        return std::nullopt;
    };
    if (const auto path =
            OutputSavePanel::choose(shell_->panel(), _player, _outputURL, isStill(), refusal)) {
        _outputURL = *path;
        text_Filename->setMyTextViewText(fileName(*path));
    }
}

// The proposed path may never have passed the save panel, so the room is checked here too. On a
// full disk the dialog stays open and the player is not written.
void SimpleOutputDialog::dialogOk() {
    if (kit::MySystemUtil::isDiskFullSize(_outputURL, kOutputRoom)) {
        OutputWarning::show(shell_->panel(), "STR_Disk_Full");
        return;
    }
    updateParameter();
    shell_->end(1);
}

void SimpleOutputDialog::updateParameter() {
    if (_player == nullptr) {
        return;
    }
    _player->setOutputFile(_outputURL);
    const int row = OutputSizeList::selectedRow(cmb_OutputSize);
    // Without a selected size the file is still stored, and the player keeps its earlier size.
    if (row < 0) {
        return;
    }
    if (isStill()) {
        _player->setStillOutputSize(row);
    } else {
        _player->setOutputSize(static_cast<uint32_t>(row));
    }
}

}  // namespace output
