/*
 * Each entry point checks answerer() first: with none installed it shows the real Qt dialog and
 * blocks, otherwise it fills a Request with the dialog's kind, parent or widget, title and other
 * fields, and returns the answer's result or path without showing anything. The answerer lives in
 * one function-local static, so setAnswerer replaces it for every later call. The file choosers
 * share fileRequest for their common fields.
 */
#include "DialogHook.h"

#include <QDialog>
#include <QFileDialog>

DialogHook::Answerer& DialogHook::answerer() {
    // Constructed on first use and empty until setAnswerer stores a function, so the checks below
    // fall through to the real dialogs.
    static Answerer installed;
    return installed;
}

void DialogHook::setAnswerer(Answerer answerer) { DialogHook::answerer() = std::move(answerer); }

int DialogHook::exec(QDialog* dialog) {
    if (!answerer()) return dialog->exec();
    Request request;
    request.kind = Dialog;
    request.widget = dialog;
    request.title = dialog->windowTitle();
    int result = answerer()(request).result;
    // Stored on the dialog so that code reading dialog->result() afterwards sees the answered
    // value as though exec() had run.
    dialog->setResult(result);
    return result;
}

QMessageBox::StandardButton DialogHook::message(QWidget* parent, QMessageBox::Icon icon,
                                                const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons) {
    if (!answerer()) {
        QMessageBox box(icon, title, text, buttons, parent);
        // QMessageBox::exec() returns the pressed standard button's value, so the cast gives it
        // back as the button.
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }
    Request request;
    request.kind = Message;
    request.widget = parent;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    return static_cast<QMessageBox::StandardButton>(answerer()(request).result);
}

static DialogHook::Request fileRequest(DialogHook::Kind kind, QWidget* parent,
                                       const QString& caption, const QString& dir,
                                       const QString& filter) {
    DialogHook::Request request;
    request.kind = kind;
    request.widget = parent;
    request.title = caption;
    request.dir = dir;
    request.filter = filter;
    return request;
}

QString DialogHook::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter, const QString& defaultSuffix,
                                 QString* selectedFilter) {
    if (answerer()) {
        Request request = fileRequest(SaveFile, parent, caption, dir, filter);
        request.defaultSuffix = defaultSuffix;
        // An answered save leaves *selectedFilter unchanged.
        return answerer()(request).path;
    }
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // On cancel the result is an empty string, and *selectedFilter is not written.
    if (dialog.exec() != QDialog::Accepted) return QString();
    if (selectedFilter) *selectedFilter = dialog.selectedNameFilter();
    // value(0) gives an empty QString if nothing was selected.
    return dialog.selectedFiles().value(0);
}

QString DialogHook::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) {
    if (!answerer()) return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    return answerer()(fileRequest(OpenFile, parent, caption, dir, filter)).path;
}

QString DialogHook::existingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    if (!answerer()) return QFileDialog::getExistingDirectory(parent, caption, dir);
    return answerer()(fileRequest(Directory, parent, caption, dir, QString())).path;
}
