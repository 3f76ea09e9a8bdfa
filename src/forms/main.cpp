#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <cstdio>
#include <cstring>

#include "exchange/Conversion.h"
#include "forms/AnalysisCommands.h"
#include "forms/Startup.h"
#include "forms/UKantrel.h"

namespace {

// "kantrel --convert IN OUT ...": no window, so no display is needed.
int convert(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const ConversionResult result = ConvertFiles(QCoreApplication::arguments().mid(2));
    if (!result.error.isEmpty()) {
        QString text = result.error;
        if (!text.endsWith(u'.') && !text.endsWith(u'!')) text += u'.';
        std::fprintf(stderr, "kantrel: %s\n", text.toUtf8().constData());
    }
    return result.status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--convert") == 0) return convert(argc, argv);
    if (argc >= 2 &&
        (std::strcmp(argv[1], "--analyse") == 0 || std::strcmp(argv[1], "--path") == 0)) {
        QCoreApplication app(argc, argv);
        return ReportOutcome(RunAnalysisCommand(QCoreApplication::arguments().mid(1)));
    }
    QApplication app(argc, argv);
    KantrelWindows windows = CreateKantrelWindows();
    TKantrel& window = *windows.main;
    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    // "kantrel FILE", as the desktop entry starts it for a file.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1) window.openStartFile(arguments[1]);
    return app.exec();
}
