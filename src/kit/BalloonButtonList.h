#pragma once
// Building the pages' balloon lists from (tag, picture, title key) rows, every item 38 x 38 with
// its title localised when built, and the picture look-up by tag over several lists.
// Main thread only, like the menus.

#include <QSizeF>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "kit/BalloonButtonData.h"
#include "kit/KitStrings.h"

namespace kit {

using BalloonButtonList = std::vector<BalloonButtonData>;

struct BalloonItem {
    int64_t tag;
    const char* image;
    const char* titleKey;
};

inline BalloonButtonList makeBalloonList(std::initializer_list<BalloonItem> items) {
    BalloonButtonList list;
    list.reserve(items.size());
    for (const BalloonItem& item : items) {
        BalloonButtonData data;
        data.setTag(item.tag);
        data.setImageName(QString::fromLatin1(item.image));
        data.setImageSize(QSizeF(38, 38));
        data.setImageTitle(KitStrings::localized(QString::fromLatin1(item.titleKey)));
        list.push_back(data);
    }
    return list;
}

// The picture of the first item with the tag, searching the lists in order; none when absent.
inline std::optional<QString> balloonImageForTag(
    int64_t tag, std::initializer_list<const BalloonButtonList*> lists) {
    for (const BalloonButtonList* list : lists) {
        for (const BalloonButtonData& data : *list) {
            if (data.tag() == tag) {
                return data.imageName();
            }
        }
    }
    return std::nullopt;
}

}  // namespace kit
