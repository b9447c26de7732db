/*
 * Fills a combo box from the movie or still size table and reads the choice back as a table row.
 * Refused rows are left out, so an entry's position and its row can differ; pass entrySize the
 * same `still` that filled the list.
 */
#include "output/OutputSizeList.h"

#include "media/OutputSizeTable.h"

namespace output {

namespace {

OutputSizeList::Size tableSize(int row, bool still) {
    // Starting from zeros, a row whose size the table leaves unset reads as the end in fill.
    OutputSizeList::Size size{0, 0, 0};
    size.group =
        still ? media::OutputSizeTable::getStillImageSizeWidthHeight(row, &size.width, &size.height)
              : media::OutputSizeTable::getImageSizeWidthHeight(row, &size.width, &size.height);
    return size;
}

}  // namespace

int OutputSizeList::fill(QComboBox* list, bool still, const Accept& accept) {
    list->clear();
    int first = -1;
    for (int row = 0;; ++row) {
        const Size size = tableSize(row, still);
        if (size.width == 0 || size.height == 0) {
            break;
        }
        if (!accept(size)) {
            continue;
        }
        list->addItem(QString::asprintf("%4d x %4d", size.width, size.height), row);
        if (first < 0) {
            first = row;
        }
    }
    // With rows 0 and 1 refused and row 2 accepted this is 2, although that entry's position is 0.
    return first < 0 ? 0 : first;
}

int OutputSizeList::selectedRow(const QComboBox* list) {
    // Without a selection the data would convert to 0 and pass for row 0.
    return list->currentIndex() < 0 ? -1 : list->currentData().toInt();
}

OutputSizeList::Size OutputSizeList::entrySize(const QComboBox* list, int position, bool still) {
    return tableSize(list->itemData(position).toInt(), still);
}

int OutputSizeList::positionOfRow(const QComboBox* list, int row) {
    return list->findData(row);
}

}  // namespace output
