#pragma once
// What a mode page needs of the shell without including it: the readiness report
// (subviewDidLoad with the page's bit, any number of times) and the pane contract the shell's
// content area registers pages by. The shell installs its delegate for its lifetime; with none
// installed (tools, tests of one page) a report goes nowhere. Main thread only.

#include <QString>
#include <QWidget>

namespace kit {

// The bits a page reports once its view has loaded; all pages have loaded at their OR, 14.
inline constexpr int kSubviewLoadedBrowser = 2;  // the browser and stitching pages
inline constexpr int kSubviewLoadedViewer = 4;   // the viewer and its overlay
inline constexpr int kSubviewLoadedCamera = 8;   // the camera pages
inline constexpr int kSubviewLoadedAll =
    kSubviewLoadedBrowser | kSubviewLoadedViewer | kSubviewLoadedCamera;

class AppDelegateSeam {
public:
    virtual ~AppDelegateSeam() = default;
    virtual void subviewDidLoad(int bit) { (void)bit; }

    // A page's report to the installed delegate.
    static void reportSubviewDidLoad(int bit) {
        if (installed_ != nullptr) {
            installed_->subviewDidLoad(bit);
        }
    }

    // Installs a delegate while it lives and puts the previous one back afterwards.
    class Installation {
    public:
        explicit Installation(AppDelegateSeam* delegate) : previous_(installed_) {
            installed_ = delegate;
        }
        ~Installation() { installed_ = previous_; }
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;

    private:
        AppDelegateSeam* previous_;
    };

private:
    static inline AppDelegateSeam* installed_ = nullptr;
};

// A mode page as the shell's content area sees it. `view` answers the page's root view; its
// first call loads the view, and the page reports its bit then.
class ShellPane {
public:
    virtual ~ShellPane() = default;
    virtual QString getID() = 0;
    virtual QWidget* view() = 0;
};

}  // namespace kit
