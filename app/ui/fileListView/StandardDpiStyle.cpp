/*
 * Replaces the font metrics in the options that a scroll bar is measured, drawn and hit-tested
 * with. The new metrics are taken on a 96-dpi image, and everything else goes to the base style
 * unchanged. Each scroll-bar entry point builds its option through standardSlider, so the base
 * sees the same resolution in all four. As a result, the layout it draws matches the one it
 * hit-tests.
 */
#include "StandardDpiStyle.h"

#include <QApplication>
#include <QImage>
#include <QStyleOptionSlider>

namespace {

// A device of 96 dots per inch (3780 dots a metre): font metrics on it give a style the
// resolution it measures at 1x.
const QPaintDevice* standardDevice() {
    // Made on first use and kept for the program's life; one pixel is enough, since only its
    // resolution is read.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return &device;
}

QFontMetrics standardMetrics(const QWidget* widget) {
    // Without a widget, the application font is measured.
    return QFontMetrics(widget ? widget->font() : QApplication::font(), standardDevice());
}

// `option` as a scroll bar's option at 96 dots per inch.
QStyleOptionSlider standardSlider(const QStyleOptionComplex* option, const QWidget* widget) {
    QStyleOptionSlider slider;
    // An option of another type leaves a default slider option, whose only field set here is the
    // font metrics.
    if (auto* given = qstyleoption_cast<const QStyleOptionSlider*>(option)) slider = *given;
    slider.fontMetrics = standardMetrics(widget);
    return slider;
}

}  // namespace

StandardDpiStyle::StandardDpiStyle(const QStyle* like)
    : QProxyStyle((like ? like : QApplication::style())->objectName()) {}

int StandardDpiStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                  const QWidget* widget) const {
    // Any slider option, also that of a plain slider, is measured at 96 dpi.
    if (auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
        const QStyleOptionSlider standard = standardSlider(slider, widget);
        return QProxyStyle::pixelMetric(metric, &standard, widget);
    }
    // A non-slider option is passed on as it is.
    if (option) return QProxyStyle::pixelMetric(metric, option, widget);
    // Without an option, one carrying only the standard metrics stands in, so option-less queries
    // also measure at 96 dpi.
    QStyleOption standard;
    standard.fontMetrics = standardMetrics(widget);
    return QProxyStyle::pixelMetric(metric, &standard, widget);
}

void StandardDpiStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                          QPainter* painter, const QWidget* widget) const {
    // Other complex controls are drawn by the base exactly as asked.
    if (control != CC_ScrollBar)
        return QProxyStyle::drawComplexControl(control, option, painter, widget);
    const QStyleOptionSlider standard = standardSlider(option, widget);
    QProxyStyle::drawComplexControl(control, &standard, painter, widget);
}

QRect StandardDpiStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                       SubControl subControl, const QWidget* widget) const {
    if (control != CC_ScrollBar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const QStyleOptionSlider standard = standardSlider(option, widget);
    return QProxyStyle::subControlRect(control, &standard, subControl, widget);
}

QStyle::SubControl StandardDpiStyle::hitTestComplexControl(ComplexControl control,
                                                           const QStyleOptionComplex* option,
                                                           const QPoint& position,
                                                           const QWidget* widget) const {
    if (control != CC_ScrollBar)
        return QProxyStyle::hitTestComplexControl(control, option, position, widget);
    const QStyleOptionSlider standard = standardSlider(option, widget);
    return QProxyStyle::hitTestComplexControl(control, &standard, position, widget);
}
