#include "support/TestSupport.h"

#include <QCoreApplication>

namespace orvelin::test {

QString binDir() { return QStringLiteral(ORVELIN_TEST_BIN_DIR); }

} // namespace orvelin::test
