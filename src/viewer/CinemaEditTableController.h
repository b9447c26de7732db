#pragma once
// The cinematic path of the open movie: key points and tracking spans in time order, shown as a
// table (the model of one QTableView), each with its marker on the seek slider; and the view the
// path prescribes at any movie time, moving along the shorter arc between entries.
// Thread rule: a main-thread object. getItemAngleXAngleYZoom may run on any thread (the export
// thread asks for every exported frame): it reads an immutable snapshot of the list, which the
// main thread replaces under mutex_ on every change, and it queues the table's row selection to
// the main queue only when the row under the playhead changes.

#include <QAbstractTableModel>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <QWidget>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "kit/WeakDelegate.h"
#include "viewer/CinemaEditData.h"
#include "viewer/CinemaEditTableControllerDelegate.h"

namespace viewer {

class CinemaEditTableController : public QAbstractTableModel {
    Q_OBJECT

public:
    using Entries = std::vector<CinemaEditData>;
    using EntriesRef = std::shared_ptr<const Entries>;
    using Samples = std::vector<TrackingData>;
    // A view direction: angle X, angle Y in degrees.
    struct Point {
        double x = 0.0;
        double y = 0.0;
    };
    // Column identifiers; the first column has none and shows nothing.
    static constexpr std::array<const char*, 3> kColumns = {"", "Type", "TimePoint"};

    explicit CinemaEditTableController(QObject* parent = nullptr);
    ~CinemaEditTableController() override;

    // The table that shows the list; the model becomes its model.
    void setTableview(QTableView* table);
    QTableView* tableview() const { return tableview_.data(); }
    void setDelegate(CinemaEditTableControllerDelegate* delegate) { delegate_.set(delegate); }
    CinemaEditTableControllerDelegate* delegate() const { return delegate_.get(); }

    // Table model.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The cell text of a column identifier for one entry.
    static QString cellText(const CinemaEditData& entry, const char* column);

    void setHeaderTitleTitle(int column, const QString& title);
    int selectedRow() const;
    void reloadData();
    void postSelectedRow();
    double getTimeFromCurrentItem() const;

    // List changes (main thread).
    void addItemTimeDataAutoMoveDataTrackingSlider(int type, double time,
                                                   const std::optional<AutoMoveData>& dataAutoMove,
                                                   const Samples* dataTracking, QWidget* slider);
    void removeItem(int unused = 0);
    void allClear();
    // Markers: removal deletes the marker (its slider owned it). Main thread at once; from
    // another thread through the main queue, waiting.
    static void removeViewFromSlider(QWidget* view);
    static void hiddenViewOnSliderHidden(QWidget* view, bool hidden);
    void hiddenSliderItem(bool hidden);

    // The current list (any thread).
    EntriesRef entries() const;
    size_t count() const { return entries()->size(); }

    // The path's view at a time in seconds: true with the outputs written, false with them
    // untouched (empty list, or after a final key point). Any thread.
    bool getItemAngleXAngleYZoom(double time, float* angleX, float* angleY, float* zoom);

    // The steps of the evaluation.
    static Point rotateByNodeStartEnd(double time, const CinemaEditData& start,
                                      const CinemaEditData& end);
    static Point rotateByAngleEndProgress(Point from, Point to, float progress);
    static float roundAngle(float angle);
    static float roundAngleBaseAngle(float base, float angle);
    static Point getStartPosition(const CinemaEditData& entry);
    static Point getEndPosition(const CinemaEditData& entry);
    static float zoomByNodeStartEnd(double time, const CinemaEditData& start,
                                    const CinemaEditData& end);
    static float getStartZoom(const CinemaEditData& entry);
    static float getEndZoom(const CinemaEditData& entry);

    // How many row selections evaluations have queued or made (the table's work per playback).
    uint64_t tableUpdates() const { return tableUpdates_.load(); }

private:
    static double progressBetween(double time, const CinemaEditData& start,
                                  const CinemaEditData& end);
    bool sampleView(const CinemaEditData& span, double time, float* angleX, float* angleY,
                    float* zoom);
    void replaceEntries(Entries entries);
    void followRow(int row);
    void selectRowFromModel(int row);
    void tableViewSelectionDidChange();

    // Main thread only.
    QPointer<QTableView> tableview_;
    kit::WeakDelegate<CinemaEditTableControllerDelegate> delegate_;
    std::array<QString, kColumns.size()> headers_;
    bool bSelectFromTable = false;
    bool selectingFromModel_ = false;
    EntriesRef shown_;  // what the table shows, renewed by reloadData

    // Guarded by mutex_: the list as the main thread last changed it.
    mutable std::mutex mutex_;
    EntriesRef entries_;

    // Any thread.
    std::atomic<int> followedRow_{-1};
    std::atomic<uint64_t> tableUpdates_{0};
    // Where the last span search ended: only a starting hint, checked at each use.
    static inline std::atomic<int> rememberedSample_{0};

    // Queued row selections hold it weakly; they run on the main thread, where it dies.
    std::shared_ptr<CinemaEditTableController*> self_;
};

}  // namespace viewer
