#pragma once
// A question with two answers in the skin of the program's message box: the question in the
// title strip, the explanation beside the warning sign, the default answer (also Return and
// Escape) on the right and the other answer beside it. Centred over the caller's window and
// run modally. Each answer button is named by its string key. Main thread only.

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include "kit/MyButton.h"
#include "kit/MyCustomPanelWithTitle.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MyTextView.h"

namespace kit {

// Rows: background, title, icon, message, default answer, other answer.
extern const MyLayoutItem tableDataQuestion[6];

class QuestionDialog : public QObject {
    Q_OBJECT

public:
    static constexpr int kTableRows = 6;
    enum Row { kRowBackground, kRowTitle, kRowSymbol, kRowMessage, kRowDefault, kRowOther };

    // The box named `objectName` over the caller's window frame (global coordinates); the texts
    // and answers are string keys. Answers true when the other answer was chosen.
    static bool askOther(const QRectF& frame, const QString& objectName, const QString& titleKey,
                         const QString& messageKey, const QString& defaultKey,
                         const QString& otherKey, QWidget* owner = nullptr);

    QuestionDialog(const QRectF& frame, const QString& titleKey, const QString& messageKey,
                   const QString& defaultKey, const QString& otherKey, QWidget* owner);
    ~QuestionDialog() override;

    // Runs the box modally: 1 for the other answer, 0 for the default one.
    int runModal();
    MyCustomPanelWithTitle* panel() const { return panel_; }

    QPointer<MyCustomView> view_bg;
    QPointer<MyTextView> text_title;
    QPointer<MyCustomView> view_symbol;
    QPointer<QLabel> text_message;
    QPointer<MyButton> btn_default;
    QPointer<MyButton> btn_other;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<MyCustomPanelWithTitle> panel_;
};

}  // namespace kit
