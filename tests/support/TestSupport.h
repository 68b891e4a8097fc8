#pragma once
// Helpers shared by the tests.

#include <QString>
#include <QTemporaryDir>

namespace orvelin::test {

// The folder that holds the built executables (the tool's, the fakes', the icons).
QString binDir();

} // namespace orvelin::test
