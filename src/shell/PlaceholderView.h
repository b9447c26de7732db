#pragma once
// The view of a page this build does not have yet: the page's name on a dark ground, sized by
// the content area. Main thread only.

#include <QString>
#include <QWidget>

namespace shell {

QWidget* makePlaceholderView(const QString& id);

}  // namespace shell
