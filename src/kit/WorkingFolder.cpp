#include "kit/WorkingFolder.h"

#include <QUrl>

#include "platform/UserDefaults.h"

namespace kit {

QString WorkingFolder::pathFrom(const std::string& value) {
    const QString text = QString::fromStdString(value);
    if (text.isEmpty() || text.startsWith('/')) {
        return text;
    }
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.isLocalFile() ? url.toLocalFile() : QString();
}

QString WorkingFolder::path() {
    return pathFrom(platform::UserDefaults::standard().get(kKey).toString());
}

}  // namespace kit
