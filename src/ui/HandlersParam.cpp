#include "ui/FormMain.h"

namespace orvelin {

void FormMain::RazParam() {}
void FormMain::saveParam() {}

} // namespace orvelin
