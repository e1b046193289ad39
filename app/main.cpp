/*
 * Prepares the process and runs the main window: media, logging and OpenGL settings come before
 * the application object exists, and the numeric locale, services, translations and default font
 * come after it. Services go in a fixed order: settings first, because deviceId reads and writes
 * them, then the adapter built with that id, then the logger, whose file path the adapter
 * supplies. A non-primary instance builds no window and returns 0.
 */
#include <clocale>
#include <cstdlib>
#include <memory>

#include <QLocale>
#include <QSurfaceFormat>
#include <QTranslator>
#include <QUuid>

#include "AVPlayer.h"
#include "AppAdapter.h"
#include "AppSetting.h"
#include "AutoSerialFileLogger.h"
#include "CommonQTAppAdapter.h"
#include "CommonQTAppSetting.h"
#include "FFMpegUtil.h"
#include "FontStyle.h"
#include "LogSystem.h"
#include "MainWindow.h"
#include "Ravlix360Player.h"
#include "Translations.h"

namespace {

const char* const kProductTitle = "QUENDRA TRELLIQ";

void setupSurface() {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// The device id, created and stored on the first run; a malloc'd copy.
char* deviceId() {
    // A stored id is returned as it is; only when none is stored is a new UUID string made and
    // saved.
    char* id = AppSetting::getAndDupString("deviceId");
    if (id) return id;
    QByteArray created = QUuid::createUuid().toString().toUtf8();
    AppSetting::setString("deviceId", created.constData());
    AppSetting::commitBatchMode();
    // strdup also allocates with malloc, so the caller can release either result with std::free.
    return strdup(created.constData());
}

void installServices() {
    AppSetting::_setAppSetting(new CommonQTAppSetting(kProductTitle));
    char* id = deviceId();
    AppAdapter::_setAppAdapter(new CommonQTAppAdapter(kProductTitle, id));
    std::free(id);
    auto* logger = new AutoSerialFileLogger(AppAdapter::getFullAppLogPath(), kProductTitle, 30, 0);
    LogSystem::getSysLogSystem()->setLogger(logger);
    LogSystem::getSysLogSystem()->startLog();
    LogSystem::i("MAIN", "QUENDRA TRELLIQ, ver. 3.0.0");
}

}  // namespace

int main(int argc, char** argv) {
    QtAV::AVPlayer::shareFewArenas();
    FFMpegUtil::quietLibraryLog();
    // Runs before the application object is built, since Qt takes the shared-context attribute and
    // the default surface format only from then on.
    setupSurface();
    // Icons hand out their "@2x" pictures on screens of double density.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    Ravlix360Player app(argc, argv);
    // On Unix, constructing the application applies the environment's locale to the C library;
    // this puts C number formatting and parsing back to a '.' decimal point.
    std::setlocale(LC_NUMERIC, "C");
    installServices();
    // Declared in main's scope so the installed translators live until the event loop has ended.
    std::unique_ptr<QTranslator> translators[3];
    Translations::install(QCoreApplication::applicationDirPath() + "/languages/",
                          QLocale::system().name(), translators);
    FontStyle::init();
    QFont font = QApplication::font();
    font.setFamily(FontStyle::getFontFamily());
    QApplication::setFont(font);
    int exitCode = 0;
    if (app.isPrimary()) {
        MainWindow window;
        window.show();
        exitCode = app.exec();
    }
    return exitCode;
}
