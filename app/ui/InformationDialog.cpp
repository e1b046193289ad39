/*
 * Builds the About box from its form: fonts chosen by locale, the version text, the support
 * address as an external link, and the translated open-source notice. A centred box sits over a
 * backdrop that resizeEvent stretches to the whole widget. OK only emits sigOk and leaves closing
 * to the owner.
 */
#include "InformationDialog.h"

#include <QFontMetrics>
#include <QLocale>
#include <QResizeEvent>

#include "FontStyle.h"
#include "MainWindowResources.h"

namespace {

const char* const kVersion = "3.0.0";
const char* const kSupportAddress = "https://support.quendra-trelliq.example/";

// Exact match on the full locale name, so Japanese set for any other region counts as not
// Japanese.
bool isJapanese() { return QLocale::system().name() == "ja_JP"; }

}  // namespace

InformationDialog::InformationDialog(QWidget* parent) : QWidget(parent) {
    MainWindowResources::init();
    setupUi(this);
    setupFonts();
    lblVersion->setText(kVersion);
    lblLink->setTextFormat(Qt::RichText);
    lblLink->setOpenExternalLinks(true);
    // The address is both the link target and the visible text; setOpenExternalLinks makes a click
    // open it through the desktop rather than emit a signal.
    lblLink->setText(QString("<a href=") + kSupportAddress +
                     " style=\"color: rgb(255, 255, 255);\">" + kSupportAddress + "</a>");
    // The whole address on one line, with room for the ink of its last glyph: the row gives
    // "Website : " what is left.
    const QFontMetrics metrics(lblLink->font());
    // Worked example: advance 300, tight right edge 301 and average width 9 give max(300, 302) + 9
    // / 2 = 302 + 4 = 306 pixels.
    lblLink->setMinimumWidth(qMax(metrics.horizontalAdvance(kSupportAddress),
                                  metrics.tightBoundingRect(kSupportAddress).right() + 1) +
                             metrics.averageCharWidth() / 2);
    lblLicense->setText(licenseText());
    connect(btnOk, SIGNAL(clicked()), this, SLOT(btnOkClicked()));
}

void InformationDialog::setupFonts() {
    label->setFont(FontStyle::font(label->font(), 20, 16));
    const QFont bold = FontStyle::font(label_3->font(), 17, 14);
    for (QLabel* text : {label_3, label_4, label_5, lblVersion, lblLink}) text->setFont(bold);
    QFont normal = FontStyle::font(lblLicense->font(), 17, 14);
    // Forced to regular weight, whatever weight the returned font carries, unlike the five labels
    // above.
    normal.setBold(false);
    lblLicense->setFont(normal);
    // Other locales keep the alignments set in the form.
    if (!isJapanese()) return;
    // The address follows the label to the top of the row, so both stand on one baseline.
    label_4->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblLink->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Does not hide or close the box itself.
void InformationDialog::btnOkClicked() { emit sigOk(); }

void InformationDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    bgView->setGeometry(rect());
    // Example: a 1000x800 overlay with a 600x400 box places it at (200, 200); a box larger than
    // the overlay gets negative offsets and overflows both sides evenly.
    widget->move((width() - widget->width()) / 2, (height() - widget->height()) / 2);
}

QString InformationDialog::licenseText() {
    const char* const rule = "----------------------------------------";
    QStringList parts;
    // The dividers are not passed through tr, so every translation shows the same rules, while
    // each component paragraph is looked up in the installed translation on every call.
    parts
        << rule
        << tr("Components: Qt 5.15 with Qt WebEngine, FFmpeg with x264, QCustomPlot 2.1, libexif, "
              "and the "
              "fonts Arimo, IPAPGothic, Carlito, DejaVu Sans and DejaVu Serif.")
        << rule
        << tr("Qt 5.15: application framework by The Qt Company. Used under the GNU Lesser "
              "General Public License version 3.")
        << tr("Qt WebEngine: the map page, with Chromium. Used under the GNU Lesser General "
              "Public License version 3; Chromium's parts under their BSD-style terms.")
        << tr("FFmpeg (libavformat, libavcodec, libavutil, libswscale, libswresample, "
              "libavfilter and the ffmpeg tool): decoding, encoding and muxing. Built here "
              "with its GPL parts enabled, so used under the GNU General Public License "
              "version 2 or later.")
        << tr("x264: the H.264 encoder inside FFmpeg. Used under the GNU General Public "
              "License version 2 or later.")
        << tr("QCustomPlot 2.1: the G-sensor graph. Used under the GNU General Public "
              "License version 3 or later.")
        << tr("libexif: reading and writing EXIF data. Used under the GNU Lesser General "
              "Public License version 2.1 or later.")
        << tr("Arimo: the western text. Under the SIL Open Font License 1.1.")
        << tr("IPAPGothic: the Japanese text. Under the IPA Font License.")
        << tr("Carlito: a western face. Under the SIL Open Font License 1.1.")
        << tr("DejaVu Sans and DejaVu Serif: the titles drawn into converted videos. Under "
              "the Bitstream Vera font licence.")
        << tr("With the GPL parts above, the program as a whole is distributed under the GNU "
              "General Public License version 3.");
    // An empty line separates every part, so each divider stands as a paragraph of its own.
    return parts.join("\n\n");
}
