#pragma once
// The rows the output dialogs share: the file name's title and line, the path button, and the
// output size's label and list. A dialog makes them on its view, places them from its own table
// and fills the list itself; the rows then show whether the list has a size. Main thread only.

#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>

#include "kit/MyButton.h"
#include "kit/MyLayout.h"
#include "kit/MyTextView.h"

namespace output {

class OutputFileRows {
public:
    QPointer<kit::MyTextView> text_FileTitle;
    QPointer<kit::MyTextView> text_Filename;
    QPointer<kit::MyButton> btn_Path;
    QPointer<kit::MyTextView> text_OutputSize;
    QPointer<QComboBox> cmb_OutputSize;

    // The last part of a path or file URL, as the name line shows it.
    static QString fileName(const std::string& path);

protected:
    // The dialog's table rows of the file rows, and how its path button looks.
    struct Form {
        int fileTitle;
        int filename;
        int path;
        int sizeLabel;
        int sizeList;
        QColor pathColour;
        bool pathHoverWhite;
    };

    OutputFileRows() = default;
    ~OutputFileRows() = default;
    OutputFileRows(const OutputFileRows&) = delete;
    OutputFileRows& operator=(const OutputFileRows&) = delete;

    // The widgets on the dialog's view; the dialog connects the path button.
    void makeFileRows(QWidget* view);
    // Titles, the output file's name and the path button at their rows; the list at its row,
    // enabled and shown, for the dialog to fill.
    void setupFileRows(const kit::MyLayout& layout, const Form& form, const std::string& output);
    // Without a size there is nothing to write: the label says so and OK stays off.
    void showSizeLabel(QAbstractButton* ok);
};

}  // namespace output
