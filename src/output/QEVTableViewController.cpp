/*
 * Keeps an ordered list of files as a table model and keeps the view's selection in step with it.
 * Changes to the list are bracketed by Qt's begin and end calls, then reloadData renumbers the
 * rows, since a row's number is stored and not computed on display. The move methods act on the
 * one row selectedRow picks, while removal takes the whole selection. Drops insert rows and then
 * post MSG_QEVTableViewUpdate so that others can react to the new files.
 */
#include "output/QEVTableViewController.h"

#include <QColor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>

#include <algorithm>

#include "platform/NotificationCenter.h"

namespace output {

QEVTableViewController::QEVTableViewController(QTableView* tableview, QObject* parent)
    : QAbstractTableModel(parent),
      _tableview(tableview),
      identifiers_{kColumnNo, kColumnFileName, kColumnStatus},
      titles_{kColumnNo, QString(), QString()} {
    // Without a view the list itself still works; methods that need a selection then do nothing or
    // report -1.
    if (!_tableview) {
        return;
    }
    // The model goes in before the header is set up: the resize modes below are set by section,
    // and sections exist only once the model reports its three columns.
    _tableview->setModel(this);
    _tableview->setSelectionBehavior(QAbstractItemView::SelectRows);
    _tableview->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _tableview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Files come in from outside; rows are never dragged out.
    _tableview->setDragEnabled(false);
    _tableview->setAcceptDrops(true);
    _tableview->setDragDropMode(QAbstractItemView::DropOnly);
    _tableview->setDragDropOverwriteMode(false);
    _tableview->setDropIndicatorShown(true);
    _tableview->verticalHeader()->hide();
    // The file name takes what the number and the reason leave: an empty reason column is as
    // narrow as its title, and a reason widens it only as far as its text.
    QHeaderView* header = _tableview->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
}

void QEVTableViewController::setHeaderTitle(int column, const QString& title) {
    if (column < 0 || column >= titles_.size()) {
        return;
    }
    titles_[column] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// Appends: with two rows present the new one gets index 2 and number 3. It is selected only after
// endInsertRows, when its index is valid. No update notice is posted, unlike for a drop.
void QEVTableViewController::addItemStatus(const QUrl& url, const QString& status) {
    const int row = static_cast<int>(_dataArray.size());
    beginInsertRows(QModelIndex(), row, row);
    _dataArray.push_back({row + 1, url, status});
    endInsertRows();
    reloadData();
    selectRowAlone(row);
}

void QEVTableViewController::removeItem(qint64) {
    if (_dataArray.empty() || !_tableview || !_tableview->selectionModel()) {
        return;
    }
    // Plain row numbers are copied out first, because model indexes from the selection go stale
    // once rows are removed.
    std::vector<int> selected;
    for (const QModelIndex& index : _tableview->selectionModel()->selectedRows()) {
        selected.push_back(index.row());
    }
    // From the bottom up, so the rows still to remove keep their numbers.
    std::sort(selected.rbegin(), selected.rend());
    // Selected rows need not be adjacent, so each removal is announced by itself. With rows 1 and
    // 3 selected, 3 goes first and 1 still names the right row.
    for (int row : selected) {
        beginRemoveRows(QModelIndex(), row, row);
        _dataArray.erase(_dataArray.begin() + row);
        endRemoveRows();
    }
    reloadData();
}

void QEVTableViewController::allClear() {
    beginResetModel();
    _dataArray.clear();
    endResetModel();
    reloadData();
}

// Prefers the current row if it is selected, otherwise takes the lowest one down the list: with
// rows 1 and 4 selected and the current row elsewhere, the result is 4. Gives -1 when nothing is
// selected.
int QEVTableViewController::selectedRow() const {
    if (!_tableview || !_tableview->selectionModel()) {
        return -1;
    }
    const QItemSelectionModel* selection = _tableview->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex())) {
        return current.row();
    }
    const QModelIndexList rows = selection->selectedRows();
    int last = -1;
    for (const QModelIndex& index : rows) {
        last = std::max(last, index.row());
    }
    return last;
}

void QEVTableViewController::selectedUp() {
    const int r = selectedRow();
    // Below 1 covers both no selection (-1) and the top row, which cannot go higher.
    if (r < 1 || r >= static_cast<int>(_dataArray.size())) {
        return;
    }
    moveSelected(r, r - 1);
}

void QEVTableViewController::selectedDown() {
    const int r = selectedRow();
    if (r < 0 || r >= static_cast<int>(_dataArray.size()) - 1) {
        return;
    }
    moveSelected(r, r + 1);
}

void QEVTableViewController::moveSelected(int from, int to) {
    // Qt counts the destination before the move: one further down when moving down.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    Row taken = std::move(_dataArray[from]);
    _dataArray.erase(_dataArray.begin() + from);
    _dataArray.insert(_dataArray.begin() + to, std::move(taken));
    endMoveRows();
    selectRowAlone(to);
    reloadData();
}

void QEVTableViewController::updateStatusStatus(qint64 row, const QString& status) {
    if (row < 0 || row >= static_cast<qint64>(_dataArray.size())) {
        return;
    }
    _dataArray[row].status = status;
    // The whole row is reported changed, not just the status cell, because the status also decides
    // the text colour of every cell in it.
    emit dataChanged(index(static_cast<int>(row), 0),
                     index(static_cast<int>(row), columnCount() - 1));
}

// An empty optional means the table has no rows. If there are rows but each has a status, the
// usable list is present and empty, so callers must tell the two apart.
std::optional<std::vector<QUrl>> QEVTableViewController::files(bool usableOnly) const {
    if (_dataArray.empty()) {
        return std::nullopt;
    }
    std::vector<QUrl> out;
    for (const Row& row : _dataArray) {
        if (!usableOnly || row.status.isEmpty()) {
            out.push_back(row.file);
        }
    }
    return out;
}

std::optional<std::vector<QUrl>> QEVTableViewController::getFileURLFullArray() const {
    return files(false);
}

std::optional<std::vector<QUrl>> QEVTableViewController::getFileURLArray() const {
    return files(true);
}

// Renumbers from 1 and has all cells redrawn. It does not announce added or removed rows, so the
// begin and end calls must already have been made. An empty list has no cells to report.
void QEVTableViewController::reloadData() {
    for (size_t i = 0; i < _dataArray.size(); ++i) {
        _dataArray[i].no = static_cast<int>(i) + 1;
    }
    if (!_dataArray.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

void QEVTableViewController::notificationUpdateList() {
    platform::NotificationCenter::defaultCenter().post(MSG_QEVTableViewUpdate, this);
}

void QEVTableViewController::insertItemFilenameStatus(qint64, const QString&, const QString&) {}

QVariant QEVTableViewController::objectValueForTableColumnRow(const QString& identifier,
                                                              int row) const {
    if (row < 0 || row >= static_cast<int>(_dataArray.size())) {
        return QVariant();
    }
    const Row& r = _dataArray[row];
    if (identifier == kColumnNo) {
        return r.no;
    }
    if (identifier == kColumnFileName) {
        return r.file.fileName();
    }
    return r.status;
}

// The list is flat: only the invisible root has rows, and a valid parent, being a row itself, has
// none.
int QEVTableViewController::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_dataArray.size());
}

int QEVTableViewController::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(identifiers_.size());
}

QVariant QEVTableViewController::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(_dataArray.size())) {
        return QVariant();
    }
    switch (role) {
        case Qt::DisplayRole:
            return objectValueForTableColumnRow(identifiers_.value(index.column()), index.row());
        // The column is not looked at, so a row with a status is red throughout.
        case Qt::ForegroundRole:
            return _dataArray[index.row()].status.isEmpty() ? QColor(Qt::black) : QColor(Qt::red);
        default:
            return QVariant();
    }
}

QVariant QEVTableViewController::headerData(int section, Qt::Orientation orientation,
                                            int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < titles_.size()) {
        return titles_[section];
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags QEVTableViewController::flags(const QModelIndex& index) const {
    // Rows take no drop themselves, so a drop always falls between rows; the list's root takes
    // it, also below the last row.
    if (!index.isValid()) {
        return Qt::ItemIsDropEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QStringList QEVTableViewController::mimeTypes() const {
    return {"text/uri-list"};
}

// Accepts whichever of these the drag source offers; dropMimeData treats them alike and only
// records the file's URL.
Qt::DropActions QEVTableViewController::supportedDropActions() const {
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

std::vector<QUrl> QEVTableViewController::localFiles(const QMimeData* data) {
    std::vector<QUrl> out;
    if (data == nullptr || !data->hasUrls()) {
        return out;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            // Rebuilding the URL from the path leaves a plain file URL, without any query or
            // fragment.
            out.push_back(QUrl::fromLocalFile(url.toLocalFile()));
        }
    }
    return out;
}

// One local file is enough: a drag mixing files and web links is accepted and the links are left
// out.
bool QEVTableViewController::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                             const QModelIndex&) const {
    return !localFiles(data).empty();
}

bool QEVTableViewController::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                          int column, const QModelIndex& parent) {
    if (action == Qt::IgnoreAction || !canDropMimeData(data, action, row, column, parent)) {
        return false;
    }
    const std::vector<QUrl> dropped = localFiles(data);
    const int count = static_cast<int>(_dataArray.size());
    // A drop on a row goes above it; a drop on no row appends.
    int at = row;
    if (at < 0 && parent.isValid()) {
        at = parent.row();
    }
    if (at < 0 || at > count) {
        at = count;
    }
    // The last row is inclusive: two files dropped at 1 occupy rows 1 to 2. The check above
    // guarantees at least one file, without which the last row would come before the first.
    beginInsertRows(QModelIndex(), at, at + static_cast<int>(dropped.size()) - 1);
    // Adding k to the position keeps the files in their dropped order. The number given here is
    // provisional; reloadData sets the real one.
    for (size_t k = 0; k < dropped.size(); ++k) {
        _dataArray.insert(_dataArray.begin() + at + static_cast<int>(k),
                          Row{count + 1, dropped[k], QString()});
    }
    endInsertRows();
    reloadData();
    // Posted last, so an observer reading rows() finds the new files in place and numbered.
    notificationUpdateList();
    return true;
}

// Sets current row and selection together, so selectedRow returns this row next and repeated moves
// keep following the same file.
void QEVTableViewController::selectRowAlone(int row) {
    if (!_tableview || !_tableview->selectionModel()) {
        return;
    }
    const QModelIndex target = index(row, 0);
    _tableview->selectionModel()->setCurrentIndex(
        target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace output
