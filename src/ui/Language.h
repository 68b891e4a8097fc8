#pragma once
// The window's language: French, its source language, unless the run's language
// (ORVELIN_LANGUE, workspace/messages/Message.h) is English.

#include <QLocale>

namespace orvelin {

// Makes the window speak the run's language, once per application: in English, the
// window's translation (translations/orvelin_en.ts, embedded as :/i18n/orvelin_en.qm)
// and the toolkit's own English texts; in French, the window's own texts as written and
// the toolkit's French ones (QtFrench.h).
void useRunLanguage();

// The locale numbers are written in for the run's language.
QLocale shownLocale();

} // namespace orvelin
