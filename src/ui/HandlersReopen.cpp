#include "ui/FormMain.h"

namespace orvelin {

void FormMain::BoutRad_sel() {}

} // namespace orvelin
