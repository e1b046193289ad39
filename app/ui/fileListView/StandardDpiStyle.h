#pragma once

#include <QProxyStyle>

// A style for scroll bars laid out in logical pixels: it measures and draws them as the base
// style does at 96 dots per inch, whatever the screen's scale factor. Some styles scale their
// scroll bars by the logical resolution, which a screen scale factor divides (at 2x a bar came
// out half as wide, with tiny arrows). Built over a base style of its own, so the application's
// style stays untouched.
class StandardDpiStyle : public QProxyStyle {
    Q_OBJECT

  public:
    // A new base style of the kind `like` is (the application style when null).
    explicit StandardDpiStyle(const QStyle* like = nullptr);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl subControl, const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& position,
                                     const QWidget* widget = nullptr) const override;
};
