#pragma once
// The sync pane's start time as "hh:mm:ss.mmm" (the kit's tolerant time text), signed: a clip
// that starts before the other shows a leading "-".

#include <QString>

namespace workspace {

QString syncTimeText(double seconds);

}  // namespace workspace
