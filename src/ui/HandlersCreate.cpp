#include "ui/FormMain.h"

namespace orvelin {

void FormMain::on_select_carte() {}
void FormMain::ClicButtonValid() {}
void FormMain::show_alerte(const std::string&) {}

} // namespace orvelin
