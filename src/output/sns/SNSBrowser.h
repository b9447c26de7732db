#pragma once
// The seam through which a sign-in page opens in the desktop's browser. The application installs
// its opener (the desktop's URL handler); without one, opening fails and the sign-in answers NO.
// Thread-safe; open() runs on the main queue.

#include <functional>
#include <string>

class SNSBrowser {
public:
    using Opener = std::function<bool(const std::string& url)>;
    static void setOpener(Opener opener);
    // True when an opener took the address.
    static bool open(const std::string& url);
};
