// A Qt program that allocates in a slot Qt's event loop calls and, when asked with "leak",
// loses the allocation: the leak the sanitizer build must report although Qt is on its stack.
#include <QCoreApplication>
#include <QTimer>
#include <cstring>
#include <memory>

namespace {

// Large enough to be told from anything Qt keeps.
struct Payload {
    char Bytes[4096] = {};
};

Payload* Lost = nullptr;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const bool leak = argc > 1 && std::strcmp(argv[1], "leak") == 0;
    QTimer::singleShot(0, &application, [&] {
        auto payload = std::make_unique<Payload>();
        if (leak) {
            Lost = payload.release();
            Lost = nullptr;
        }
        application.quit();
    });
    return application.exec();
}
