#include "ui/QtFrench.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace orvelin {

void useFrenchQtTexts() {
    QCoreApplication* app = QCoreApplication::instance();
    const QString name = QStringLiteral("orvelinQtFrench");
    if (!app || app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly))
        return;
    // Dates and sizes in the choosers are then written the French way too.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    auto* translator = new QTranslator(app);
    translator->setObjectName(name);
    // qtbase holds every text of the widgets the tool uses. The Windows build carries it
    // in its resources (a Windows machine has no Qt translations folder); elsewhere it
    // comes from the system's.
    const QString file = QStringLiteral("qtbase_fr");
    if (translator->load(file, QStringLiteral(":/translations")) ||
        translator->load(file, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

} // namespace orvelin
