#include "ui/Choosers.h"

#include <QFileDialog>

namespace orvelin {

QString DialogChoosers::chooseFile(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), QString());
}

QString DialogChoosers::chooseFolder(QWidget* parent) {
    return QFileDialog::getExistingDirectory(parent, QString(), QString(),
                                             QFileDialog::Options());
}

} // namespace orvelin
