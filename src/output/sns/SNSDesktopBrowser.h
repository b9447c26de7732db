#pragma once
// Installs the desktop's URL handler (Qt) as the sign-in browser. Main thread only.

class SNSDesktopBrowser {
public:
    static void install();
};
