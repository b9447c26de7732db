/*
 * Asks for a save path until the user cancels or an answer passes both checks. The source check
 * comes first, so the caller's refusal is never asked about a path found to be a source.
 */
#include "output/OutputSavePanel.h"

#include "kit/FileChooser.h"
#include "output/OutputFileCheck.h"
#include "output/OutputWarning.h"

namespace output {

std::optional<std::string> OutputSavePanel::choose(QWidget* panel, const media::MyAVPlayer* player,
                                                   const std::string& proposed, bool still,
                                                   const Refusal& refusal) {
    const QString filter = still ? kStillFilter : kMovieFilter;
    for (;;) {
        // Each round starts from the original proposal, not from the path just refused.
        const auto chosen = kit::FileChooser::chooseSave(panel, QString(),
                                                         QString::fromStdString(proposed), filter);
        if (!chosen) {
            return std::nullopt;
        }
        const std::string path = chosen->toStdString();
        if (OutputFileCheck::replacesSource(player, path)) {
            OutputWarning::show(panel, "STR_overwrite_01");
            continue;
        }
        // Calling an empty std::function throws, and the default refusal is empty.
        if (refusal) {
            if (const auto key = refusal(path)) {
                OutputWarning::show(panel, *key);
                continue;
            }
        }
        return path;
    }
}

}  // namespace output
