// The Stitch page's project panels and file kinds: the open panel's filter and multiple choice,
// the save panel's default suffix (a typed name gains ".QXVR") and proposed name, and the exact
// extensions of projects and movies.

#include "workspace/StitchProjectPanels.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using workspace::StitchProjectPanels;

TEST(StitchProjectPanels, TheOpenPanelTakesProjectsFromTheDefaultFolder) {
    QTemporaryDir folder;
    const auto panel = StitchProjectPanels::openProjectPanel(nullptr, folder.path());
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptOpen);
    // ExistingFiles is the mode that allows several files to be picked at once and accepts only
    // files that exist.
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(panel->nameFilters(), QStringList{"Project (*.qxvr *.QXVR)"});
    // Both sides are made canonical because the temporary folder may be reached through a symbolic
    // link, and the plain paths could then differ for the same folder.
    EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
}

TEST(StitchProjectPanels, TheSavePanelAppendsTheProjectSuffixAndProposesAName) {
    QTemporaryDir folder;
    // An empty name asks for the proposed default, NewProject.QXVR.
    const auto fresh = StitchProjectPanels::saveProjectPanel(nullptr, folder.path(), QString());
    EXPECT_EQ(fresh->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(fresh->defaultSuffix().toStdString(), "QXVR");
    // The dialog reports full paths, so only the part after the last slash is compared. value(0)
    // gives an empty string for an empty list, so a missing selection fails the check without an
    // invalid access.
    EXPECT_EQ(fresh->selectedFiles().value(0).section('/', -1).toStdString(), "NewProject.QXVR");
    // A name that already has the suffix must keep just one.
    const auto named = StitchProjectPanels::saveProjectPanel(nullptr, folder.path(), "Trip.QXVR");
    EXPECT_EQ(named->selectedFiles().value(0).section('/', -1).toStdString(), "Trip.QXVR");
}

TEST(StitchProjectPanels, ProjectsAndMoviesGoByTheirExactExtension) {
    // Extensions count in all lower or all upper case only; mixed case such as .Qxvr or .Mp4 is
    // refused. A name without a dot and an empty path belong to neither kind.
    const struct {
        const char* path;
        bool project;
        bool movie;
    } cases[] = {
        {"/a/b.qxvr", true, false}, {"/a/b.QXVR", true, false}, {"/a/b.Qxvr", false, false},
        {"/a/b.mp4", false, true},  {"/a/b.MP4", false, true},  {"/a/b.Mp4", false, false},
        {"/a/b.jpg", false, false}, {"/a/qxvr", false, false},  {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(StitchProjectPanels::isProjectFile(c.path), c.project);
        EXPECT_EQ(StitchProjectPanels::isMovie(c.path), c.movie);
    }
}

}  // namespace
