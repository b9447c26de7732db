#pragma once
// The output dialogs' warnings: the wide warning box over the dialog's window with the text of
// a string key, run until it is closed. Main thread only.

#include <QString>
#include <QWidget>

namespace output {

class OutputWarning {
public:
    static void show(QWidget* window, const QString& key);
};

}  // namespace output
