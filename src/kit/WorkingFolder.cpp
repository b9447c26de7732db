/*
 * Reads the shared folder setting and converts it to a path.
 */
#include "kit/WorkingFolder.h"

#include "platform/FileURL.h"
#include "platform/UserDefaults.h"

namespace kit {

QString WorkingFolder::pathFrom(const std::string& value) {
    // A value that toPath() cannot convert becomes an empty string.
    return QString::fromStdString(platform::FileURL::toPath(value).value_or(std::string()));
}

QString WorkingFolder::path() {
    return pathFrom(platform::UserDefaults::standard().get(kKey).toString());
}

}  // namespace kit
