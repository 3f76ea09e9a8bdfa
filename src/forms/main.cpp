/*
 * Decides from the command line whether a window is wanted and only then creates the matching Qt
 * application object: QCoreApplication for a command or a ready answer, QApplication for the
 * windows. Either way main returns the resulting exit status.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <cstdio>

#include "forms/CommandLine.h"
#include "forms/Startup.h"
#include "forms/UKantrel.h"

namespace {

void print(std::FILE* stream, const QString& text) {
    if (!text.isEmpty()) std::fputs(text.toLocal8Bit().constData(), stream);
}

// What needs no window runs without a display.
int runWithoutWindow(int argc, char** argv, const CommandLine& line) {
    QCoreApplication app(argc, argv);
    const CommandOutput output =
        line.action == CommandLine::Action::Command ? line.command->run(line.input) : line.exit;
    print(stdout, output.output);
    print(stderr, output.error);
    return output.status;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = ParseCommandLine(arguments, DisplayAvailable());
    if (line.action != CommandLine::Action::Window) return runWithoutWindow(argc, argv, line);

    QApplication app(argc, argv);
    KantrelWindows windows = CreateKantrelWindows();
    TKantrel& window = *windows.main;
    // Centres the window: with an available area of 1920 x 1080 at 0,0 and a window of 800 x 600,
    // the centres 959,539 and 399,299 put its corner at 560,240.
    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    // "kantrel FILE", as the desktop entry starts it for a file.
    if (!line.startFile.isEmpty()) window.openStartFile(line.startFile);
    return app.exec();
}
