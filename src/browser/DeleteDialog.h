#pragma once
// The modal question asked before files of the browser are deleted: title, caution sign, the
// message, the file's name in angle brackets, OK and Cancel; narrow or wide, centred over the
// caller's area. It answers 1 for OK and 0 for Cancel, and is gone when the call returns.
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

#include "kit/MyButton.h"
#include "kit/MyCustomPanelWithTitle.h"
#include "kit/MyCustomView.h"
#include "kit/MyTextView.h"

class DeleteDialog : public QObject {
    Q_OBJECT

public:
    // rect: the caller's area in global coordinates.
    static int64_t displayDeleteWideMessageFile(const QRectF& rect, bool wide,
                                                const std::optional<QString>& message,
                                                const std::optional<QString>& file,
                                                QWidget* owner = nullptr);

    DeleteDialog(const QRectF& rect, bool wide, const std::optional<QString>& message,
                 const std::optional<QString>& file, QWidget* owner = nullptr);
    ~DeleteDialog() override;

    // The dialog's frame centred on the caller's area.
    static QRectF dialogFrame(const QRectF& rect, bool wide);

    int runModal();
    void dialogOk();
    void dialogCancel();

    kit::MyCustomPanelWithTitle* panel() const { return _panel; }
    const QString& message() const { return _message; }
    const QString& filename() const { return _filename; }

    QPointer<kit::MyCustomView> view_bg;
    QPointer<kit::MyTextView> text_title_delete;
    QPointer<kit::MyCustomView> view_symbol;
    QPointer<kit::MyTextView> text_message;
    QPointer<kit::MyTextView> text_filename;
    QPointer<kit::MyButton> btn_OK;
    QPointer<kit::MyButton> btn_Cancel;

private:
    void awakeFromNib();

    QRectF _rect;
    QString _message;
    QString _filename;
    bool _wide = false;
    QPointer<kit::MyCustomPanelWithTitle> _panel;
};
