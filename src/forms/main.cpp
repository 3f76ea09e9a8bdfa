#include <QApplication>
#include <QScreen>

#include "forms/Startup.h"
#include "forms/UKantrel.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    KantrelWindows windows = CreateKantrelWindows();
    TKantrel& window = *windows.main;
    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
