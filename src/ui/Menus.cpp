#include "ui/FormMain.h"

namespace orvelin {

void FormMain::createMenus() {}
void FormMain::AffAbout() {}
void FormMain::AffInfo() {}

} // namespace orvelin
