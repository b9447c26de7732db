#pragma once
// Steps that several whole-program tests take the same way a person does: the export dialogs
// answered by their controls, and the Stitch page's two files opened through its own dialogs.

#include <QComboBox>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ProgramDriver.h"
#include "kit/MyButton.h"
#include "workspace/InputDialog.h"
#include "workspace/StitchWindow.h"

namespace shell::program {

// The output dialog answered by its controls: the smallest size (End on the size list), the
// file typed into the program's save dialog, OK.
inline void answerOutputDialog(ModalScript& script, const QString& dialogName,
                               const QString& path) {
    script.onWindow(dialogName, [](QWidget* dialog) {
        auto* sizes = dialog->findChild<QComboBox*>("cmb_OutputSize");
        ASSERT_NE(sizes, nullptr);
        sizes->setFocus();
        QTest::keyClick(sizes, Qt::Key_End);
        click(dialog->findChild<QWidget*>("btn_Path"));  // answered by the next step
        click(dialog->findChild<QWidget*>("btn_OK"));
    });
    script.onFileDialog(path);
}

// Open Files on the Stitch page: both browse buttons through the program's open dialog, then
// OK; returns once the workspace shows the pair. `script` answers the dialogs and stays the
// caller's for the steps after.
inline void openStitchPair(workspace::StitchWindow* stitch, ModalScript& script,
                           const std::string& first, const std::string& second) {
    script.then(
        "the source-file dialog",
        [stitch]() -> QWidget* {
            workspace::InputDialog* dialog = stitch->inputDialog();
            return dialog != nullptr && dialog->panel()->isRunningModal() ? dialog->panel()
                                                                          : nullptr;
        },
        [stitch](QWidget*) {
            workspace::InputDialog& dialog = *stitch->inputDialog();
            click(dialog.browseButton(0));
            click(dialog.browseButton(1));
            ASSERT_TRUE(dialog.isOkEnabled()) << dialog.stateMessage().toStdString();
            // OK comes right after the two browse buttons among the dialog's buttons.
            const auto buttons =
                dialog.browseButton(1)->parentWidget()->findChildren<kit::MyButton*>(
                    QString(), Qt::FindDirectChildrenOnly);
            const auto at = std::find(buttons.begin(), buttons.end(), dialog.browseButton(1));
            ASSERT_NE(at, buttons.end());
            ASSERT_NE(at + 1, buttons.end());
            click(*(at + 1));
        });
    script.onFileDialog(QString::fromStdString(first));
    script.onFileDialog(QString::fromStdString(second));
    click(stitch->openFileButton());
    ASSERT_TRUE(script.waitDone()) << "left: " << script.pending();
    ASSERT_TRUE(pumpUntil([&] { return stitch->isWorkspaceShown() && !stitch->isOpening(); }));
}

}  // namespace shell::program
