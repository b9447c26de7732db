/*
 * Keeps the path as a list ordered by time, serves it to the table and works out the view for a
 * given moment. An edit copies the current list, changes the copy and publishes it under the
 * mutex, so a reader on another thread goes on with the unchanged list it took. The model's rows
 * come from a second reference, shown_, which is swapped inside a model reset. The view lookup
 * finds the entry at or after the time, reads or interpolates its angles, and has the matching row
 * selected on the main thread. Edits belong on the main thread, since two at once could lose one.
 */
#include "viewer/CinemaEditTableController.h"

#include <QItemSelectionModel>

#include <algorithm>
#include <cmath>

#include "kit/KitStrings.h"
#include "kit/TimeText.h"
#include "platform/MainQueue.h"

namespace viewer {

namespace {

// Two spans may touch: 1 to 3 and 3 to 5 both stay, because 3 < 3 fails. With a key point involved
// the ends count, so a point at 3 collides with the span 3 to 5, and two points at the same time
// collide as well.
bool overlaps(const CinemaEditData& a, const CinemaEditData& b) {
    if (!a.isPoint() && !b.isPoint()) {
        return a.Time < b.endTime && b.Time < a.endTime;
    }
    return a.Time <= b.endTime && b.Time <= a.endTime;
}

// Runs a marker task on the main thread, waiting when called from another.
void onMainWaiting(const platform::MainQueue::Task& task) {
    if (platform::MainQueue::isMainThread()) {
        task();
    } else {
        platform::MainQueue::sync(task);
    }
}

}  // namespace

// Both references start on one empty list, so neither is null before the first edit. self_ holds
// this object's address for tasks posted to the main thread; their weak references expire with the
// controller. Locking one keeps the address alive, not the controller, so the controller must be
// destroyed on the main thread.
CinemaEditTableController::CinemaEditTableController(QObject* parent)
    : QAbstractTableModel(parent),
      shown_(std::make_shared<const Entries>()),
      entries_(shown_),
      self_(std::make_shared<CinemaEditTableController*>(this)) {}

CinemaEditTableController::~CinemaEditTableController() = default;

void CinemaEditTableController::setTableview(QTableView* table) {
    tableview_ = table;
    if (table == nullptr) {
        return;
    }
    table->setModel(this);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setDragEnabled(false);
    table->setDragDropMode(QAbstractItemView::NoDragDrop);
    // Connected after setModel, which gives the table a new selection model; a connection made to
    // the earlier one would hear nothing.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
}

int CinemaEditTableController::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_->size());
}

int CinemaEditTableController::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kColumns.size());
}

// A key point shows one time, a span its start and end joined by a dash. A column name other than
// the two known here gives an empty cell.
QString CinemaEditTableController::cellText(const CinemaEditData& entry, const char* column) {
    const QString id = QString::fromLatin1(column);
    if (id == QLatin1String("TimePoint")) {
        const QString start = kit::TimeText::hoursMinutesSecondsHundredths(entry.Time);
        if (entry.isPoint()) {
            return start;
        }
        return start + " - " + kit::TimeText::hoursMinutesSecondsHundredths(entry.endTime);
    }
    if (id == QLatin1String("Type")) {
        return kit::KitStrings::localized(entry.isPoint() ? "STR_Point" : "STR_Tracking");
    }
    return QString();
}

// Rows are read from shown_, the list rowCount uses, so count and content agree even while
// entries_ is already ahead of the table.
QVariant CinemaEditTableController::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 ||
        index.row() >= static_cast<int>(shown_->size()) || index.column() < 0 ||
        index.column() >= static_cast<int>(kColumns.size())) {
        return QVariant();
    }
    return cellText((*shown_)[static_cast<size_t>(index.row())],
                    kColumns[static_cast<size_t>(index.column())]);
}

QVariant CinemaEditTableController::headerData(int section, Qt::Orientation orientation,
                                               int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(headers_.size())) {
        return QVariant();
    }
    return headers_[static_cast<size_t>(section)];
}

Qt::ItemFlags CinemaEditTableController::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void CinemaEditTableController::setHeaderTitleTitle(int column, const QString& title) {
    if (column < 0 || column >= static_cast<int>(headers_.size())) {
        return;
    }
    headers_[static_cast<size_t>(column)] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// Several rows can be selected and their order in the selection is not by position, so the
// smallest row is searched for. Without a table or a selection the result is -1.
int CinemaEditTableController::selectedRow() const {
    QTableView* table = tableview_.data();
    if (table == nullptr || table->selectionModel() == nullptr) {
        return -1;
    }
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return -1;
    }
    int row = rows.first().row();
    for (const QModelIndex& index : rows) {
        row = std::min(row, index.row());
    }
    return row;
}

// Publishes a renumbered copy rather than writing into the list, which readers may hold. After the
// second of three entries is deleted, the former number 3 becomes 2.
void CinemaEditTableController::reloadData() {
    Entries renumbered = *entries();
    for (size_t i = 0; i < renumbered.size(); ++i) {
        renumbered[i].no = static_cast<int>(i) + 1;
    }
    auto next = std::make_shared<const Entries>(std::move(renumbered));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_ = next;
    }
    // Marks any selection change the reset raises as the model's own, so it is not taken for a
    // click and does not seek the movie.
    selectingFromModel_ = true;
    beginResetModel();
    shown_ = next;
    endResetModel();
    selectingFromModel_ = false;
    // The table lost its selection; the next evaluation selects the playhead's row again.
    followedRow_.store(-1);
}

void CinemaEditTableController::postSelectedRow() {
    if (CinemaEditTableControllerDelegate* d = delegate_.get()) {
        d->CinemaEditTableControllerSelectItem(this, getTimeFromCurrentItem());
    }
}

// Gives 0.0 when no row is selected, the same as for an entry at the very start, so callers that
// care have to check selectedRow() first, as tableViewSelectionDidChange does.
double CinemaEditTableController::getTimeFromCurrentItem() const {
    const int row = selectedRow();
    if (row < 0 || row >= static_cast<int>(shown_->size())) {
        return 0.0;
    }
    return (*shown_)[static_cast<size_t>(row)].Time;
}

// Only a change not made by the model is reported. Without that distinction, following the
// playhead would report a selection for each new row and could seek the movie.
void CinemaEditTableController::tableViewSelectionDidChange() {
    bSelectFromTable = !selectingFromModel_;
    if (selectedRow() >= 0 && bSelectFromTable) {
        postSelectedRow();
    }
    bSelectFromTable = false;
}

// The lock covers just the copy of the pointer. The list behind it does not change, so the caller
// can read it at leisure, and its reference keeps it alive across later edits.
CinemaEditTableController::EntriesRef CinemaEditTableController::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

// The list is published twice, here as given and again by reloadData with fresh numbers. A reader
// in between may see old numbers, which does not affect the view lookup, as it does not use them.
void CinemaEditTableController::replaceEntries(Entries list) {
    auto next = std::make_shared<const Entries>(std::move(list));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_ = std::move(next);
    }
    reloadData();
}

// A new entry replaces whatever it overlaps. With points at 1 and 4 and a span 5 to 8, adding a
// span 3 to 6 passes the point at 1, removes the other two with their markers and ends up second.
// The samples must be non-empty and ordered by time, because the first and last give the span's
// limits.
void CinemaEditTableController::addItemTimeDataAutoMoveDataTrackingSlider(
    int type, double time, const std::optional<AutoMoveData>& dataAutoMove,
    const Samples* dataTracking, QWidget* slider) {
    CinemaEditData n;
    Entries list = *entries();
    n.no = static_cast<int>(list.size()) + 1;
    n.type = type;
    if (type != CinemaEditData::kTypePoint) {
        if (dataTracking == nullptr || dataTracking->empty()) {
            removeViewFromSlider(slider);  // a span without samples cannot be shown
            return;
        }
        n.dataTracking = std::make_shared<const Samples>(*dataTracking);
        n.Time = dataTracking->front().frameTime;
        n.endTime = dataTracking->back().frameTime;
    } else {
        n.Time = time;
        n.endTime = time;
        // Filled even when the caller gives no view, because the lookup reads a key point's view
        // without checking that it is there.
        n.dataAutoMove = dataAutoMove.value_or(AutoMoveData{});
    }
    n.slider = slider;

    bool inserted = false;
    for (size_t i = 0; i < list.size();) {
        const CinemaEditData& e = list[i];
        if (overlaps(e, n)) {
            removeViewFromSlider(e.slider.data());
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            // The next entry has moved into position i, so the index must not advance.
            continue;
        }
        // The list is sorted and this entry does not overlap, so the ones behind it cannot either
        // and the search may end. The flag is needed because n has been moved from and must not be
        // appended again.
        if (e.Time > n.Time) {
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), std::move(n));
            inserted = true;
            break;
        }
        ++i;
    }
    if (!inserted) {
        list.push_back(std::move(n));
    }
    replaceEntries(std::move(list));
}

void CinemaEditTableController::removeItem(int /*unused*/) {
    QTableView* table = tableview_.data();
    if (table == nullptr || table->selectionModel() == nullptr) {
        return;
    }
    std::vector<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    if (rows.empty()) {
        return;
    }
    // Erased from the highest row down, as each erase shifts the rows behind it. For rows 1 and 3,
    // taking 1 first would turn the old row 3 into row 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    Entries list = *entries();
    for (int row : rows) {
        if (row >= 0 && row < static_cast<int>(list.size())) {
            removeViewFromSlider(list[static_cast<size_t>(row)].slider.data());
            list.erase(list.begin() + row);
        }
    }
    replaceEntries(std::move(list));
}

void CinemaEditTableController::allClear() {
    for (const CinemaEditData& e : *entries()) {
        removeViewFromSlider(e.slider.data());
    }
    replaceEntries(Entries());
}

void CinemaEditTableController::removeViewFromSlider(QWidget* view) {
    if (view == nullptr) {
        return;
    }
    // The guarded pointer turns null if the slider has already destroyed the marker, and the
    // delete then does nothing.
    QPointer<QWidget> marker = view;
    onMainWaiting([marker] {
        delete marker.data();  // off its slider, nothing holds it
    });
}

void CinemaEditTableController::hiddenViewOnSliderHidden(QWidget* view, bool hidden) {
    if (view == nullptr) {
        return;
    }
    QPointer<QWidget> marker = view;
    onMainWaiting([marker, hidden] {
        if (QWidget* w = marker.data()) {
            w->setVisible(!hidden);
        }
    });
}

void CinemaEditTableController::hiddenSliderItem(bool hidden) {
    for (const CinemaEditData& e : *entries()) {
        hiddenViewOnSliderHidden(e.slider.data(), hidden);
    }
}

// ---- The view at a time ----

bool CinemaEditTableController::getItemAngleXAngleYZoom(double time, float* angleX, float* angleY,
                                                        float* zoom) {
    // One snapshot serves the whole lookup, so an edit on the main thread cannot change the
    // entries between the search and the interpolation.
    const EntriesRef ref = entries();
    const Entries& list = *ref;
    if (list.empty()) {
        return false;
    }
    const size_t n = list.size();
    size_t i = 0;
    // Stops at the first entry that ends at or after the time. For a point at 2, a span 5 to 8 and
    // a point at 10: time 3.5 blends halfway from the point to the span's start, 6 reads the
    // span's samples, and 9 blends halfway from the span's end to the last point.
    while (i < n && list[i].endTime < time) {
        ++i;
    }
    // Called even when the time lies past the last entry; the row then equals the entry count and
    // the selection is cleared.
    followRow(static_cast<int>(i));
    const CinemaEditData& entry = list[std::min(i, n - 1)];

    const auto interpolate = [&](const CinemaEditData& from) {
        const Point p = rotateByNodeStartEnd(time, from, entry);
        *angleX = static_cast<float>(p.x);
        *angleY = static_cast<float>(p.y);
        *zoom = zoomByNodeStartEnd(time, from, entry);
        return true;
    };
    if (entry.isPoint()) {
        // Past a final key point there is no view to give and the outputs stay untouched. Past a
        // final span, the code further down keeps giving the last sample.
        if (i == n) {
            return false;
        }
        if (i == 0) {
            *angleX = entry.dataAutoMove->angleX;
            *angleY = entry.dataAutoMove->angleY;
            *zoom = entry.dataAutoMove->zoom;
            return true;
        }
        return interpolate(list[i - 1]);
    }
    if (i > 0 && i < n && entry.Time > time) {
        return interpolate(list[i - 1]);
    }
    // Also reached before a leading span, where the search ends on its first sample.
    return sampleView(entry, time, angleX, angleY, zoom);
}

bool CinemaEditTableController::sampleView(const CinemaEditData& span, double time, float* angleX,
                                           float* angleY, float* zoom) {
    const Samples& s = *span.dataTracking;
    const int m = static_cast<int>(s.size());
    const int r = rememberedSample_.load(std::memory_order_relaxed);
    // Resumes the search just before the last hit, so playing forward does not scan from the
    // start. The hint may come from another span or a later time; it is used only if that sample
    // lies before the time, and since samples are ordered, the result is the same as from 0. That
    // is why relaxed atomics are enough.
    int k = (r >= 2 && r - 1 < m && s[static_cast<size_t>(r - 1)].frameTime < time) ? r - 1 : 0;
    while (k < m && s[static_cast<size_t>(k)].frameTime < time) {
        ++k;
    }
    if (k < m) {
        rememberedSample_.store(k, std::memory_order_relaxed);
    }
    const TrackingData& sample = s[static_cast<size_t>(std::min(k, m - 1))];
    *zoom = sample.zoom;
    // The first two samples, the last one and any time past the end are given as they are, without
    // smoothing.
    if (k < 2 || k > m - 2) {
        *angleX = sample.angleX;
        *angleY = sample.angleY;
        return true;
    }
    // Looks up to five samples ahead for a restart of tracking and averages only if there is one.
    // With k at 10 of 100 samples and a restart at 13, samples 10 to 15 are averaged over 6, which
    // spreads the jump. A restart on sample k itself does not count, and the zoom is not averaged.
    const int last = std::min(k + 5, m - 1);
    bool restart = false;
    for (int j = k + 1; j <= last; ++j) {
        restart = restart || s[static_cast<size_t>(j)].restart;
    }
    if (!restart) {
        *angleX = sample.angleX;
        *angleY = sample.angleY;
        return true;
    }
    float sumX = sample.angleX;
    float sumY = sample.angleY;
    for (int j = k + 1; j <= last; ++j) {
        // Neighbours are first moved to within half a turn of the sample. For 359 and 1 the second
        // becomes 361 and the mean 360; averaging them as stored would point the opposite way, at
        // 180.
        sumX += roundAngleBaseAngle(sample.angleX, s[static_cast<size_t>(j)].angleX);
        sumY += roundAngleBaseAngle(sample.angleY, s[static_cast<size_t>(j)].angleY);
    }
    const auto count = static_cast<float>(last - k + 1);
    *angleX = sumX / count;
    *angleY = sumY / count;
    return true;
}

void CinemaEditTableController::followRow(int row) {
    // The lookup may run for each frame, so only a change of row goes further.
    if (followedRow_.exchange(row) == row) {
        return;
    }
    tableUpdates_.fetch_add(1);
    if (platform::MainQueue::isMainThread()) {
        selectRowFromModel(row);
        return;
    }
    std::weak_ptr<CinemaEditTableController*> weak = self_;
    // Posted without waiting, so a lookup on another thread is not held up by the table.
    platform::MainQueue::async([weak, row] {
        if (auto self = weak.lock()) {
            (*self)->selectRowFromModel(row);
        }
    });
}

void CinemaEditTableController::selectRowFromModel(int row) {
    QTableView* table = tableview_.data();
    if (table == nullptr || table->selectionModel() == nullptr) {
        return;
    }
    bSelectFromTable = false;
    selectingFromModel_ = true;
    // A posted row can be out of date when it arrives, so it is checked against the list shown
    // now.
    if (row >= 0 && row < rowCount()) {
        table->selectionModel()->select(
            index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table->scrollTo(index(row, 0));
    } else {
        table->selectionModel()->clearSelection();  // past the last entry: no row
    }
    table->viewport()->update();
    selectingFromModel_ = false;
}

// Blends from the view the earlier entry ends with to the one the later entry starts with.
CinemaEditTableController::Point CinemaEditTableController::rotateByNodeStartEnd(
    double time, const CinemaEditData& start, const CinemaEditData& end) {
    const auto p = static_cast<float>(progressBetween(time, start, end));
    return rotateByAngleEndProgress(getEndPosition(start), getStartPosition(end), p);
}

// Turns each axis the shorter way round. From 350 to 10 the difference is 340, so the path is the
// remaining 20 degrees upward and half progress gives 360, returned as 0. At exactly 180 degrees
// the way depends on the order: 0 to 180 turns downward, 180 to 0 upward.
CinemaEditTableController::Point CinemaEditTableController::rotateByAngleEndProgress(
    Point from, Point to, float progress) {
    const auto turn = [progress](double fromAngle, double toAngle) {
        const float a = roundAngle(static_cast<float>(fromAngle));
        const float b = roundAngle(static_cast<float>(toAngle));
        const float d = a - b;
        const float m = std::fabs(d);
        float r = 0.0f;
        if (d < 0.0f) {
            r = m >= 180.0f ? a - (360.0f - m) * progress : a + m * progress;
        } else {
            r = m >= 180.0f ? a + (360.0f - m) * progress : a - m * progress;
        }
        return static_cast<double>(roundAngle(r));
    };
    return Point{turn(from.x, to.x), turn(from.y, to.y)};
}

// Brings an angle into 0 up to but not including 360, so -90 becomes 270; a value that is not
// finite becomes 0.
float CinemaEditTableController::roundAngle(float angle) {
    if (!std::isfinite(angle)) {
        return 0.0f;
    }
    float r = std::fmod(angle, 360.0f);  // exact
    if (r < 0.0f) {
        r += 360.0f;
    }
    return r >= 360.0f ? 0.0f : r;  // a tiny negative angle rounds up to 360
}

// Gives the angle equal to the second one that lies from base - 180 up to but not including base +
// 180: base 350 and angle 10 give 370. The result may therefore lie outside 0 to 360.
float CinemaEditTableController::roundAngleBaseAngle(float base, float angle) {
    if (!std::isfinite(base) || !std::isfinite(angle)) {
        return angle;
    }
    // Whole turns in double, then the float comparisons of the definition.
    const double low = static_cast<double>(base) - 180.0;
    const double turns = std::floor((static_cast<double>(angle) - low) / 360.0);
    auto a = static_cast<float>(static_cast<double>(angle) - turns * 360.0);
    // Corrects a step lost in rounding to float. The limit of four ends the loop for huge values,
    // where taking off 360 may not change the float at all.
    for (int guard = 0; guard < 4 && a >= base + 180.0f; ++guard) {
        a -= 360.0f;
    }
    for (int guard = 0; guard < 4 && a < base - 180.0f; ++guard) {
        a += 360.0f;
    }
    return a;
}

CinemaEditTableController::Point CinemaEditTableController::getStartPosition(
    const CinemaEditData& entry) {
    if (entry.isPoint()) {
        return Point{entry.dataAutoMove->angleX, entry.dataAutoMove->angleY};
    }
    const TrackingData& s = entry.dataTracking->front();
    return Point{s.angleX, s.angleY};
}

CinemaEditTableController::Point CinemaEditTableController::getEndPosition(
    const CinemaEditData& entry) {
    if (entry.isPoint()) {
        return Point{entry.dataAutoMove->angleX, entry.dataAutoMove->angleY};
    }
    const TrackingData& s = entry.dataTracking->back();
    return Point{s.angleX, s.angleY};
}

double CinemaEditTableController::progressBetween(double time, const CinemaEditData& start,
                                                  const CinemaEditData& end) {
    const double span = end.Time - start.endTime;
    // Measured over the gap between the entries: from an end at 8 to a start at 10, time 9 gives
    // 0.5. Without a gap it gives 1, the later entry's view, instead of dividing by zero. The
    // result is not clamped; the lookup only asks for times inside the gap.
    return span > 0.0 ? (time - start.endTime) / span : 1.0;
}

float CinemaEditTableController::zoomByNodeStartEnd(double time, const CinemaEditData& start,
                                                    const CinemaEditData& end) {
    const auto p = static_cast<float>(progressBetween(time, start, end));
    // A straight blend: from zoom 10 to 20, a quarter of the way gives 12.5.
    return getStartZoom(end) * p + (1.0f - p) * getEndZoom(start);
}

float CinemaEditTableController::getStartZoom(const CinemaEditData& entry) {
    return entry.isPoint() ? entry.dataAutoMove->zoom : entry.dataTracking->front().zoom;
}

float CinemaEditTableController::getEndZoom(const CinemaEditData& entry) {
    return entry.isPoint() ? entry.dataAutoMove->zoom : entry.dataTracking->back().zoom;
}

}  // namespace viewer
