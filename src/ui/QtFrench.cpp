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
    // qtbase holds every text of the widgets the tool uses.
    if (translator->load(QStringLiteral("qtbase_fr"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

} // namespace orvelin
