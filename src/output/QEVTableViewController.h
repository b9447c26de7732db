#pragma once
// The file list of the combine dialog: the input files in the order they will be combined,
// numbered from 1, with the reason a file cannot be used in red. The dialog adds, removes, clears
// and moves rows and writes each row's status; files dragged in from the file manager are
// inserted above the row they are dropped on. The controller is the table's model and sets up the
// table view it is given. Main thread only.

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QUrl>

#include <optional>
#include <string_view>
#include <vector>

namespace output {

// Posted after files were dropped into the list: object the controller, no user info.
inline constexpr std::string_view MSG_QEVTableViewUpdate = "QEVTableViewUpdate";

class QEVTableViewController : public QAbstractTableModel {
    Q_OBJECT

public:
    // Column identifiers; a column with any other identifier shows the status.
    static constexpr const char* kColumnNo = "No";
    static constexpr const char* kColumnFileName = "FileName";
    static constexpr const char* kColumnStatus = "Status";

    struct Row {
        int no = 0;      // "NO": the position counted from 1
        QUrl file;       // "FILE"
        QString status;  // "STATUS": empty when the file can be used
    };

    // Wires the table to this model (rows selected whole, several at once, drops between rows).
    QEVTableViewController(QTableView* tableview, QObject* parent);

    void setHeaderTitle(int column, const QString& title);
    void addItemStatus(const QUrl& url, const QString& status);
    // Removes every selected row; the row passed is not used.
    void removeItem(qint64 row);
    void allClear();
    int selectedRow() const;
    void selectedUp();
    void selectedDown();
    void updateStatusStatus(qint64 row, const QString& status);
    // None, not an empty list, when the table is empty.
    std::optional<std::vector<QUrl>> getFileURLFullArray() const;
    // The files of the rows without a status; none when the table is empty.
    std::optional<std::vector<QUrl>> getFileURLArray() const;
    void reloadData();
    void notificationUpdateList();
    // Kept for the dialog's calls; rows come only through addItemStatus and drops.
    void insertItemFilenameStatus(qint64 row, const QString& filename, const QString& status);

    // The cell text by column identifier; an empty value for a row outside the list.
    QVariant objectValueForTableColumnRow(const QString& identifier, int row) const;
    const std::vector<Row>& rows() const { return _dataArray; }
    QTableView* tableview() const { return _tableview; }

    // The model interface the table view uses.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    // Only local files are taken from a drop, in their order; web links and the like are not.
    static std::vector<QUrl> localFiles(const QMimeData* data);
    std::optional<std::vector<QUrl>> files(bool usableOnly) const;
    void selectRowAlone(int row);
    // Moves row `from` to `to` (next to it) and keeps the selection on it.
    void moveSelected(int from, int to);

    QPointer<QTableView> _tableview;
    std::vector<Row> _dataArray;
    QStringList identifiers_;
    QStringList titles_;
};

}  // namespace output
