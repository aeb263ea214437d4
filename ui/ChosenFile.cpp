// Saving to a file the operator chose.
#include "ui/ChosenFile.h"

#include <QFile>

#include "platform/OutsideFile.h"
#include "ui/ErrorBox.h"

// Writes the bytes under the path's local 8-bit name and shows the sentence that writeChosenFile()
// returns on failure. The same encoding turns that sentence back, so the file name in it reads as
// chosen; writeChosenFile() itself touches no widget.
bool saveChosenFile(const QString& path, std::string_view bytes) {
    const std::string problem = writeChosenFile(QFile::encodeName(path).toStdString(), bytes);
    if (problem.empty())
        return true;
    showErrorBox(QFile::decodeName(problem.c_str()));
    return false;
}

std::string writeChosenFile(const std::string& name, std::string_view bytes) {
    const platform::FileFailure failure = platform::writeWholeFile(name, bytes);
    return failure.failed() ? platform::writeFailureMessage(name, failure) : std::string();
}
