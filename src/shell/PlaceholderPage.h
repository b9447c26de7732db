#pragma once
// Stands in for a page of the given role that this build does not have: it answers the role's
// defaults, shows its name and reports its readiness bit when its view first loads. Main
// thread only; the content area owns the view once it is registered.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "kit/AppDelegateSeam.h"
#include "shell/PlaceholderView.h"

namespace shell {

template <class Role>
class PlaceholderPage : public Role {
public:
    PlaceholderPage(QString id, int bit) : id_(std::move(id)), bit_(bit) {}

    QString getID() override { return id_; }
    QWidget* view() override {
        if (view_ == nullptr) {
            view_ = makePlaceholderView(id_);
            kit::AppDelegateSeam::reportSubviewDidLoad(bit_);
        }
        return view_;
    }

private:
    QString id_;
    int bit_;
    QPointer<QWidget> view_;
};

}  // namespace shell
