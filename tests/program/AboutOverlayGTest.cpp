// The About overlay in the language of the process's locale (run once as it is and once under
// LANG=ja_JP.UTF-8, see CMakeLists.txt): its notice is translated, and the "Website : " label
// sits on the baseline of the address beside it.
#include <memory>

#include <QLabel>
#include <QLocale>
#include <QTranslator>
#include <QWindow>

#include <gtest/gtest.h>

#include "EventWait.h"
#include "FontStyle.h"
#include "InformationDialog.h"
#include "Translations.h"

namespace {

bool japanese() { return QLocale::system().name() == "ja_JP"; }

bool hasKana(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x3040 && c.unicode() <= 0x30ff) return true;
    return false;
}

class AboutOverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Translations::install(RV_LANGUAGES_DIR, QLocale::system().name(), translators);
        FontStyle::init();
        about = std::make_unique<InformationDialog>(nullptr);
        about->resize(1280, 720);
        about->show();
        ASSERT_TRUE(EventWait::waitFor([&] { return about->isVisible(); }, 5000));
        ASSERT_TRUE(EventWait::waitFor([&] { return about->windowHandle()->isExposed(); }, 5000));
    }
    void TearDown() override {
        about.reset();
        for (auto& t : translators)
            if (t) QCoreApplication::removeTranslator(t.get());
    }
    QLabel* label(const char* name) { return about->findChild<QLabel*>(name); }

    std::unique_ptr<QTranslator> translators[3];
    std::unique_ptr<InformationDialog> about;
};

TEST_F(AboutOverlayTest, NoticeIsInTheLanguageOfTheLocale) {
    const QStringList paragraphs = label("lblLicense")->text().split("\n\n");
    ASSERT_GT(paragraphs.size(), 5);
    for (const QString& paragraph : paragraphs) {
        if (paragraph.startsWith("---")) continue;
        EXPECT_EQ(hasKana(paragraph), japanese()) << paragraph.toStdString();
    }
}

// The highest row of white ink within `area` of `shown`, or -1.
int highestInk(const QImage& shown, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(shown.pixel(x, y)) > 150) return y;
    return -1;
}

// Both texts hold a colon in the same bold face: "Website : " ends in one, the address's
// scheme ends in one. On one baseline their upper dots start on one row (the address's
// underline runs below its colon, so the lower dots would not tell).
TEST_F(AboutOverlayTest, WebsiteLabelSitsOnTheAddressBaseline) {
    QLabel* website = label("label_4");
    QLabel* address = label("lblLink");
    QWidget* box = about->findChild<QWidget*>("widget");
    ASSERT_EQ(website->font(), address->font());
    // The box paints the dark backdrop the white texts stand out on.
    const QImage shown = box->grab().toImage();
    const QWidget* line = website->parentWidget();  // the row of label and address
    const QRect row(line->mapTo(box, QPoint(0, 0)), line->size());
    const auto columns = [&](int from, int to) {
        return QRect(from, row.top(), to - from, row.height());
    };
    // The label's last ink is its colon: the trailing space draws none.
    const int labelLeft = website->mapTo(box, QPoint(0, 0)).x();
    int colonRight = labelLeft + website->width() - 1;
    while (colonRight > labelLeft && highestInk(shown, columns(colonRight, colonRight + 1)) < 0)
        --colonRight;
    const int websiteColon = highestInk(shown, columns(colonRight - 1, colonRight + 1));
    // The middle of the colon's advance, clear of its neighbours.
    const QFontMetrics metrics(address->font());
    const int middle =
        address->mapTo(box, address->contentsRect().topLeft()).x() +
        (metrics.horizontalAdvance("https") + metrics.horizontalAdvance("https:")) / 2;
    const int addressColon = highestInk(shown, columns(middle - 1, middle + 1));
    ASSERT_GE(websiteColon, 0);
    ASSERT_GE(addressColon, 0);
    EXPECT_NEAR(websiteColon, addressColon, 1);
}

}  // namespace
