// Saving to a file the operator chose.
#include "ui/ChosenFile.h"

#include <QFile>

#include "platform/OutsideFile.h"
#include "ui/ErrorBox.h"

bool saveChosenFile(const QString& path, std::string_view bytes) {
    const std::string name = QFile::encodeName(path).toStdString();
    const platform::FileFailure failure = platform::writeWholeFile(name, bytes);
    if (!failure.failed())
        return true;
    showErrorBox(QFile::decodeName(platform::writeFailureMessage(name, failure).c_str()));
    return false;
}
