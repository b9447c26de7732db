#pragma once
// The sync pane's start time as "hh:mm:ss.mmm": milliseconds truncated, with a tolerance of
// 1e-6 ms so a binary double just below a whole millisecond it stands for (1.001 s) is not
// shown one millisecond short. Pure function.

#include <QString>

namespace workspace {

QString syncTimeText(double seconds);

}  // namespace workspace
