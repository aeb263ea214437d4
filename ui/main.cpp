// Program entry: reads the settings, builds the window and runs the event loop.
#include <clocale>

#include "store/SettingsFile.h"
#include "ui/QuorinMetApplication.h"
#include "ui/SignalCloser.h"
#include "ui/UnitQuorinMetMain.h"

int main(int argc, char** argv) {
    QuorinMetApplication application(argc, argv);
    // QApplication has taken the user's locale; numbers in files and on the wire use ".".
    std::setlocale(LC_NUMERIC, "C");
    OpenSettingsFile();

    TForm1 window;
    const SignalCloser closer(&window);
    window.show();
    application.exec();
    return 0;
}
