#include "ui/Choosers.h"

#include <QDir>
#include <QFileDialog>

namespace orvelin {
namespace {

// The toolkit's dialog as its own static functions open it (no title of ours, no
// file-type filter, no preset folder), but listing hidden entries too: the IDE keeps
// its configuration in the hidden folder ~/.arduinoIDE.
QString choose(QWidget* parent, QFileDialog::FileMode mode) {
    QFileDialog dialog(parent);
#ifdef _WIN32
    // Windows' own dialog speaks the system's language: the toolkit's speaks the tool's
    // (French unless the run is in English), whatever the language of the machine.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    dialog.setFileMode(mode);
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace

QString DialogChoosers::chooseFile(QWidget* parent) {
    return choose(parent, QFileDialog::ExistingFile);
}

QString DialogChoosers::chooseFolder(QWidget* parent) {
    return choose(parent, QFileDialog::Directory);
}

QString DialogChoosers::chooseSaveFile(QWidget* parent, const QString& suggestedName) {
    QFileDialog dialog(parent);
#ifdef _WIN32
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace orvelin
