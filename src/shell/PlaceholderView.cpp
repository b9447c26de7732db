/*
 * Builds a placeholder page: a centred label showing the id, over a background painted from the
 * widget's own palette.
 */
#include "shell/PlaceholderView.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace shell {

QWidget* makePlaceholderView(const QString& id) {
    // Created without a parent, so the caller owns it; the layout and label belong to the view.
    auto* view = new QWidget(nullptr);
    view->setObjectName(id);
    // A plain child widget does not paint its Window colour by default, so the dark ground needs
    // this.
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, QColor(34, 38, 46));
    palette.setColor(QPalette::WindowText, QColor(200, 204, 212));
    view->setPalette(palette);
    auto* layout = new QVBoxLayout(view);
    auto* label = new QLabel(id, view);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return view;
}

}  // namespace shell
