#include "ui/FormMain.h"

namespace orvelin {

void FormMain::ClicButtonOk9() {}
void FormMain::ClicBoutYaml() {}
void FormMain::ClicBoutParam() {}
void FormMain::ClicButtonSelect() {}
void FormMain::ClicButtonOk0() {}
void FormMain::ClicButtonOk1() {}

} // namespace orvelin
