#pragma once
// The viewer page as the shell shows it: the page in its own window, a file opened the way the
// shell opens one from the browser (slot 0, date and neighbour bits, the page's id, the open
// report), the player-full request answered with a relayout, and the page's requests for the
// browser logged. Optionally saves the window once frames have been shown, or exports the movie
// or still through the page's own export callbacks, or saves its menus and lens dialog.
// Thread rule: main thread.

#include <cstdint>
#include <string>

struct DemoPageOptions {
    std::string file;
    int64_t date = 0;       // seconds since 1970, as the browser hands it over
    int64_t neighbors = 0;  // 0x01 a previous file, 0x10 a next one
    int width = 800;
    int height = 600;
    bool full = false;
    std::string grab;
    std::string exportPath;
    int outputSize = 3;
    std::string dialogs;  // saves the three menus and the lens dialog over the page there
};

// Runs the page until its window closes (or the grab or export ends); the exit code.
int runDemoPage(const DemoPageOptions& options);
