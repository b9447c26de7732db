#pragma once
// The size list of the output dialogs: a pop-up list whose entries are rows of the player's
// movie or still size table, titled "%4d x %4d", each entry keeping its row as item data.
// Main thread only.

#include <QComboBox>

#include <functional>

namespace output {

class OutputSizeList {
public:
    // Large frames (width x height from this on) need the newer codecs.
    static constexpr long kLargeFrame = 9437185;
    struct Size {
        int width;
        int height;
        int group;  // the still table's group; the movie table's running code
    };
    using Accept = std::function<bool(const Size&)>;

    // Empties the list and lists the accepted rows of one table from row 0 until a zero size;
    // answers the row of the first entry (0 when nothing is listed).
    static int fill(QComboBox* list, bool still, const Accept& accept);
    // The row of the selected entry; -1 when nothing is selected.
    static int selectedRow(const QComboBox* list);
    // The size of an entry.
    static Size entrySize(const QComboBox* list, int position, bool still);
    static bool isLarge(const Size& size) {
        return static_cast<long>(size.width) * size.height >= kLargeFrame;
    }
    // The entry listing that row; -1 when none does.
    static int positionOfRow(const QComboBox* list, int row);
};

}  // namespace output
