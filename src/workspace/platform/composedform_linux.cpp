/*
 * Brings UTF-8 text to NFC through QString.
 */
#include "workspace/platform/ComposedForm.h"

#include "workspace/files/Utf8.h"

#include <QString>

namespace orvelin {

std::string composedForm(std::string_view utf8) {
    // fromUtf8 would put U+FFFD in place of malformed bytes, so such text is returned untouched.
    if (!isUtf8(utf8))
        return std::string(utf8);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
        .normalized(QString::NormalizationForm_C)
        .toStdString();
}

} // namespace orvelin
