#pragma once
// The label of the whole program: one line of text in a given font, size and colour, aligned by
// the program's alignment code (0 left, 1 centred, 2 right, anything else left), with optional
// background, frame, engraved rule, rotation and an outlined style for text over video.
// Geometry is worked out with the origin at the bottom-left corner, as the drawing rules give it,
// and turned into Qt's top-left coordinates when painting. Main thread only.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

namespace kit {

class MyTextView : public QWidget {
    Q_OBJECT

public:
    explicit MyTextView(QWidget* parent);
    // The values of a label loaded from an interface file (the same as made in code).
    void awakeFromNib();

    void setFrame(const QRectF& frame);

    void setMyTextViewFontFontsizeColor(const QString& text, const QString& fontName,
                                        double fontSize, const QColor& colour);
    // Rebuilds the text with the stored font and colour; answers its width in points.
    double setMyTextViewText(const QString& text);

    void setAlim(int code) { _alim = code; }
    void setHasLine(bool on) { _hasline = on; }
    void setHasFrame(bool on) { _hasFrame = on; }
    void setRotateDegrees(float degrees) { _rotate = degrees; }
    void setHasBGCol(bool on, const QColor& colour);
    void setFringeCol(bool on, const std::optional<QColor>& colour);

    const QString& text() const { return _textstr; }
    const QFont& font() const { return resolvedFont_; }
    // The font the text is drawn in: a smaller size of the same font when the text would not
    // fit the label's width otherwise.
    QFont shownFont() const;
    // The text box in Qt's coordinates (top-left origin).
    QRectF textRect() const;
    // The text box's bottom edge above the label's bottom edge.
    double textBottomFromBottom() const;

    QString _textstr;
    QString _font;
    double _fsize = 0.0;
    std::optional<QColor> _color;
    int _alim = 1;
    bool _hasline = false;
    bool _hasFrame = false;
    bool _hasBG = false;
    std::optional<QColor> _colorBG;
    float _rotate = 0.0f;
    bool _hasFringe = false;
    std::optional<QColor> _colorFringe;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF textSize() const;
    QFont resolvedFont_;
};

}  // namespace kit
