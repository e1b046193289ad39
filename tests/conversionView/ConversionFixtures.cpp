/*
 * Shared helpers for the conversion tests: a private temporary folder, recordings made once per
 * name, and DialogScript. DialogScript takes the place of message boxes and save dialogs,
 * recording every request and answering from savePaths.
 */
#include "ConversionFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include "RecordingWriter.h"
#include "TestEnv.h"

namespace ConversionFixtures {

// Points TMPDIR under the test root, so QDir::tempPath and child processes put their files there.
void isolateTemp() {
    const QString temp = QString::fromStdString(TestEnv::root()) + "/tmp";
    QDir().mkpath(temp);
    qputenv("TMPDIR", temp.toUtf8());
}

QString makeRecording(const QString& name, int seconds) {
    // A second call with the same name returns the first path and ignores seconds. A failed write
    // caches nothing, so it returns empty and is tried again next time.
    static QMap<QString, QString> made;
    if (!made.contains(name)) {
        static const std::string folder = TestEnv::makeDir("card");
        const std::string path = folder + "/" + name.toStdString();
        recording::ClipOptions options;
        options.seconds = seconds;
        if (!recording::writeRecording(path, options)) return QString();
        made[name] = QString::fromStdString(path);
    }
    return made[name];
}

DialogScript::DialogScript() {
    DialogHook::setAnswerer([this](const DialogHook::Request& request) {
        requests.append(request);
        DialogHook::Answer answer;
        if (request.kind == DialogHook::Message) {
            events << "message:" + request.text;
            answer.result = QMessageBox::Ok;
        } else {
            events << "save:" + request.dir;
            answer.path = savePaths.isEmpty() ? QString() : savePaths.takeFirst();
            // As the real dialog does: a name typed without a suffix gets the default one.
            if (!answer.path.isEmpty() && QFileInfo(answer.path).suffix().isEmpty() &&
                !request.defaultSuffix.isEmpty())
                answer.path += "." + request.defaultSuffix;
        }
        return answer;
    });
}

DialogScript::~DialogScript() { DialogHook::setAnswerer({}); }

}  // namespace ConversionFixtures
