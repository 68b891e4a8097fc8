#pragma once
// The toolkit's own texts (the choosers and their buttons, the context menus of the
// entry fields) in French, whatever the system's language, like the rest of the tool.

namespace orvelin {

// Installs Qt's French translation from the system's Qt translations folder (Debian:
// qt6-translations-l10n) on the running application, once, and makes French the
// default locale. Without the translation file the toolkit's texts stay in English.
void useFrenchQtTexts();

} // namespace orvelin
