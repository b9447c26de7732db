#pragma once
// The working folder that pages share through the user default "CURRENT_DIR": stored as a file
// URL (percent-encoded) or, by older writers, as a plain path. Here it is read back as a local
// path for the file choosers that start in it. Any thread.

#include <QString>

#include <string>

namespace kit {

class WorkingFolder {
public:
    static constexpr const char* kKey = "CURRENT_DIR";

    // The local path of a stored value: a file URL's decoded path, or the value itself when it
    // is a plain path; empty for an empty value or a URL of another scheme.
    static QString pathFrom(const std::string& value);
    // The stored working folder as a local path; empty when none is stored.
    static QString path();
};

}  // namespace kit
